// TCode: the request step, the wait step and the reading of the reply envelope.
#include "core/service/ServiceClient.h"
#include "core/service/ReplyText.h"
#include "core/service/WaitStep.h"

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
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

    m_connectTimer = new QTimer(this);
    m_connectTimer->setSingleShot(true);
    connect(m_connectTimer, &QTimer::timeout, this, [this] {
        if (m_active) m_active->abort(); // ends the call through finished() with no reply
    });
}

TCode::~TCode() {
    dropActive();
}

void TCode::setWaitStep(WaitStep *step) {
    m_wait = step;
}

WaitStep *TCode::waitStep() const {
    return m_wait ? m_wait : m_headless.get();
}

void TCode::dropActive() {
    if (!m_active) return;
    QNetworkReply *r = m_active;
    m_active = nullptr;
    r->disconnect(this);
    r->abort();
    r->deleteLater();
}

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

    QNetworkReply *r = Myhttp->post(req, body.toUtf8());
    m_active = r;
    connect(r, &QNetworkReply::requestSent, this, [this, seq] {
        if (seq == m_seq) m_connectTimer->stop();
    });
    connect(r, &QNetworkReply::downloadProgress, this, [r](qint64 received, qint64 total) {
        if (received > MaxReplyBytes || total > MaxReplyBytes) r->abort();
    });
    connect(r, &QNetworkReply::finished, this, [this, r, seq] { onFinished(r, seq); });
    m_connectTimer->start(ConnectTimeoutMs);
    emit requestStarted(PostUrl);
}

void TCode::onFinished(QNetworkReply *r, quint64 seq) {
    r->deleteLater();
    if (m_active == r) m_active = nullptr;
    if (seq != m_current) return; // the late end of a cancelled call: neither its reply nor its end count
    m_connectTimer->stop();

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
    m_lastCancelled = false;
    // Another wait is showing (a call from a timer during a wait, or the wait window shown without modality
    // during the host probe): refuse, never two transfers at once.
    if (m_inCall || w->busy()) return false;
    recvBuf.clear();
    m_lastSetCookie.clear();
    if (fHost.isEmpty()) return false; // no service host yet: nothing to send to
    m_inCall = true;
    startRequest(pGetCmd, pSendData);
    const int result = w->wait();
    m_inCall = false;
    if (result != WaitStep::Completed) {
        m_lastCancelled = true;
        m_current = 0; // the transfer goes on, but its reply and its end are no longer wanted
        recvBuf.clear();
        return false;
    }
    return true;
}

bool TCode::call(CodeCmdType cmd, const QString &body, QJsonObject *reply) {
    return Get(cmd, body) && codejson::parseObject(recvBuf, reply);
}

bool TCode::listReply(CodeCmdType cmd, const QString &body, QJsonObject *inner) {
    QJsonObject rep;
    if (!call(cmd, body, &rep)) return false;
    if (codejson::textReading(rep.value(QLatin1String("d"))) == QLatin1String("0")) {
        CodeErrMsg = QStringLiteral("用户没有登陆！");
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
