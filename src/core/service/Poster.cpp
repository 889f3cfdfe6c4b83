#include "core/service/Poster.h"
#include "core/service/AtMostOnce.h"
#include "core/service/ConnectionScheduler.h"
#include "core/service/ReplyText.h"
#include "core/service/ServiceClient.h"

#include <QDateTime>
#include <QJsonObject>
#include <QNetworkCookie>
#include <QTimerEvent>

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

// "<root>WebService.asmx/<command>", put together once for the root and command that every poll asks for.
const QString &commandUrl(const QString &root, const QString &cmd) {
    thread_local QString lastRoot, lastCmd, url;
    if (url.isEmpty() || root != lastRoot || cmd != lastCmd) {
        lastRoot = root;
        lastCmd = cmd;
        url = root + QLatin1String("WebService.asmx/") + cmd;
    }
    return url;
}

// The log-in succeeded: "d" reads as the integer 1, as the service client reads the same reply.
bool loginAccepted(const QString &reply) {
    QJsonObject doc;
    return codejson::parseObject(reply, &doc) && codejson::intReading(doc.value(QLatin1String("d"))) == 1;
}

} // namespace

TGetHttp::TGetHttp(const QString &cmd, const QString &surl, const TPostInfo *pinfo, int isleep, int isPost)
    : TGetHttp(cmd, surl, pinfo, isPost, NoStartTimer{}) {
    _isleep = isleep;
    // A timer of the object itself, 0 ms for the next turn of the event loop: a queued call would write to
    // the loop's wake-up descriptor once per poll, a timer only sets the loop's next time-out. Precise: "no
    // earlier than the delay", which a coarse timer may miss by 5 %.
    m_startTimer = startTimer(qMax(0, isleep), Qt::PreciseTimer);
}

TGetHttp::TGetHttp(const QString &cmd, const QString &surl, const TPostInfo *pinfo, int isPost, NoStartTimer)
    : APICMD(cmd), _surl(surl), Post(isPost) {
    if (pinfo) myInfo = *pinfo;
    m_scheduler = ConnectionScheduler::shared();
    setParent(m_scheduler);
}

TGetHttp *TGetHttp::startNow(const QString &cmd, const QString &body, const TPostInfo *pinfo, QObject *owner,
                             Handler handler, int readTimeoutMs) {
    auto *p = new TGetHttp(cmd, body, pinfo, 1, NoStartTimer{});
    p->setHandler(owner, std::move(handler));
    if (readTimeoutMs > 0) p->m_readTimeoutMs = readTimeoutMs;
    // Without a scheduler (the program is ending) it would end inside this call: the next turn tells.
    if (p->m_scheduler)
        p->run();
    else
        p->m_startTimer = p->startTimer(0);
    return p;
}

void TGetHttp::timerEvent(QTimerEvent *event) {
    if (event->timerId() != m_startTimer) return QObject::timerEvent(event);
    killTimer(m_startTimer);
    m_startTimer = 0;
    run();
}

TGetHttp::~TGetHttp() = default; // an exchange still running is withdrawn as it goes with the poster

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
    if (m_stage != Stage::Idle || !scheduler) return;
    m_scheduler = scheduler;
    setParent(scheduler);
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
        send(commandUrl(myInfo.mHost, APICMD), &utf8, myInfo.cookies);
    }
}

void TGetHttp::send(const QString &url, const QByteArray *body, const QString &cookieHeader) {
    qv::net::HttpRequest req;
    // Pollers ask the same few URLs over and over; parsing one costs more than the rest of the request.
    thread_local QString lastText;
    thread_local QUrl lastUrl;
    if (url != lastText) {
        lastText = url;
        lastUrl = QUrl(url);
    }
    req.url = lastUrl;
    // Shared, not made anew: every poll sends the same names and, mostly, the same cookie.
    static const QByteArray post = QByteArrayLiteral("POST"), contentType = QByteArrayLiteral("Content-Type"),
                            json = QByteArrayLiteral("application/json;charset=utf-8"),
                            cookie = QByteArrayLiteral("Cookie");
    if (body) {
        req.method = post;
        req.body = *body;
        req.headers.emplaceBack(contentType, json);
    }
    if (!cookieHeader.isEmpty()) {
        thread_local QString lastCookie;
        thread_local QByteArray lastCookieUtf8;
        if (cookieHeader != lastCookie) {
            lastCookie = cookieHeader;
            lastCookieUtf8 = cookieHeader.toUtf8();
        }
        req.headers.emplaceBack(cookie, lastCookieUtf8);
    }
    // The log-in of mode 2 only reads; the command decides whether a resend could do harm.
    req.atMostOnce = m_stage == Stage::Command && qv::net::isAtMostOnce(APICMD);
    req.connectTimeoutMs = ConnectTimeoutMs;
    req.readTimeoutMs = m_readTimeoutMs;
    req.maxBodyBytes = MaxReplyBytes;
    if (!m_scheduler) { // the program is ending
        finish();
        return;
    }
    m_exchange = m_scheduler->send(req, this);
    connect(m_exchange, &HttpExchange::finished, this, &TGetHttp::onReplyFinished);
}

void TGetHttp::onReplyFinished() {
    if (!m_exchange || m_stage == Stage::Done) return;
    const qv::net::HttpReply &reply = m_exchange->reply();

    // Only a complete answer with a success status counts; anything else leaves the text as it was.
    if (!reply.succeeded()) {
        finish();
        return;
    }
    sRtn = qv::decodeReplyText(reply.body, reply.header("Content-Type"));

    if (m_stage == Stage::Login) {
        if (!loginAccepted(sRtn)) { // refused: the owner finds the log-in reply in sRtn
            finish();
            return;
        }
        const QByteArray setCookie = reply.header("Set-Cookie");
        Cookies = qv::firstSetCookie(setCookie);
        m_stage = Stage::Command;
        // The log-in reply stays in sRtn should the command fail.
        const QByteArray utf8 = _surl.toUtf8();
        send(commandUrl(myInfo.mHost, APICMD), &utf8, cookieHeaderFrom(setCookie));
        return;
    }
    finish();
}

void TGetHttp::finish() {
    m_stage = Stage::Done;
    Handler handler = std::move(m_handler);
    m_handler = nullptr;
    const bool ownerGone = m_hasOwner && !m_owner;
    if (handler && !ownerGone) handler(this);
    // Only once the handler has returned, so that it may use the poster to its end, even across a modal loop
    // of its own.
    if (m_scheduler)
        m_scheduler->dispose(this);
    else
        deleteLater();
}
