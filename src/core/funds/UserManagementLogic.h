#pragma once
// The user management window's rules: account lines, contact and password checks, and the money moves
// (transfer, withdrawal, conversion of commission) with their limits, requests and texts.
#include "core/service/Records.h"
#include <QString>

namespace qv::funds {

// Private results of the two dialogs when their entries may be sent.
inline constexpr int TransferResult = 4388;
inline constexpr int WithdrawResult = 2342;
// The least commission balance for a withdrawal or a conversion, and the least amount converted.
inline constexpr qint64 MinCommission = 100;

// The figures of the "个人信息" tab.
struct AccountLines {
    QString userType, money, fMoney, vipLevel, vipJifeng, maxNum;
};
AccountLines accountLines(const tUserInfo &u);

// "修改信息" follows the trimmed text of the edited field (of the e-mail when the safe password changes).
bool changeEnabledBy(const QString &text);

// Contact change: the message that stops it (empty when it may be sent), and the request.
QString contactChangeCheck(const QString &safePwd);
tChangeInfo changeInfo(const QString &qq, const QString &email, const QString &phone, const QString &safePwd);
QString contactChangedText(); // "用户信息修改成功！"

// Password change, on the trimmed texts; the fields that take focus when a check fails.
enum class PwdVerdict { Ok, TooShort, SameAsOld, RepeatDiffers };
PwdVerdict checkPasswordChange(const QString &newPwd, const QString &oldPwd, const QString &repeat);
QString pwdVerdictText(PwdVerdict v);
QString pwdChangedText(); // "密码修改成功，请重新登陆！！"
QString safePwdTip();     // the explanation shown while "安全密码" is chosen

// Transfer dialog: the message that keeps it open (empty: it closes with TransferResult), and the request.
QString transferCheck(const QString &toUser, const QString &safePwd);
tPayUserParam transferParam(const QString &toUser, double amount, const QString &safePwd);
QString transferDoneText();                // "转帐成功！"
QString balanceText(const QString &money); // money + "元"

// Withdrawal dialog: likewise, closing with WithdrawResult.
QString withdrawCheck(const QString &alipay, const QString &safePwd);
tGetMoneyInfo withdrawParam(const QString &userName, int amount, const QString &alipay,
                            const QString &safePwd);
QString withdrawDoneText(); // "提交成功！！"

// The commission balance as a decimal figure against the limit: empty when withdrawal (or conversion) may go
// on, else the message that stops it (the limit's, or the conversion error of a figure that is no number).
QString withdrawGate(const QString &fMoney);
QString conversionGate(const QString &fMoney);
bool gateIsConversionError(const QString &fMoney); // the gate's message is the conversion error

// The conversion amount's input box and what follows its answer.
QString conversionCaption(); // "分成转余额"
QString conversionPrompt();  // "请输入要转换的金额（最低为100）："
enum class ConversionInput { Ignore, Below, Send };
ConversionInput checkConversionInput(const QString &text, bool accepted);
QString conversionBelowText();                 // "最低100元才能转出！"
QString conversionAmount(const QString &text); // the amount sent: the text without blanks around it
QString conversionDoneText();                  // "转换成功！！"

// A blank amount (after a successful move the dialogs blank it, so that a repeat is never one key away).
QString transferAmountBlankText(); // "转出金额不能为空！！"
QString withdrawAmountBlankText(); // "提现金额不能为空！！"

} // namespace qv::funds
