#pragma once
// The recharge window's rules: payment kinds, the order number check and key filter, the request and the
// texts.
#include "core/service/Records.h"
#include <QChar>
#include <QString>

namespace qv::funds {

// payType of the recharge window: 0 until a kind is chosen.
enum PayKind { PayNone = 0, PayAli = 1, PayQQ = 2 };

// Shortest order number accepted, counted without blanks and control characters around it.
inline constexpr int MinOrderLength = 20;
bool orderNumberAccepted(const QString &typed);
QString orderRefusedText(); // "订单号不正确，请重新输入！！"

// Characters that may be typed into the order number: digits, ".", Ctrl+C (3), Backspace (8), Ctrl+V (22).
bool orderKeyAllowed(QChar c);

// The recharge request: the order as typed (untrimmed), the kind in decimal, t "0".
tPayParam payParam(const QString &typed, int payType);

// The payee account, the order number hint and the tip of a kind (Alipay for anything but PayQQ).
QString payeeAccount(const tPayInfo &info, int payType);
QString orderHint(int payType);
QString payTip(int payType);

QString rechargeDoneText(const QString &amount); // "充值成功！" CR LF "充值金额：" amount "元"
QString accountCopiedText();                     // "帐号信息已复制！！"

} // namespace qv::funds
