// TCode: the request step, the wait step and the reading of the reply envelope.
#include "core/service/ServiceClient.h"
#include "core/service/AtMostOnce.h"
#include "core/service/ConnectTimeout.h"
#include "core/service/ReplyText.h"
#include "core/service/WaitStep.h"

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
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
    Myhttp = new QNetworkAccessManager(this);
    Myhttp->setCookieJar(new QNetworkCookieJar(Myhttp));
    Myhttp->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    Myhttp->setTransferTimeout(0); // no read time-out: a silent host waits for "[取消]"
}

TCode::~TCode() {
    dropActive();
}

QString TCode::sessionCookies() const {
    QStringList pairs;
    for (const QNetworkCookie &c : Myhttp->cookieJar()->cookiesForUrl(QUrl(fHost)))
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
    Myhttp->cookieJar()->setCookiesFromUrl(cookies, QUrl(fHost));
}

void TCode::setWaitStep(WaitStep *step) {
    m_wait = step;
}

WaitStep *TCode::waitStep() const {
    return m_wait ? m_wait : m_headless.get();
}

QString TCode::failureText() const {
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
    QNetworkReply *r = m_active;
    m_active = nullptr;
    // A cancelled rent runs on: its late numbers are released when it ends (onFinished).
    if (m_lateRents.contains(m_activeSeq)) return;
    r->disconnect(this);
    r->abort();
    r->deleteLater();
}

namespace {
// A reply that says it is longer than max ends as soon as its head is in, before its body fills the window's
// queue; one without a length ends once it grows too long.
void capReply(QNetworkReply *r, qint64 max) {
    QObject::connect(r, &QNetworkReply::metaDataChanged, r, [r, max] {
        if (r->header(QNetworkRequest::ContentLengthHeader).toLongLong() > max) r->abort();
    });
    QObject::connect(r, &QNetworkReply::downloadProgress, r, [r, max](qint64 received, qint64 total) {
        if (received > max || total > max) r->abort();
    });
}
} // namespace

void TCode::startRequest(CodeCmdType cmd, const QString &body) {
    // A cancelled transfer may still run: it ends here, so two never share the client.
    dropActive();
    recvBuf.clear();
    m_lastSetCookie.clear();
    PostUrl = fHost + QLatin1String("webservice.asmx/") + CodeCmdName(cmd);

    QNetworkRequest req{QUrl(PostUrl)};
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json;charset=utf-8"));
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

    const quint64 seq = ++m_seq;
    m_current = seq;
    waitStep()->arm(); // a completion from now on ends the coming wait, even before it has started

    const QString method = CodeCmdName(cmd);
    QNetworkReply *r = qv::net::post(Myhttp, req, body.toUtf8(), qv::net::isAtMostOnce(method));
    m_active = r;
    m_activeSeq = seq;
    m_activeCmd = cmd;
    capReply(r, MaxReplyBytes);
    connect(r, &QNetworkReply::finished, this, [this, r, seq] { onFinished(r, seq); });
    // A call without its whole reply ends, counted from the start: a hung host, or one that sends a byte now
    // and then, would otherwise keep the wait up until the user gives up.
    auto *deadline = new QTimer(r);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, r, [r] {
        if (r->isRunning()) r->abort();
    });
    deadline->start(m_replyTimeoutMs);
    // Not on its way in time: aborted, the call ends through finished() with no reply.
    qv::net::watchConnect(r, ConnectTimeoutMs);
    emit requestStarted(PostUrl);
}

void TCode::onFinished(QNetworkReply *r, quint64 seq) {
    r->deleteLater();
    if (m_active == r) m_active = nullptr;
    if (seq != m_current) {
        // The late end of a cancelled call: neither its reply nor its end count, except for a rent.
        if (m_lateRents.remove(seq)) onLateRent(r);
        return;
    }
    if (qv::replySucceeded(r)) {
        const QByteArray body = r->readAll();
        if (body.size() <= MaxReplyBytes) {
            recvBuf = qv::decodeReplyText(body, r->header(QNetworkRequest::ContentTypeHeader).toByteArray());
            m_lastSetCookie = r->rawHeader("Set-Cookie");
        }
    }
    waitStep()->complete();
}

bool TCode::Get(CodeCmdType pGetCmd, const QString &pSendData) {
    WaitStep *w = waitStep();
    // Another wait is showing (a call from a timer during a wait, or the wait window shown without modality
    // during the host probe): refuse, never two transfers at once.
    m_lastEnd = CallEnd::NoReply;
    m_sessionGone = false;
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
    if (!Get(cmd, body) || !codejson::parseObject(recvBuf, reply)) return false;
    m_lastEnd = CallEnd::Answered;
    return true;
}

namespace {
// The request of a background call on the client's own HTTP client (its cookie goes with it).
QNetworkRequest backgroundRequest(const QString &url, int timeoutMs) {
    QNetworkRequest req{QUrl(url)};
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json;charset=utf-8"));
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    req.setTransferTimeout(timeoutMs);
    return req;
}

// The inner object of a finished background reply; false when there is none.
bool backgroundInner(QNetworkReply *r, QJsonObject *inner, QString *dText = nullptr) {
    if (!qv::replySucceeded(r)) return false;
    const QByteArray body = r->read(TCode::BackgroundReplyBytes + 1);
    if (body.size() > TCode::BackgroundReplyBytes) return false;
    const QJsonValue outer = codejson::parse(
        qv::decodeReplyText(body, r->header(QNetworkRequest::ContentTypeHeader).toByteArray()));
    if (!outer.isObject()) return false;
    const QString d = codejson::textReading(outer.toObject().value(QLatin1String("d")));
    if (dText) *dText = d;
    return codejson::parseObject(d, inner);
}
} // namespace

void TCode::onLateRent(QNetworkReply *r) {
    QJsonObject d;
    if (!backgroundInner(r, &d)) {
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
        const QNetworkRequest req = backgroundRequest(fHost + QLatin1String("webservice.asmx/") +
                                                          CodeCmdName(CodeCmdType::DisposeNum),
                                                      m_replyTimeoutMs);
        QNetworkReply *r =
            qv::net::post(Myhttp, req, codejson::object({{"mobile", n}}).toUtf8(), /*atMostOnce=*/true);
        capReply(r, BackgroundReplyBytes);
        connect(r, &QNetworkReply::finished, this, [this, r, n, numbers, state] {
            r->deleteLater();
            QJsonObject d;
            if (!backgroundInner(r, &d)) {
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
    const QNetworkRequest req = backgroundRequest(
        fHost + QLatin1String("webservice.asmx/") + CodeCmdName(CodeCmdType::GetUserInfo), m_replyTimeoutMs);
    QNetworkReply *r = qv::net::post(Myhttp, req, QByteArray(), false);
    capReply(r, BackgroundReplyBytes);
    connect(r, &QNetworkReply::finished, this, [this, r] {
        r->deleteLater();
        m_userInfoBusy = false;
        QJsonObject d;
        QString dText;
        const bool ok = backgroundInner(r, &d, &dText) && !d.isEmpty();
        if (!ok && dText == QLatin1String("0")) emit sessionLost();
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
