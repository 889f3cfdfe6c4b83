#include "core/service/Poster.h"
#include "core/service/AtMostOnce.h"
#include "core/service/ReplyText.h"
#include "core/service/ServiceClient.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace {

// Stores nothing and hands out nothing: cookies are per poster, set by hand on each request.
class NoCookieJar : public QNetworkCookieJar {
  public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
};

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

QPointer<QNetworkAccessManager> g_shared;

} // namespace

QNetworkAccessManager *TGetHttp::sharedManager() {
    if (!g_shared) {
        g_shared = new QNetworkAccessManager(QCoreApplication::instance());
        g_shared->setCookieJar(new NoCookieJar(g_shared));
    }
    return g_shared;
}

TGetHttp::TGetHttp(const QString &cmd, const QString &surl, const TPostInfo *pinfo, int isleep, int isPost)
    : APICMD(cmd), _surl(surl), _isleep(isleep), Post(isPost) {
    if (pinfo) myInfo = *pinfo;
    m_nam = sharedManager();
    auto *delay = new QTimer(this);
    delay->setSingleShot(true);
    delay->setTimerType(Qt::PreciseTimer); // "no earlier than the delay": a coarse timer may fire early
    connect(delay, &QTimer::timeout, this, &TGetHttp::run);
    delay->start(qMax(0, isleep));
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
    // The log-in of mode 2 only reads; the command decides whether a resend could do harm.
    const bool once = m_stage == Stage::Command && qv::net::isAtMostOnce(APICMD);
    m_reply = body ? qv::net::post(m_nam, req, *body, once) : m_nam->get(req);
    m_body.clear();
    m_tooLong = false;

    // Connect time-out: the request must be on its way within the limit; after that the answer may take long.
    if (!m_connectTimer) {
        m_connectTimer = new QTimer(this);
        m_connectTimer->setSingleShot(true);
    }
    m_connectTimer->disconnect();
    QPointer<QNetworkReply> reply = m_reply;
    connect(m_connectTimer, &QTimer::timeout, this, [reply] {
        if (reply && reply->isRunning()) reply->abort();
    });
    connect(m_reply, &QNetworkReply::requestSent, m_connectTimer, &QTimer::stop);
    connect(m_reply, &QNetworkReply::finished, this, &TGetHttp::onReplyFinished);
    // The body is taken as it arrives, so it is held once; a reply longer than any answer of the service is
    // cut off and counts as none.
    connect(m_reply, &QNetworkReply::readyRead, this, [this, reply] {
        if (!reply || reply != m_reply || m_tooLong) return;
        if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > MaxReplyBytes ||
            m_body.size() + reply->bytesAvailable() > MaxReplyBytes) {
            m_tooLong = true;
            m_body.clear();
            reply->abort();
            return;
        }
        m_body += reply->readAll();
    });
    m_connectTimer->start(ConnectTimeoutMs);
    if (m_reply->isFinished())
        QMetaObject::invokeMethod(this, &TGetHttp::onReplyFinished, Qt::QueuedConnection);
}

void TGetHttp::onReplyFinished() {
    QNetworkReply *reply = m_reply;
    if (!reply || m_stage == Stage::Done) return;
    m_reply = nullptr;
    if (m_connectTimer) m_connectTimer->stop();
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
