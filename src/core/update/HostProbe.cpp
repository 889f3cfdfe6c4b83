#include "core/update/HostProbe.h"
#include "core/platform/AppSettings.h"
#include "core/service/ConnectTimeout.h"
#include "core/service/ReplyText.h"
#include "core/service/ServiceOrigin.h"
#include "core/service/TlsConfig.h"
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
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
    http = new QNetworkAccessManager(this);
    // A redirect is not an answer from this host.
    http->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);

    m_requestTimer = new QTimer(this);
    m_requestTimer->setSingleShot(true);
    connect(m_requestTimer, &QTimer::timeout, this, &TCheckHost::abandonCurrent);

    QTimer::singleShot(0, this, &TCheckHost::tryNext);
}

TCheckHost::~TCheckHost() {
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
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

    QNetworkRequest req(QUrl(m_root + QStringLiteral("check.txt")));
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // A refused certificate fails like a refused connection: the next candidate is tried.
    req.setSslConfiguration(qv::net::tlsConfiguration());
    QNetworkReply *reply = http->get(req);
    m_reply = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onReplyFinished(reply); });
    // The check text is a line or two: a longer reply is not the service, and is not held whole.
    m_body.clear();
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        if (reply != m_reply) return;
        if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > MaxReplyBytes ||
            m_body.size() + reply->bytesAvailable() > MaxReplyBytes) {
            abandonCurrent();
            return;
        }
        m_body += reply->readAll();
    });
    qv::net::watchConnect(reply, m_connectTimeoutMs, [this, reply] {
        if (reply == m_reply) abandonCurrent();
    });
    m_requestTimer->start(m_requestTimeoutMs);
}

void TCheckHost::abandonCurrent() {
    m_requestTimer->stop();
    if (QNetworkReply *reply = m_reply) {
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    // Go on from the event loop, not from inside the timer or the reply's signal.
    QTimer::singleShot(0, this, &TCheckHost::tryNext);
}

void TCheckHost::onReplyFinished(QNetworkReply *reply) {
    reply->deleteLater();
    if (reply != m_reply) return; // abandoned already
    m_reply = nullptr;
    m_requestTimer->stop();

    if (qv::replySucceeded(reply)) {
        if (m_body.size() + reply->bytesAvailable() > MaxReplyBytes) {
            m_body.clear();
            QTimer::singleShot(0, this, &TCheckHost::tryNext);
            return;
        }
        m_body += reply->readAll();
        const QString body = QString::fromUtf8(m_body);
        m_body.clear();
        static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
        SLData = body.split(lineBreak);
        // A text ending in a line break has no empty line after it.
        if (!SLData.isEmpty() && SLData.last().isEmpty()) SLData.removeLast();
        if (!SLData.isEmpty() && SLData.first() == QLatin1String("OK")) {
            finish(true);
            return;
        }
    }
    QTimer::singleShot(0, this, &TCheckHost::tryNext);
}

void TCheckHost::finish(bool answered) {
    if (m_finished) return;
    m_finished = true;
    m_answered = answered;
    emit finished();
}
