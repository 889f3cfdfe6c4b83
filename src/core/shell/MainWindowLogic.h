#pragma once
// Window-free rules of the application shell: the program name and title, the user panel texts, the limits
// read from the account figures, and the small text rules of the login, recovery and registration windows.
#include <QString>

struct tUserInfo;

namespace qv::shell {

// The program name: the executable's file name up to its last "." (the whole name without a "."), or
// "Quorvane" when that leaves nothing.
QString exeAppName(const QString &exeFileName);
// The main window title for a program name: "<name> V1.0".
QString mainTitle(const QString &appName);
// The application title of the running program (the caption of plain message boxes): mainTitle of the
// program name in qv::app(), "Quorvane" while it has none.
QString applicationTitle();

// The lines of the user panel.
QString userLine(const QString &userName);
QString moneyLine(const QString &money);
QString lockMoneyLine(const QString &lockMoney);
QString pointsLine(const QString &points);
QString maxNumLine(const QString &maxMobNum);
QString vipLine(const QString &vipLevel);
// Colours as 0xRRGGBB. The balance is red below 2 (not an integer, "12.50" included, counts as 0), else
// green.
unsigned moneyColour(const QString &money);
constexpr unsigned Red = 0xFF0000, Green = 0x008000, Blue = 0x0000FF;

// Copies the account figures of a user information reply into the program-wide user record; the user name,
// password and log-in options stay as they are.
void takeAccountFigures(tUserInfo &user, const tUserInfo &info);

// The number spinner's maximum on the code page: MaxMobNum as a whole number (qv::IntText::Trimmed), but at
// most 10. ok is false when the text is not an integer (the caller reports the conversion error).
int codePageMaxNumbers(const QString &maxMobNum, bool *ok);
// The conversion error shown when MaxMobNum is not an integer.
QString notAnIntegerText(const QString &text);

// "http://mail." + the part of an e-mail address after its first "@" (the whole address without one).
QString mailBoxUrl(const QString &email);
// The body of the password recovery request: {"UName":"…","EMail":"…"}.
QString sendEmailBody(const QString &userName, const QString &email);

// Password recovery dialog: the message for the entries, empty when they may be sent.
enum class ForgetVerdict { Send, BadUser, BadEmail };
ForgetVerdict checkForgetInput(const QString &userName, const QString &email);
QString forgetVerdictText(ForgetVerdict v);

// Registration window: the on-leave checks that need no service. Each returns the tip text of a failure, or
// an empty text when the entry passes.
QString regUserLengthTip(const QString &userName); // the service check follows when this passes
QString regPasswordTip(const QString &pwd);        // password and safe password
QString regConfirmTip(const QString &confirm, const QString &original);
QString regQQTip(const QString &qq);
QString regMobileTip(const QString &mobile);
QString regEmailTip(const QString &email);

} // namespace qv::shell
