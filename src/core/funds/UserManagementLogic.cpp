#include "core/funds/UserManagementLogic.h"
#include "core/funds/MoneyText.h"
#include "core/platform/TextUtil.h"

namespace qv::funds {

// The figures are shown as the texts in the user record, with no conversion or rounding.
AccountLines accountLines(const tUserInfo &u) {
    AccountLines l;
    l.userType = QStringLiteral("帐户类型：") + u.UserType;
    l.money = QStringLiteral("帐户余额：") + u.Money + QStringLiteral(" 元");
    l.fMoney = QStringLiteral("分成余额：") + u.fMoney + QStringLiteral(" 元");
    l.vipLevel = QStringLiteral("会员等级：") + u.VipLevel;
    l.vipJifeng = QStringLiteral("会员积分：") + u.VipJiFeng;
    l.maxNum = QStringLiteral("可用号码：") + u.MaxMobNum;
    return l;
}

bool changeEnabledBy(const QString &text) {
    return !qv::trimBlanks(text).isEmpty();
}

QString contactChangeCheck(const QString &safePwd) {
    return qv::trimBlanks(safePwd).isEmpty() ? QStringLiteral("安全密码不能为空！") : QString();
}

// The entries are copied as typed, blanks included; only the check above looks at trimmed text.
tChangeInfo changeInfo(const QString &qq, const QString &email, const QString &phone,
                       const QString &safePwd) {
    tChangeInfo c;
    c.QQ = qq;
    c.Email = email;
    c.Phone = phone;
    c.safepwd = safePwd;
    return c;
}

QString contactChangedText() {
    return QStringLiteral("用户信息修改成功！");
}

// The order decides which message the user sees when several rules are broken: length, then the
// old password, then the repeat. Length is counted after trimming, so " 12345 " has 5 characters
// and is TooShort.
PwdVerdict checkPasswordChange(const QString &newPwd, const QString &oldPwd, const QString &repeat) {
    const QString n = qv::trimBlanks(newPwd);
    if (n.size() < 6) return PwdVerdict::TooShort;
    if (n == qv::trimBlanks(oldPwd)) return PwdVerdict::SameAsOld;
    if (n != qv::trimBlanks(repeat)) return PwdVerdict::RepeatDiffers;
    return PwdVerdict::Ok;
}

QString pwdVerdictText(PwdVerdict v) {
    // There is no default case, so a compiler can warn when a new verdict is added without a text.
    switch (v) {
    case PwdVerdict::TooShort:
        return QStringLiteral("密码长度不能少于6位！");
    case PwdVerdict::SameAsOld:
        return QStringLiteral("新密码不能和原始密码相同！");
    case PwdVerdict::RepeatDiffers:
        return QStringLiteral("重复密码和新密码不一致！");
    case PwdVerdict::Ok:
        break;
    }
    return {};
}

QString pwdChangedText() {
    return QStringLiteral("密码修改成功，请重新登陆！！");
}

QString safePwdTip() {
    return QStringLiteral("* 没设置过原始安全密码的，只需要输入新安全密码就可以了") + QLatin1Char('\r') +
           QStringLiteral(
               "* 安全密码用于修改用户个人信息，余额转帐，提现等操作，请保存好安全密码，且与登录密码不一致");
}

// The password is tested as typed but the recipient after trimming; when both are empty, the
// password message wins.
QString transferCheck(const QString &toUser, const QString &safePwd) {
    if (safePwd.isEmpty()) return QStringLiteral("安全密码不能为空！！");
    if (qv::trimBlanks(toUser).isEmpty()) return QStringLiteral("收款用户不能为空！！");
    return {};
}

tPayUserParam transferParam(const QString &toUser, double amount, const QString &safePwd) {
    tPayUserParam p;
    p.toUsers = toUser;
    // Rounded to cents without trailing zeros: 50.10 goes out as "50.1".
    p.ToMoney = plainAmountText(amount);
    p.SafePwd = safePwd;
    return p;
}

QString transferDoneText() {
    return QStringLiteral("转帐成功！");
}

QString balanceText(const QString &money) {
    return money + QStringLiteral("元");
}

QString withdrawCheck(const QString &alipay, const QString &safePwd) {
    if (safePwd.isEmpty()) return QStringLiteral("安全密码不能为空！！");
    if (qv::trimBlanks(alipay).isEmpty()) return QStringLiteral("支付宝帐号不能为空！！");
    return {};
}

// The amount is a whole number here, so its text never has a decimal point, unlike a transfer's.
tGetMoneyInfo withdrawParam(const QString &userName, int amount, const QString &alipay,
                            const QString &safePwd) {
    tGetMoneyInfo p;
    p.UserName = userName;
    p.Money = QString::number(amount);
    p.AlipayName = alipay;
    p.safepwd = safePwd;
    return p;
}

QString withdrawDoneText() {
    return QStringLiteral("提交成功！！");
}

namespace {
QString gate(const QString &fMoney, const QString &belowText) {
    bool ok = false;
    const bool below = decimalBelow(fMoney, MinCommission, &ok);
    // Has to come before the result is used: decimalBelow also returns false for an unreadable
    // figure, which would then open the gate. "abc" gives the conversion error, "99.99" gives
    // belowText, and "100" gives empty text.
    if (!ok) return notANumberText(fMoney);
    return below ? belowText : QString();
}
} // namespace

QString withdrawGate(const QString &fMoney) {
    return gate(fMoney, QStringLiteral("当前分成余额小于最低可提现金额：100！！"));
}

QString conversionGate(const QString &fMoney) {
    return gate(fMoney, QStringLiteral("当前分成余额小于最低可转换金额：100！！"));
}

// Uses the same pattern as decimalBelow, so the answer agrees with the message the gate returned.
bool gateIsConversionError(const QString &fMoney) {
    return !isDecimalText(fMoney);
}

QString conversionCaption() {
    return QStringLiteral("分成转余额");
}

QString conversionPrompt() {
    return QStringLiteral("请输入要转换的金额（最低为100）：");
}

// A dismissed box and a text that is no figure are both Ignore, so neither gets a message. "99.99"
// is Below and " 100 " is Send.
ConversionInput checkConversionInput(const QString &text, bool accepted) {
    if (!accepted) return ConversionInput::Ignore;
    bool ok = false;
    const bool below = decimalBelow(text, MinCommission, &ok);
    if (!ok) return ConversionInput::Ignore;
    return below ? ConversionInput::Below : ConversionInput::Send;
}

QString conversionBelowText() {
    return QStringLiteral("最低100元才能转出！");
}

// Trims just as the check does, so the amount sent is the one that was compared. The rest stays as
// typed: " 0150 " becomes "0150".
QString conversionAmount(const QString &text) {
    return qv::trimBlanks(text);
}

QString conversionDoneText() {
    return QStringLiteral("转换成功！！");
}

QString transferAmountBlankText() {
    return QStringLiteral("转出金额不能为空！！");
}

QString withdrawAmountBlankText() {
    return QStringLiteral("提现金额不能为空！！");
}

} // namespace qv::funds
