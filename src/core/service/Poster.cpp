#include "core/service/Poster.h"
#include "core/service/AtMostOnce.h"
#include "core/service/ConnectTimeout.h"
#include "core/service/ConnectionScheduler.h"
#include "core/service/ReplyText.h"
#include "core/service/ServiceClient.h"

#include <QDateTime>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <optional>

namespace {

// "name=value; name2=value2" from the Set-Cookie lines of a reply, as a cookie store would send them back.
QString cookieHeaderFrom(const QByteArray &setCookie) {
    QStringList pairs;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const QNetworkCookie &c : QNetworkCookie::parseCookies(setCookie)) {
        if (c.expirationDate().isValid() && c.expirationDate() <= now) continue; // a deletion, not a cookie
        pairs << QString::fromLatin1(c.toRawForm(QNetworkCookie::NameAndValueOnly));
    }
    return pairs.join(QLatin1String("; "));
}

// The log-in succeeded: "d" reads as the integer 1, as the service client reads the same reply.
bool loginAccepted(const QString &reply) {
    QJsonObject doc;
    return codejson::parseObject(reply, &doc) && codejson::intReading(doc.value(QLatin1String("d"))) == 1;
}

} // namespace

TGetHttp::TGetHttp(const QString &cmd, const QString &surl, const TPostInfo *pinfo, int isleep, int isPost)
    : APICMD(cmd), _surl(surl), _isleep(isleep), Post(isPost) {
    if (pinfo) myInfo = *pinfo;
    m_scheduler = ConnectionScheduler::shared();
    if (isleep <= 0) {
        // The next turn of the event loop, without a timer: polls are many.
        QMetaObject::invokeMethod(this, &TGetHttp::run, Qt::QueuedConnection);
        return;
    }
    auto *delay = new QTimer(this);
    delay->setSingleShot(true);
    delay->setTimerType(Qt::PreciseTimer); // "no earlier than the delay": a coarse timer may fire early
    connect(delay, &QTimer::timeout, this, &TGetHttp::run);
    delay->start(isleep);
}

TGetHttp::~TGetHttp() {
    if (m_reply) {
        disconnect(m_reply, nullptr, this, nullptr);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

TGetHttp *TGetHttp::start(const QString &cmd, const QString &surl, const TPostInfo *pinfo, int isleep,
                          int isPost, QObject *owner, Handler handler) {
    auto *p = new TGetHttp(cmd, surl, pinfo, isleep, isPost);
    p->setHandler(owner, std::move(handler));
    return p;
}

void TGetHttp::setHandler(QObject *owner, Handler handler) {
    m_owner = owner;
    m_hasOwner = owner != nullptr;
    m_handler = std::move(handler);
}

void TGetHttp::detach() {
    m_handler = nullptr;
    m_owner = nullptr;
}

void TGetHttp::setScheduler(ConnectionScheduler *scheduler) {
    if (m_stage == Stage::Idle && scheduler) m_scheduler = scheduler;
}

void TGetHttp::setManager(QNetworkAccessManager *nam) {
    if (m_stage == Stage::Idle && nam) m_nam = nam;
}

void TGetHttp::run() {
    if (Post < 1) {
        m_stage = Stage::Command;
        send(_surl, nullptr, QString());
    } else if (Post == 2 && myInfo.cookies.isEmpty()) {
        m_stage = Stage::Login;
        const QByteArray utf8 = tLoginParam{myInfo.uName, myInfo.uPwd}.toJson().toUtf8();
        send(myInfo.mHost + QLatin1String("WebService.asmx/CheckLogin"), &utf8, QString());
    } else {
        m_stage = Stage::Command;
        const QByteArray utf8 = _surl.toUtf8();
        send(myInfo.mHost + QLatin1String("WebService.asmx/") + APICMD, &utf8, myInfo.cookies);
    }
}

void TGetHttp::send(const QString &url, const QByteArray *body, const QString &cookieHeader) {
    QNetworkRequest req{QUrl(url)};
    if (body) req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json;charset=utf-8"));
    if (!cookieHeader.isEmpty()) req.setRawHeader("Cookie", cookieHeader.toUtf8());
    req.setTransferTimeout(m_readTimeoutMs);
    const std::optional<QByteArray> data = body ? std::optional<QByteArray>(*body) : std::nullopt;
    m_body.clear();
    m_tooLong = false;
    if (m_nam) {
        transmit(m_nam, req, data ? &*data : nullptr);
        return;
    }
    m_scheduler->submit(this, [this, req, data](QNetworkAccessManager *nam) {
        return transmit(nam, req, data ? &*data : nullptr);
    });
}

QNetworkReply *TGetHttp::transmit(QNetworkAccessManager *nam, const QNetworkRequest &req,
                                  const QByteArray *body) {
    // The log-in of mode 2 only reads; the command decides whether a resend could do harm.
    const bool once = m_stage == Stage::Command && qv::net::isAtMostOnce(APICMD);
    QNetworkReply *reply = body ? qv::net::post(nam, req, *body, once) : nam->get(req);
    m_reply = reply;
    connect(reply, &QNetworkReply::finished, this, &TGetHttp::onReplyFinished);
    // The body is taken as it arrives, so it is held once; a reply longer than any answer of the service is
    // cut off and counts as none.
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        if (reply != m_reply || m_tooLong) return;
        if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > MaxReplyBytes ||
            m_body.size() + reply->bytesAvailable() > MaxReplyBytes) {
            m_tooLong = true;
            m_body.clear();
            reply->abort();
            return;
        }
        m_body += reply->readAll();
    });
    qv::net::watchConnect(reply, ConnectTimeoutMs);
    if (reply->isFinished())
        QMetaObject::invokeMethod(this, &TGetHttp::onReplyFinished, Qt::QueuedConnection);
    return reply;
}

void TGetHttp::onReplyFinished() {
    QNetworkReply *reply = m_reply;
    if (!reply || m_stage == Stage::Done) return;
    m_reply = nullptr;
    reply->deleteLater();

    // Only a complete answer with a success status counts; anything else leaves the text as it was.
    if (!qv::replySucceeded(reply) || m_tooLong || m_body.size() + reply->bytesAvailable() > MaxReplyBytes) {
        m_body.clear();
        finish();
        return;
    }
    m_body += reply->readAll();
    sRtn = qv::decodeReplyText(m_body, reply->header(QNetworkRequest::ContentTypeHeader).toByteArray());
    m_body.clear();

    if (m_stage == Stage::Login) {
        if (!loginAccepted(sRtn)) { // refused: the owner finds the log-in reply in sRtn
            finish();
            return;
        }
        const QByteArray setCookie = reply->rawHeader("Set-Cookie");
        Cookies = qv::firstSetCookie(setCookie);
        m_stage = Stage::Command;
        // The log-in reply stays in sRtn should the command fail.
        const QByteArray utf8 = _surl.toUtf8();
        send(myInfo.mHost + QLatin1String("WebService.asmx/") + APICMD, &utf8, cookieHeaderFrom(setCookie));
        return;
    }
    finish();
}

void TGetHttp::finish() {
    m_stage = Stage::Done;
    Handler handler = std::move(m_handler);
    m_handler = nullptr;
    const bool ownerGone = m_hasOwner && !m_owner;
    // Deferred deletion happens only back in this event loop level, so the handler may use the poster to its
    // end, even across a modal loop of its own.
    deleteLater();
    if (handler && !ownerGone) handler(this);
}
