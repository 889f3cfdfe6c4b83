#include "core/service/Poster.h"
#include "core/service/CallPolicy.h"
#include "core/service/ConnectionScheduler.h"
#include "core/service/ReplyText.h"
#include "core/service/ServiceClient.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDateTime>
#include <QJsonObject>
#include <QNetworkCookie>
#include <QPointer>
#include <QTimer>
#include <QTimerEvent>
#include <vector>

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

// Content-Type for a body, and the cookie. Shared, not made anew: every poll sends the same, mostly with the
// same cookie.
const qv::net::HttpHeaders &headersFor(bool hasBody, const QString &cookie) {
    thread_local bool lastHasBody = false;
    thread_local QString lastCookie;
    thread_local qv::net::HttpHeaders headers; // as made for no body and no cookie
    if (hasBody != lastHasBody || cookie != lastCookie) {
        lastHasBody = hasBody;
        lastCookie = cookie;
        headers.clear();
        if (hasBody)
            headers.emplaceBack(QByteArrayLiteral("Content-Type"),
                                QByteArrayLiteral("application/json;charset=utf-8"));
        if (!cookie.isEmpty()) headers.emplaceBack(QByteArrayLiteral("Cookie"), cookie.toUtf8());
    }
    return headers;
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

TGetHttp *TGetHttp::kept(QObject *owner, Handler handler) {
    auto *p = new TGetHttp(QString(), QString(), nullptr, 1, NoStartTimer{});
    if (owner) p->setParent(owner);
    p->setHandler(owner, std::move(handler));
    p->m_kept = true;
    return p;
}

bool TGetHttp::post(const QString &cmd, const QString &body, const TPostInfo &info, int readTimeoutMs) {
    if (!m_kept || running()) return false;
    APICMD = cmd;
    _surl = body;
    myInfo = info;
    Post = 1;
    sRtn.clear();
    Cookies.clear();
    m_written = false;
    m_readTimeoutMs = readTimeoutMs > 0 ? readTimeoutMs : ReadTimeoutMs;
    // Without a scheduler (the program is ending) it would end inside this call: the next turn tells.
    if (m_scheduler) {
        run();
    } else {
        m_stage = Stage::Command;
        m_startTimer = startTimer(0);
    }
    return true;
}

void TGetHttp::release() {
    detach();
    if (!m_kept) return;
    m_kept = false;
    setParent(m_scheduler); // no longer the owner's child: it may outlive the owner
    // Running or in its handler, it ends as a one-off poster does; idle, it goes now.
    if (!running() && !m_inHandler) dispose();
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
    if (!m_kept) setParent(scheduler);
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
    static const QByteArray post = QByteArrayLiteral("POST");
    if (body) {
        req.method = post;
        req.body = *body;
    }
    req.headers = headersFor(body != nullptr, cookieHeader);
    // Only a pure query may go out twice; a poll hands out and charges its SMS. A GET (mode 0) fetches a page
    // of the service's site, which changes nothing.
    const qv::net::CallPolicy &policy =
        qv::net::callPolicy(m_stage == Stage::Login ? QStringLiteral("CheckLogin") : APICMD);
    req.atMostOnce = body && !policy.mayResend();
    req.connectTimeoutMs = m_connectTimeoutMs;
    req.readTimeoutMs = m_readTimeoutMs;
    req.totalTimeoutMs =
        m_totalTimeoutMs > 0 ? qMin(m_totalTimeoutMs, policy.totalTimeoutMs) : policy.totalTimeoutMs;
    req.maxBodyBytes = body ? qMin(MaxReplyBytes, policy.maxReplyBytes) : MaxReplyBytes;
    // The service's answer comes from the service: a redirect elsewhere is no reply.
    req.sameOriginRedirectsOnly = true;
    if (!m_scheduler) { // the program is ending
        finish();
        return;
    }
    // One exchange serves every request of the poster: its log-in and command, or a kept poster's requests.
    if (m_exchange) {
        m_scheduler->resend(m_exchange, req);
    } else {
        m_exchange = m_scheduler->send(req, this);
        connect(m_exchange, &HttpExchange::finished, this, &TGetHttp::onReplyFinished);
    }
}

namespace {

// The replies that ended inside a socket's signal, taken at the event loop's next turn. The loop says so
// before it waits (aboutToBlock), in the same pass that read the reply; a 0 ms timer stands by for a loop
// that does not say it (posted events pending). A timer of each poster's own would cost every poll a pass of
// the loop of its own.
class ReplyTurn : public QObject {
  public:
    static ReplyTurn &get() {
        thread_local ReplyTurn *turn = nullptr;
        if (!turn) turn = new ReplyTurn(QCoreApplication::instance());
        return *turn;
    }
    void add(TGetHttp *poster, void (*take)(TGetHttp *)) {
        m_take = take;
        m_pending.emplace_back(poster);
        if (!m_hooked) hook();
        if (!m_timer.isActive()) m_timer.start();
    }

  private:
    explicit ReplyTurn(QObject *parent) : QObject(parent) {
        m_timer.setSingleShot(true);
        m_timer.setInterval(0);
        connect(&m_timer, &QTimer::timeout, this, &ReplyTurn::flush);
    }
    void hook() {
        if (QAbstractEventDispatcher *d = QAbstractEventDispatcher::instance()) {
            connect(d, &QAbstractEventDispatcher::aboutToBlock, this, &ReplyTurn::flush);
            m_hooked = true;
        }
    }
    void flush() {
        if (m_pending.empty()) return;
        m_timer.stop();
        // A handler may run a loop of its own, which turns here again: each reply is taken once.
        std::vector<QPointer<TGetHttp>> now;
        now.swap(m_pending);
        for (const QPointer<TGetHttp> &p : now)
            if (p) m_take(p);
        if (m_pending.empty() && now.capacity() > m_pending.capacity()) {
            now.clear();
            m_pending.swap(now); // keeps its room for the next ones
        }
    }

    std::vector<QPointer<TGetHttp>> m_pending;
    void (*m_take)(TGetHttp *) = nullptr;
    QTimer m_timer;
    bool m_hooked = false;
};

} // namespace

void TGetHttp::onReplyFinished() {
    // Inside the connection's signal: the reply is taken, and the handler run, at the loop's next turn.
    if (!m_exchange || m_stage == Stage::Done || m_replyPending) return;
    m_replyPending = true;
    ReplyTurn::get().add(this, [](TGetHttp *p) {
        p->m_replyPending = false;
        p->takeReply();
    });
}

void TGetHttp::takeReply() {
    if (!m_exchange || m_stage == Stage::Done || !m_exchange->isFinished()) return;
    const qv::net::HttpReply &reply = m_exchange->reply();
    m_written = m_written || reply.requestWritten;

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
    const bool ownerGone = m_hasOwner && !m_owner;
    if (m_kept) {
        // The handler stays for the next request; it may start one, or release the poster.
        const bool nested = m_inHandler;
        m_inHandler = true;
        const Handler handler = m_handler; // release() inside it must not free it under its feet
        if (handler && !ownerGone) handler(this);
        if (nested) return;
        m_inHandler = false;
        if (m_kept || running()) return;
    } else {
        Handler handler = std::move(m_handler);
        m_handler = nullptr;
        if (handler && !ownerGone) handler(this);
        if (m_inHandler)
            return; // released inside its last handler, which is still running: that one frees it
    }
    dispose();
}

void TGetHttp::dispose() {
    // Only once the handler has returned, so that it may use the poster to its end, even across a modal loop
    // of its own.
    if (m_scheduler)
        m_scheduler->dispose(this);
    else
        deleteLater();
}
