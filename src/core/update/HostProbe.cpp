#include "core/update/HostProbe.h"
#include "core/platform/AppSettings.h"
#include "core/service/ServiceGet.h"
#include "core/service/ServiceOrigin.h"
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

QString TCheckHost::plainRefusedText(const QString &host) {
    return QStringLiteral("已设定只使用加密连接（https），不连接服务地址 %1").arg(host);
}

TCheckHost::TCheckHost(const QString &hosts, QObject *parent)
    : QObject(parent), m_requireTls(qv::AppSettings::instance().requireTls) {
    for (const QString &h : hosts.split(QLatin1Char('|'))) {
        const QString name = h.trimmed();
        if (!name.isEmpty()) SLHost << name;
    }
    const qv::net::CallPolicy &policy = qv::net::callPolicy(QByteArrayView("check.txt"));
    m_connectTimeoutMs = policy.connectTimeoutMs;
    m_requestTimeoutMs = policy.totalTimeoutMs;
    QTimer::singleShot(0, this, &TCheckHost::tryNext);
}

TCheckHost::~TCheckHost() {
    if (m_conn) {
        m_conn->disconnect(this);
        delete m_conn.data(); // aborts its socket
    }
}

void TCheckHost::tryNext() {
    if (m_finished) return;
    if (m_next >= SLHost.size()) {
        finish(false);
        return;
    }
    SLData.clear();
    const QString candidate = SLHost.at(m_next++);
    const qv::net::ServiceOrigin origin = qv::net::ServiceOrigin::parse(candidate);
    if (!origin.isValid() || (m_requireTls && !origin.isTls())) {
        // Never asked, and never kept as the host the calls go to.
        if (origin.isValid()) m_refusals << plainRefusedText(candidate);
        QTimer::singleShot(0, this, &TCheckHost::tryNext);
        return;
    }
    UseHost = candidate;
    m_root = origin.rootUrl();

    // On the client's own HTTP stack under the check's policy: a reply past its small cap, a silent host or
    // an endless trickle ends as no answer at once or by the deadline, never held whole. A refused
    // certificate fails like a refused connection, a redirect is not this host's answer: the next candidate
    // is tried.
    qv::net::HttpConnection *conn = qv::net::startServiceGet(QUrl(m_root + QStringLiteral("check.txt")),
                                                             qv::net::callPolicy(QByteArrayView("check.txt")),
                                                             this, m_connectTimeoutMs, m_requestTimeoutMs);
    m_conn = conn;
    connect(conn, &qv::net::HttpConnection::finished, this,
            [this, conn](const qv::net::HttpReply &reply) { onReplyFinished(conn, reply); });
}

void TCheckHost::onReplyFinished(qv::net::HttpConnection *conn, const qv::net::HttpReply &reply) {
    conn->disconnect(this);
    conn->deleteLater(); // inside its own signal
    if (conn != m_conn) return;
    m_conn = nullptr;

    if (reply.succeeded()) {
        const QString body = QString::fromUtf8(reply.body);
        static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
        SLData = body.split(lineBreak);
        // A text ending in a line break has no empty line after it.
        if (!SLData.isEmpty() && SLData.last().isEmpty()) SLData.removeLast();
        if (!SLData.isEmpty() && SLData.first() == QLatin1String("OK")) {
            finish(true);
            return;
        }
    }
    // Go on from the event loop, not from inside the connection's signal.
    QTimer::singleShot(0, this, &TCheckHost::tryNext);
}

void TCheckHost::finish(bool answered) {
    if (m_finished) return;
    m_finished = true;
    m_answered = answered;
    emit finished();
}
