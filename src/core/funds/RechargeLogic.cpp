#include "core/funds/RechargeLogic.h"
#include "core/platform/TextUtil.h"

namespace qv::funds {

// Only the length counts, not which characters are in it: 19 are refused, 20 pass.
bool orderNumberAccepted(const QString &typed) {
    return qv::trimBlanks(typed).size() >= MinOrderLength;
}

QString orderRefusedText() {
    return QStringLiteral("订单号不正确，请重新输入！！");
}

bool orderKeyAllowed(QChar c) {
    const char16_t u = c.unicode();
    // Ctrl+A (1) too: without it a new number is typed after the old one instead of over it.
    return (u >= u'0' && u <= u'9') || u == u'.' || u == 1 || u == 3 || u == 8 || u == 22;
}

// The kind goes out as its enum number, so PayQQ becomes "2".
tPayParam payParam(const QString &typed, int payType) {
    tPayParam p;
    p.order = typed;
    p.paytype = QString::number(payType);
    p.t = QStringLiteral("0");
    return p;
}

QString payeeAccount(const tPayInfo &info, int payType) {
    return payType == PayQQ ? info.PayQQ : info.PayAli;
}

QString orderHint(int payType) {
    return payType == PayQQ ? QStringLiteral("请输入交易号，如:1214001101201510280143888312")
                            : QStringLiteral("请输入交易号，如:2015052800040011100430018085423");
}

QString payTip(int payType) {
    if (payType != PayQQ) return QStringLiteral("温馨提示：此处为支付宝充值方式");
    return QStringLiteral("温馨提示：此处为财付通充值方式") + QLatin1String("\r\n") +
           QStringLiteral("   QQ钱包支付，请填写“商家订单”号验证，非“交易单号”");
}

// The amount is inserted as it comes; any formatting is up to the caller.
QString rechargeDoneText(const QString &amount) {
    return QStringLiteral("充值成功！") + QLatin1String("\r\n") + QStringLiteral("充值金额：") + amount +
           QStringLiteral("元");
}

QString accountCopiedText() {
    return QStringLiteral("帐号信息已复制！！");
}

} // namespace qv::funds
