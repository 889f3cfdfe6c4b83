// TCode: the request step, the wait step and the reading of the reply envelope.
#include "core/service/ServiceClient.h"
#include "core/service/CallPolicy.h"
#include "core/service/ConnectionScheduler.h"
#include "core/service/ReplyText.h"
#include "core/service/WaitStep.h"

#include <QJsonObject>
#include <QNetworkCookie>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

const std::array<const char *, CodeCmdTypeCount> CodeCmdTypeNames = {
    "AddPubAdj",     "AddToCost",      "Add_MyProject", "Add_Pro",     "Add_Project",  "BlackList",
    "ChangeInfo",    "ChangePwd",      "CheckLogin",    "CheckName",   "CheckPwd",     "ClearZero",
    "CollePro",      "DelAdjRecord",   "DelCookie",     "DelMyAdj",    "DelMyPro",     "DelSendRecord",
    "DelSmsRecord",  "DisposeNum",     "EditMoney",     "GetAdjPros",  "GetAdjProsL",  "GetMobileNum",
    "GetMsg",        "GetMsgRecord",   "GetMyAdj",      "GetMyPer",    "GetPros_User", "GetProsList",
    "GetSendRecord", "GetSendSmsStat", "GetUserInfo",   "GetUserTel",  "GetVip",       "MySpend",
    "MySpend_A",     "SearchProject",  "SendEmail",     "SendSms",     "SetEmail",     "StopPro",
    "SumCount",      "SumPay",         "UserRegiste",   "GetProvince", "GetCity",      "EditAdj",
    "Recharge",      "GetPayInfo",     "Deposit",       "Add_AdjPro",  "EditAdjPro",   "Add_WithDraw",
    "Changesp",      "CarPer",         "WithDraw",      "PayToUsers",
};

QString CodeCmdName(CodeCmdType c) {
    const int i = int(c);
    if (i < 0 || i >= CodeCmdTypeCount) return QString();
    return QString::fromLatin1(CodeCmdTypeNames[size_t(i)]);
}

QString TCode::defaultErrText() {
    return QStringLiteral("网络连接超时或服务器忙，请重新再试！");
}

TCode::TCode(QObject *parent) : QObject(parent), m_headless(std::make_unique<HeadlessWait>()) {
    // Connections of its own: the posters' polls may hold every connection of theirs. A blocking call, the
    // background account refresh and a late rent's releases at once.
    Myhttp = new ConnectionScheduler(4, this);
}

TCode::~TCode() {
    dropActive();
}

QString TCode::sessionCookies() const {
    QStringList pairs;
    for (const QNetworkCookie &c : m_cookies.cookiesFor(QUrl(fHost)))
        pairs << QString::fromUtf8(c.toRawForm(QNetworkCookie::NameAndValueOnly));
    return pairs.join(QLatin1String("; "));
}

void TCode::setSessionCookies(const QString &cookieHeader) {
    QList<QNetworkCookie> cookies;
    for (const QString &part : cookieHeader.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString pair = part.trimmed();
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        if (eq <= 0) continue;
        cookies << QNetworkCookie(pair.left(eq).toUtf8(), pair.mid(eq + 1).toUtf8());
    }
    // Taken as if the host had set them: they go back to that host only.
    m_cookies.put(cookies, QUrl(fHost));
}

void TCode::setWaitStep(WaitStep *step) {
    m_wait = step;
}

WaitStep *TCode::waitStep() const {
    return m_wait ? m_wait : m_headless.get();
}

bool TCode::lastOutcomeUnknown() const {
    return m_lastEnd != CallEnd::Answered &&
           qv::net::callPolicy(CodeCmdName(m_activeCmd)).outcomeUnknownWithoutReply() && m_lastStarted;
}

QString TCode::failureText() const {
    const qv::net::CallPolicy &policy = qv::net::callPolicy(CodeCmdName(m_activeCmd));
    if (lastOutcomeUnknown() && policy.tellsUnknownOutcome())
        return qv::net::unknownOutcomeText(policy.effect);
    switch (m_lastEnd) {
    case CallEnd::Cancelled:
        return QString();
    case CallEnd::NoReply:
        return defaultErrText();
    case CallEnd::Answered:
        break;
    }
    return CodeErrMsg;
}

void TCode::noSession(const QString &text) {
    CodeErrMsg = text;
    m_sessionGone = true;
    emit sessionLost();
}

void TCode::dropActive() {
    if (!m_active) return;
    HttpExchange *x = m_active;
    m_active = nullptr;
    // A cancelled rent runs on: its late numbers are released when it ends (onFinished).
    if (m_lateRents.contains(m_activeSeq)) return;
    delete x; // withdrawn: from the queue, or with its connection
}

