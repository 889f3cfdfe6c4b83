#pragma once
// Window-free rules of the code page and the number task frames: reply reading, body building, the small
// text rules of the page. Everything here is pure and runs without a window.
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace qv::codepage {

// Reply members are read with codejson::intReading / codejson::textReading and body values escaped with
// codejson::escape (core/service/Records.h), exactly as the service client does.

// Decodes an SMS poll reply before it is parsed: "%XX" gives a byte, "%uXXXX" a UTF-16 unit written as UTF-8,
// an escape with non-hexadecimal digits gives nothing; the bytes are read as UTF-8. Characters outside ASCII
// that arrive unescaped are kept as they are, and a "%u" surrogate pair gives its one character.
QString percentDecode(const QString &reply);

// The inner object of a reply: {"d": "<JSON object text>"}.
struct InnerReply {
    bool readable = false; // false: empty reply, or not the JSON expected
    int code = 0;          // integer reading of "code" (missing: 0)
    QString data;          // text reading of "data"
};
InnerReply readInnerReply(const QString &reply);
// An SMS poll reply: percent-decoded first, then read as above.
InnerReply readMsgReply(const QString &reply);
// The two readings readInnerReply chooses from, open for the checks that compare them. The lean one knows
// only the usual shape ({"d":"{\"code\":<int>,\"data\":\"<text>\"}"}, other members plain values) and answers
// false for anything else; the general one parses with QJsonDocument. Where the lean one answers, both agree.
bool readInnerReplyLean(QStringView reply, InnerReply *out);
InnerReply readInnerReplyGeneral(const QString &reply);

// Bodies of the frame's own requests.
QString sendSmsBody(const QString &pid, const QString &mob, const QString &recvMob, const QString &msg);
QString sendStatBody(const QString &pid, const QString &mob);
QString getMsgBody(const QString &pid, const QString &mob); // tGetMsgParam with o "1"

// The notice for a "SendSms" reply code, and whether the delivery-state polling goes on after it.
QString sendReplyNotice(int code);
inline bool sendReplyKeepsPolling(int code) {
    return code == 0;
}

// The numbers of a successful rent reply ("a;b;c"), split as qv::splitDelimited does, in order. Empty items
// are dropped; a text that does not split into several items is one number as a whole.
QStringList splitRentedNumbers(const QString &retMob);

// The receiving numbers of a project ("a,b"): one item per comma-separated part, none for an empty text.
QStringList recvMobItems(const QString &recvMob);

// The count edit's value after leaving it: not an integer or 0 or below → 1, above maximum → maximum.
QString clampCountText(const QString &text, int maximum);

// The project details shown beside the tasks.
QString projectInfoText(const QString &pid, const QString &pname, const QString &cost, const QString &info);

// Frame poll label texts.
QString pollCountText(int count);  // "第%d次获取中"
QString pollFailedText(int count); // "第%d次获取失败"

// Whether the account locks more money than the tasks on screen explain: each task whose number has not
// received an SMS yet locks its project's price. Money texts that do not read as numbers count as 0.
bool lockedBeyondTasks(const QString &lockMoney, const QStringList &waitingTaskPrices);

} // namespace qv::codepage
