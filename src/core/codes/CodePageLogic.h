#pragma once
// Window-free rules of the code page and the number task frames: the small text rules of the page. Everything
// here is pure and runs without a window.
#include "core/service/PollReplies.h"
#include "core/service/Records.h"
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace qv::codepage {

// Reply members are read with codejson::intReading / codejson::textReading and body values escaped with
// codejson::escape (core/service/Records.h), exactly as the service client does.

// The poll replies are read in core/service (PollReplies), the frame's bodies are records (Records); the
// names stay reachable here for the page's code.
using qv::service::getMsgBody;
using qv::service::InnerReply;
using qv::service::percentDecode;
using qv::service::readInnerReply;
using qv::service::readInnerReplyGeneral;
using qv::service::readInnerReplyLean;
using qv::service::readMsgReply;
using qv::service::sendSmsBody;
using qv::service::sendStatBody;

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