HttpExchange *TCode::post(CodeCmdType cmd, const QByteArray &body, std::function<void(HttpExchange *)> done) {
    const QString method = CodeCmdName(cmd);
    const qv::net::CallPolicy &policy = qv::net::callPolicy(method);
    qv::net::HttpRequest req;
    req.method = QByteArrayLiteral("POST");
    req.url = QUrl(fHost + QLatin1String("webservice.asmx/") + method);
    req.headers.emplaceBack(QByteArrayLiteral("Content-Type"),
                            QByteArrayLiteral("application/json;charset=utf-8"));
    if (policy.cookies == qv::net::CookieScope::SessionOrigin) {
        const QByteArray cookie = m_cookies.headerFor(req.url);
        if (!cookie.isEmpty()) req.headers.emplaceBack(QByteArrayLiteral("Cookie"), cookie);
    }
    req.body = body;
    req.atMostOnce = !policy.mayResend();
    req.connectTimeoutMs = m_connectTimeoutMs;
    // No silence limit of its own beyond the call's: a call without its whole reply ends, counted from the
    // start, however the answer trickles in.
    req.readTimeoutMs = m_replyTimeoutMs;
    req.totalTimeoutMs = m_replyTimeoutMs;
    req.maxBodyBytes = qMin(MaxReplyBytes, policy.maxReplyBytes);
    req.maxRedirects = 0; // a redirect is the reply itself, and no reply of the service
    HttpExchange *x = Myhttp->send(req, this);
    QPointer<HttpExchange> guard = x;
    // Queued: the completion may open a box or end the client's connection; never inside the socket's signal.
    connect(
        x, &HttpExchange::finished, this,
        [this, guard, done = std::move(done)] {
            if (!guard) return;
            HttpExchange *ended = guard;
            const qv::net::HttpReply &reply = ended->reply();
            m_cookies.take(reply.header("Set-Cookie"), ended->request().url);
            done(ended);
            ended->deleteLater();
        },
        Qt::QueuedConnection);
    return x;
}

void TCode::startRequest(CodeCmdType cmd, const QString &body) {
    // A cancelled transfer may still run: it ends here, so two never share the client.
    dropActive();
    recvBuf.clear();
    m_lastSetCookie.clear();
    PostUrl = fHost + QLatin1String("webservice.asmx/") + CodeCmdName(cmd);

    const quint64 seq = ++m_seq;
    m_current = seq;
    waitStep()->arm(); // a completion from now on ends the coming wait, even before it has started

    m_activeSeq = seq;
    m_activeCmd = cmd;
    m_lastStarted = true;
    m_active = post(cmd, body.toUtf8(), [this, seq](HttpExchange *x) { onFinished(x, seq); });
    emit requestStarted(PostUrl);
}

void TCode::onFinished(HttpExchange *x, quint64 seq) {
    if (m_active == x) m_active = nullptr;
    if (seq != m_current) {
        // The late end of a cancelled call: neither its reply nor its end count, except for a rent.
        if (m_lateRents.remove(seq)) onLateRent(x);
        return;
    }
    const qv::net::HttpReply &reply = x->reply();
    // A request that never went out (refused, no connection in time) surely did nothing at the service.
    if (!reply.requestWritten && reply.error != qv::net::HttpReply::NoError) m_lastStarted = false;
    if (reply.succeeded()) {
        recvBuf = qv::decodeReplyText(reply.body, reply.header("Content-Type"));
        m_lastSetCookie = reply.header("Set-Cookie");
    }
    waitStep()->complete();
}

bool TCode::Get(CodeCmdType pGetCmd, const QString &pSendData) {
    WaitStep *w = waitStep();
    // Another wait is showing (a call from a timer during a wait, or the wait window shown without modality
    // during the host probe): refuse, never two transfers at once.
    m_lastEnd = CallEnd::NoReply;
    m_sessionGone = false;
    m_lastStarted = false;
    m_activeCmd = pGetCmd;
    if (m_inCall || w->busy()) return false;
    recvBuf.clear();
    m_lastSetCookie.clear();
    if (fHost.isEmpty()) return false; // no service host yet: nothing to send to
    m_inCall = true;
    startRequest(pGetCmd, pSendData);
    const int result = w->wait();
    m_inCall = false;
    if (result != WaitStep::Completed) {
        m_lastEnd = CallEnd::Cancelled;
        // The service may rent the numbers all the same: such a transfer is followed to its end.
        if (pGetCmd == CodeCmdType::GetMobileNum && m_active && m_activeSeq == m_current)
            m_lateRents.insert(m_current);
        m_current = 0; // the transfer goes on, but its reply and its end are no longer wanted
        recvBuf.clear();
        return false;
    }
    return true;
}

bool TCode::call(CodeCmdType cmd, const QString &body, QJsonObject *reply) {
    if (!Get(cmd, body) || !codejson::parseObject(recvBuf, reply)) {
        // Sent, and no verdict came back: it may have been done, and "try again" would do it twice.
        if (lastOutcomeUnknown()) {
            const qv::net::CallPolicy &policy = qv::net::callPolicy(CodeCmdName(cmd));
            if (policy.tellsUnknownOutcome()) CodeErrMsg = qv::net::unknownOutcomeText(policy.effect);
        }
        return false;
    }
    m_lastEnd = CallEnd::Answered;
    return true;
}

