#include "core/service/CallPolicy.h"

#include <QHash>

namespace qv::net {

namespace {

constexpr qint64 KiB = 1024;

// A list page is at most 30 rows of a few hundred bytes; an SMS poll or record carries a few SMS texts. The
// caps leave ample room above that and still bound what a hostile or broken reply can take.
CallPolicy policy(CallEffect effect, qint64 cap) {
    CallPolicy p;
    p.effect = effect;
    p.maxReplyBytes = cap;
    return p;
}

QHash<QByteArray, CallPolicy> makeTable() {
    using E = CallEffect;
    QHash<QByteArray, CallPolicy> t;
    const qint64 small = 64 * KiB, list = 1024 * KiB, sms = 1024 * KiB;
    // Pure queries: the only calls ever sent again.
    for (const char *m :
         {"CheckName",     "GetAdjPros",    "GetAdjProsL", "GetMyAdj",    "GetMyPer", "GetPros_User",
          "GetProsList",   "GetSendRecord", "GetUserTel",  "GetVip",      "MySpend",  "MySpend_A",
          "SearchProject", "SumCount",      "SumPay",      "GetProvince", "GetCity",  "GetPayInfo",
          "Deposit",       "CarPer",        "WithDraw"})
        t.insert(m, policy(E::Query, list));
    t.insert("GetUserInfo", policy(E::Query, small));
    t.insert("GetSendSmsStat", policy(E::Query, small));
    t.insert("GetMsgRecord", policy(E::Query, sms));
    // A poll hands out the SMS it finds and the service charges it.
    t.insert("GetMsg", policy(E::Poll, sms));
    t.insert("GetMobileNum", policy(E::Rent, small));
    t.insert("SendSms", policy(E::Send, small));
    for (const char *m : {"Recharge", "PayToUsers", "Add_WithDraw", "AddToCost", "EditMoney", "ClearZero"})
        t.insert(m, policy(E::Money, small));
    // Everything else changes the account, its projects or docking entries: registration, passwords, the
    // recovery mail. The log-in starts a session and carries no cookie of an earlier one.
    t.insert("DisposeNum", policy(E::Release, small));
    t.insert("BlackList", policy(E::Release, small));
    CallPolicy login = policy(E::Session, small);
    login.cookies = CookieScope::None;
    t.insert("CheckLogin", login);
    // Not methods: the start-up probe's "check.txt" (a line) and the version check's "version.aspx" (two
    // package addresses). Asked with no cookie; the probe gives up on a host sooner, since the log-in waits.
    CallPolicy check = policy(E::Query, 4 * KiB);
    check.readTimeoutMs = check.totalTimeoutMs = 15000;
    check.cookies = CookieScope::None;
    t.insert("check.txt", check);
    CallPolicy version = policy(E::Query, 16 * KiB);
    version.cookies = CookieScope::None;
    t.insert("version.aspx", version);
    return t;
}

const QHash<QByteArray, CallPolicy> &table() {
    static const QHash<QByteArray, CallPolicy> t = makeTable();
    return t;
}

const CallPolicy &fallback() {
    static const CallPolicy p = policy(CallEffect::Account, 64 * KiB);
    return p;
}

} // namespace

const CallPolicy &callPolicy(QByteArrayView method) {
    const auto &t = table();
    const auto it = t.constFind(method.toByteArray());
    return it == t.cend() ? fallback() : it.value();
}

const CallPolicy &callPolicy(const QString &method) {
    // Polls ask for the same few names over and over.
    thread_local QString lastName;
    thread_local const CallPolicy *last = nullptr;
    if (last && method == lastName) return *last;
    lastName = method;
    last = &callPolicy(QByteArrayView(method.toLatin1()));
    return *last;
}

QString unknownOutcomeText(CallEffect effect) {
    switch (effect) {
    case CallEffect::Query:
    case CallEffect::Session:
    case CallEffect::Release:
        return QString();
    case CallEffect::Poll:
        return QStringLiteral("获取短信没有收到回复：短信可能已发出并扣费，请在短信记录中查看。");
    case CallEffect::Rent:
        return QStringLiteral("取号没有收到回复：号码可能已取出并扣费，请查看账户冻结金额或释放全部号码。");
    case CallEffect::Send:
        return QStringLiteral(
            "短信提交没有收到回复，结果未知：短信可能已发送并扣费，请先查看发送状态，不要重复发送。");
    case CallEffect::Money:
        return QStringLiteral(
            "请求没有收到回复，结果未知：资金可能已变动，请在资金记录中查看，不要重复提交。");
    case CallEffect::Account:
        return QStringLiteral("请求没有收到回复，结果未知：修改可能已生效，请刷新后查看，不要重复提交。");
    }
    return QString();
}

} // namespace qv::net
