/*
 * Works out names, texts, limits and verdicts for the shell's windows from plain strings, so the
 * windows themselves only show the results. Most functions depend on nothing but their arguments;
 * applicationTitle also reads the program name in qv::app(), and takeAccountFigures writes into
 * the record it is given. The entry checks answer with a tip text or a verdict, where an empty
 * text means that the entry passes.
 */
#include "core/shell/MainWindowLogic.h"
#include "core/platform/TextUtil.h"
#include "core/service/ServiceClient.h"
#include "core/shell/AppGlobals.h"
#include "core/shell/ShellHelpers.h"

namespace qv::shell {

QString exeAppName(const QString &exeFileName) {
    const QString name = CutAtLast(exeFileName, QLatin1Char('.'));
    // ".exe" leaves nothing before its last dot and so gets the fixed name, while "a.b.exe" gives
    // "a.b".
    return name.isEmpty() ? QStringLiteral("Quorvane") : name;
}

QString mainTitle(const QString &appName) {
    return appName + QStringLiteral(" V") + QStringLiteral("1.0");
}

QString applicationTitle() {
    // Read anew at each call, so a name set later shows in the next title.
    const QString name = qv::app().appName;
    return mainTitle(name.isEmpty() ? QStringLiteral("Quorvane") : name);
}

QString userLine(const QString &userName) {
    return QStringLiteral("用   户   名:  ") + userName;
}
QString moneyLine(const QString &money) {
    return QStringLiteral("帐户余额:  ") + money + QStringLiteral(" 元");
}
QString lockMoneyLine(const QString &lockMoney) {
    return QStringLiteral("锁定金额： ") + lockMoney + QStringLiteral(" 元");
}
QString pointsLine(const QString &points) {
    return QStringLiteral("积          分:  ") + points;
}
QString maxNumLine(const QString &maxMobNum) {
    return QStringLiteral("最大号码数:  ") + maxMobNum;
}
QString vipLine(const QString &vipLevel) {
    return QStringLiteral("会员  等级:  ") + vipLevel;
}

unsigned moneyColour(const QString &money) {
    return parseInt(money, IntText::Trimmed).value_or(0) < 2 ? Red : Green;
}

int codePageMaxNumbers(const QString &maxMobNum, bool *ok) {
    const std::optional<int> v = parseInt(maxMobNum, IntText::Trimmed);
    if (ok) *ok = v.has_value();
    // "25" gives 10 and "3" gives 3. A text that is no integer gives 0, just as "0" does, so only
    // ok tells the two apart.
    return qMin(v.value_or(0), 10);
}

QString notAnIntegerText(const QString &text) {
    return QStringLiteral("'%1' is not a valid integer value").arg(text);
}

QString mailBoxUrl(const QString &email) {
    const qsizetype at = email.indexOf(QLatin1Char('@'));
    return QStringLiteral("http://mail.") + (at < 0 ? email : email.mid(at + 1));
}

QString sendEmailBody(const QString &userName, const QString &email) {
    return codejson::object({{"UName", userName}, {"EMail", email}});
}

ForgetVerdict checkForgetInput(const QString &userName, const QString &email) {
    // The user name is judged first: when both entries are bad, only the user name is reported.
    // Spaces at its ends do not count towards the six characters.
    if (userName.trimmed().size() < 6) return ForgetVerdict::BadUser;
    if (email.contains(QLatin1Char('@'))) return ForgetVerdict::Send;
    return ForgetVerdict::BadEmail;
}

QString forgetVerdictText(ForgetVerdict v) {
    switch (v) {
    case ForgetVerdict::BadUser:
        return QStringLiteral("用户名不能为空或格式不正确！");
    case ForgetVerdict::BadEmail:
        return QStringLiteral("邮箱地址不正确或为空！");
    case ForgetVerdict::Send:
        break;
    }
    return {};
}

QString regUserLengthTip(const QString &userName) {
    return userName.trimmed().size() < 6 ? QStringLiteral("用户名长度最少为6位") : QString();
}

QString regPasswordTip(const QString &pwd) {
    // Both limits are allowed lengths: 6 and 12 pass, 5 and 13 fail. The count leaves out spaces
    // at the ends.
    const qsizetype n = pwd.trimmed().size();
    return (n < 6 || n > 12) ? QStringLiteral("密码长度必须为6-12位") : QString();
}

QString regConfirmTip(const QString &confirm, const QString &original) {
    // Compared untrimmed and with case, so a trailing space in one entry alone is a mismatch.
    return confirm == original ? QString() : QStringLiteral("两次密码不一致");
}

QString regQQTip(const QString &qq) {
    const qsizetype n = qq.trimmed().size();
    return (n < 5 || n > 11) ? QStringLiteral("QQ号码不正确") : QString();
}

QString regMobileTip(const QString &mobile) {
    return mobile.trimmed().size() == 11 ? QString() : QStringLiteral("手机号码不正确");
}

QString regEmailTip(const QString &email) {
    // The first "@" at the second character or later.
    if (email.indexOf(QLatin1Char('@')) >= 1) return {};
    return QStringLiteral("邮箱格式不正确") + QStringLiteral("\r\n") +
           QStringLiteral("* 邮箱必须输入，它是忘记密码时找回密码的重要方式");
}

// Copies field by field because assigning the whole record would also replace the log-in entries.
// A new account figure needs its own line here, or user keeps its old value.
void takeAccountFigures(tUserInfo &user, const tUserInfo &info) {
    user.VipLevel = info.VipLevel;
    user.VipJiFeng = info.VipJiFeng;
    user.Money = info.Money;
    user.LockMoney = info.LockMoney;
    user.MaxMobNum = info.MaxMobNum;
    user.QQNum = info.QQNum;
    user.Email = info.Email;
    user.MobNum = info.MobNum;
    user.UserType = info.UserType;
    user.UserStatu = info.UserStatu;
    user.fMoney = info.fMoney;
}

} // namespace qv::shell