namespace {
// The inner object of a finished background reply; false when there is none.
bool backgroundInner(HttpExchange *x, QJsonObject *inner, QString *dText = nullptr) {
    const qv::net::HttpReply &reply = x->reply();
    if (!reply.succeeded() || reply.body.size() > TCode::BackgroundReplyBytes) return false;
    const QJsonValue outer = codejson::parse(qv::decodeReplyText(reply.body, reply.header("Content-Type")));
    if (!outer.isObject()) return false;
    const QString d = codejson::textReading(outer.toObject().value(QLatin1String("d")));
    if (dText) *dText = d;
    return codejson::parseObject(d, inner);
}
} // namespace

void TCode::onLateRent(HttpExchange *x) {
    QJsonObject d;
    if (!backgroundInner(x, &d)) {
        emit rentOutcomeUnknown();
        return;
    }
    if (codejson::intReading(d.value(QLatin1String("code"))) != 0) return; // refused: nothing was rented
    QStringList numbers;
    static const QRegularExpression sep(QStringLiteral("[;\\s]+"));
    for (const QString &n : codejson::textReading(d.value(QLatin1String("data"))).split(sep))
        if (!n.isEmpty()) numbers << n;
    if (numbers.isEmpty()) return;
    emit lateRentArrived(numbers);
    releaseLateNumbers(numbers);
}

void TCode::releaseLateNumbers(const QStringList &numbers) {
    // The user cancelled the rent: its numbers go back at once, each with its own release.
    struct State {
        int pending = 0;
        bool lost = false;
        QStringList released;
        QString money, lockMoney;
    };
    auto state = std::make_shared<State>();
    state->pending = int(numbers.size());
    for (const QString &n : numbers) {
        post(CodeCmdType::DisposeNum, codejson::object({{"mobile", n}}).toUtf8(),
             [this, n, numbers, state](HttpExchange *x) {
                 QJsonObject d;
                 if (!backgroundInner(x, &d)) {
                     state->lost = true;
                 } else if (codejson::intReading(d.value(QLatin1String("code"))) == 0) {
                     state->released << n;
                     state->money = codejson::textReading(d.value(QLatin1String("money")));
                     state->lockMoney = codejson::textReading(d.value(QLatin1String("lockmoney")));
                 }
                 if (--state->pending > 0) return;
                 // In the order the service rented them, whichever release answered first.
                 QStringList inOrder;
                 for (const QString &m : numbers)
                     if (state->released.contains(m)) inOrder << m;
                 state->released = inOrder;
                 if (!state->released.isEmpty())
                     emit lateRentReleased(state->released, state->money, state->lockMoney);
                 if (state->lost) emit rentOutcomeUnknown();
             });
    }
}

void TCode::refreshUserInfo() {
    if (m_userInfoBusy) {
        m_userInfoAgain = true;
        return;
    }
    if (fHost.isEmpty()) return;
    m_userInfoBusy = true;
    m_userInfoAgain = false;
    const QString sentWith = sessionCookies();
    post(CodeCmdType::GetUserInfo, QByteArray(), [this, sentWith](HttpExchange *x) {
        m_userInfoBusy = false;
        QJsonObject d;
        QString dText;
        const bool ok = backgroundInner(x, &d, &dText) && !d.isEmpty();
        // Only about the session of now: a reading asked for before a log-in again says nothing of the new
        // one.
        if (!ok && dText == QLatin1String("0") && sentWith == sessionCookies()) emit sessionLost();
        emit userInfoArrived(ok ? readUserInfo(d) : tUserInfo(), ok);
        if (m_userInfoAgain) refreshUserInfo();
    });
}

bool TCode::listReply(CodeCmdType cmd, const QString &body, QJsonObject *inner) {
    QJsonObject rep;
    if (!call(cmd, body, &rep)) return false;
    if (codejson::textReading(rep.value(QLatin1String("d"))) == QLatin1String("0")) {
        noSession(QStringLiteral("用户没有登陆！"));
        return false;
    }
    return codejson::innerObject(rep, inner);
}

bool TCode::intCall(CodeCmdType cmd, const QString &body, std::initializer_list<std::pair<int, QString>> msgs,
                    const QString &other) {
    QJsonObject rep;
    if (!call(cmd, body, &rep)) return false;
    const int d = codejson::intReading(rep.value(QLatin1String("d")));
    if (d == 1) return true;
    for (const auto &[code, text] : msgs) {
        if (code == d) {
            CodeErrMsg = text;
            return false;
        }
    }
    if (!other.isNull()) CodeErrMsg = other;
    return false;
}
