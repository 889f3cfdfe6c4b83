#include "core/codes/NumberTask.h"

#include "core/codes/CodePageLogic.h"
#include "core/codes/ExtractionSettings.h"
#include "core/platform/Clock.h"
#include "core/platform/Prompts.h"
#include "core/platform/TaskTimer.h"
#include "core/platform/TextUtil.h"
#include "core/service/CallPolicy.h"
#include "core/service/PollReplies.h"
#include "core/service/Poster.h"
#include "core/service/Records.h"
#include "core/shell/AppGlobals.h"

#include <QJsonObject>

using namespace qv::codepage;
using namespace qv::service;

namespace {
const QString kGetMsg = QStringLiteral("GetMsg");
const QString kSendSms = QStringLiteral("SendSms");
const QString kSendStat = QStringLiteral("GetSendSmsStat");
const QString kRecords = QStringLiteral("GetMsgRecord");
constexpr int kRecordSlackSecs = 60; // the records are asked for from a little before the task's start
const QString kEndRule = QStringLiteral("--------------------------");
constexpr int kSendNoticeTime = 1500;
int g_requestTimeoutMs = 0;
int g_requestDeadlineMs = 0;

// The service's answer to a call without a session: "d" is the text "0".
bool isSessionMarker(const QString &reply) {
    if (reply.size() > 64) return false;
    const QJsonValue outer = codejson::parse(reply);
    return outer.isObject() && outer.toObject().value(QLatin1String("d")) == QJsonValue(QStringLiteral("0"));
}
} // namespace

void TMobTask::setRequestDeadlineMs(int ms) {
    g_requestDeadlineMs = qMax(0, ms);
}

void TMobTask::setRequestTimeoutMs(int ms) {
    g_requestTimeoutMs = qMax(0, ms);
}

int TMobTask::requestLimitMs() {
    // The whole life a poll may have at the client; the service may still hand out its SMS until then.
    const int deadline = qv::net::callPolicy(kGetMsg).totalTimeoutMs;
    return g_requestDeadlineMs > 0 ? qMin(g_requestDeadlineMs, deadline) : deadline;
}

int TMobTask::codeTimeMs() {
    // The settings may change while a task lives; every arming reads them anew.
    const TSysInfo *si = qv::app().sysInfo;
    const int secs = si ? si->GetCodeTime() : TSysInfo::DefaultCodeTime;
    return qMax(1, secs) * 1000;
}

TMobTask::TMobTask(QObject *parent) : QObject(parent) {
    iStartTick = qv::clock().tickCount();
    m_startTime = qv::clock().now().toUTC();
    trmget = new TaskTimer(this);
    trmget->setObjectName(QStringLiteral("trmget"));
    tmrsend = new TaskTimer(this);
    tmrsend->setObjectName(QStringLiteral("tmrsend"));
    connect(trmget, &TaskTimer::timeout, this, &TMobTask::trmgetTimer);
    connect(tmrsend, &TaskTimer::timeout, this, &TMobTask::tmrsendTimer);
    m_pollText = QStringLiteral("获取验证码");
    m_sendText = QStringLiteral("发送短信");
    tmrsend->setInterval(codeTimeMs());
    trmget->setInterval(codeTimeMs());
    trmget->start();
}

TMobTask::~TMobTask() {
    // A request in flight goes on and its poster frees itself; its end must not reach this object any more.
    if (m_objhttp) m_objhttp->release();
}

bool TMobTask::busy() const {
    return m_objhttp && m_objhttp->running();
}

void TMobTask::followRentedSince(const QDateTime &rented) {
    if (rented.isValid()) m_startTime = rented.toUTC();
    if (!busy() && Tag != 1) askRecords();
}

void TMobTask::delayFirstPoll(int extraMs) {
    if (extraMs <= 0 || m_pollCount > 0 || !trmget->isActive()) return;
    trmget->start(codeTimeMs() + extraMs);
}

void TMobTask::resumeFrom(const QDateTime &rentedUtc) {
    if (!rentedUtc.isValid()) return;
    const qint64 age = qMax<qint64>(0, rentedUtc.msecsTo(qv::clock().now().toUTC()));
    m_startTime = rentedUtc.toUTC();
    iStartTick = qv::clock().tickCount() - age;
    // What was handed out (and charged) while nobody polled is in the records.
    m_needRecords = true;
    if (age >= TaskLifeMs && trmget->isActive()) trmgetTimer();
    askRecords();
}

void TMobTask::HideSend(quint8 itype) {
    m_protype = itype;
    if (itype == 1) trmget->stop();
}

void TMobTask::Stop() {
    Tag = 1;
    trmget->stop();
    tmrsend->stop();
    m_pendingSend.clear();
    if (m_objhttp) {
        m_objhttp->release();
        m_objhttp = nullptr;
    }
}

bool TMobTask::PostCmd(const QString &cmd, const QString &body) {
    if (busy() || Tag == 1) return false;
    TPostInfo info;
    info.mHost = qv::app().rootUrl;
    info.cookies = qv::app().sessionCookie;
    if (!m_objhttp) m_objhttp = TGetHttp::kept(this, [this](TGetHttp *h) { RequestDone(h); });
    m_objhttp->setTotalTimeoutMs(g_requestDeadlineMs);
    return m_objhttp->post(cmd, body, info, g_requestTimeoutMs);
}

void TMobTask::RequestDone(TGetHttp *http) {
    // Runs on the UI thread only, one reply at a time; the poster is idle again from here on.
    const QString cmd = http->APICMD;
    const QString reply = http->sRtn;
    // Only about the session of now: a poll sent before a renewal says nothing about the new one.
    if (isSessionMarker(reply) && http->myInfo.cookies == qv::app().sessionCookie) emit sessionLost();
    if (cmd == kGetMsg)
        DoMsgReply(reply);
    else if (cmd == kSendSms)
        DoSendReply(reply, http->requestWritten());
    else if (cmd == kSendStat)
        DoStatReply(reply);
    else if (cmd == kRecords)
        DoRecordReply(reply);

    // After a poll, an SMS that a failed poll may have lost is looked for in the SMS records; and once more
    // when the task has ended, whatever it was doing then.
    if ((cmd == kGetMsg && m_needRecords) || m_endLookDue) {
        if (!busy() && Tag != 1) {
            m_endLookDue = false;
            askRecords();
        }
    }

    // A send click that met a poll in flight goes out now, in place of being dropped.
    if (!m_pendingSend.isEmpty() && !busy() && Tag != 1) {
        const QString body = m_pendingSend;
        m_pendingSend.clear();
        if (PostCmd(kSendSms, body)) {
            tmrsend->setInterval(codeTimeMs());
            tmrsend->start();
        }
    }
}

void TMobTask::setPoll(const QString &text, bool enabled) {
    if (text == m_pollText && enabled == m_pollEnabled) return;
    m_pollText = text;
    m_pollEnabled = enabled;
    emit pollChanged();
}

void TMobTask::setSend(const QString &text, bool enabled) {
    if (text == m_sendText && enabled == m_sendEnabled) return;
    m_sendText = text;
    m_sendEnabled = enabled;
    emit sendChanged();
}

void TMobTask::appendMemoLine(const QString &line) {
    m_memo = m_memo.isEmpty() ? line : m_memo + QLatin1Char('\n') + line;
    emit memoChanged();
}

void TMobTask::trmgetTimer() {
    trmget->stop();
    if (m_ended) return;
    if (qv::clock().tickCount() - iStartTick >= TaskLifeMs) {
        m_ended = true;
        setPoll(QStringLiteral("任务已结束"), false);
        appendMemoLine(kEndRule);
        appendMemoLine(QStringLiteral("任务已结束"));
        appendMemoLine(kEndRule);
        // An SMS charged for a poll that failed during the task is on screen by its end at the latest.
        if (m_anyPollFailed && Tag != 1) {
            if (busy())
                m_endLookDue = true;
            else
                askRecords();
        }
        return;
    }
    AskMsg();
    trmget->setInterval(RetryMs);
    trmget->start();
}

void TMobTask::AskMsg() {
    ++m_pollCount;
    // After a failure the label keeps saying so until a poll gets through.
    if (!m_pollFailed) setPoll(pollCountText(m_pollCount), true);
    if (m_msgBody.isEmpty() || m_msgBodyPid != sPid || m_msgBodyNumber != number) {
        m_msgBodyPid = sPid;
        m_msgBodyNumber = number;
        m_msgBody = getMsgBody(sPid, number);
    }
    if (PostCmd(kGetMsg, m_msgBody)) m_pollStartTick = qv::clock().tickCount();
}

void TMobTask::DoMsgReply(const QString &reply) {
    trmget->stop();
    trmget->setInterval(codeTimeMs());
    const InnerReply r = readMsgReply(reply);
    if (!r.readable) {
        // One failed poll does not end the task: the next one comes at the retry period. The SMS of this
        // poll may have been handed out and charged; the records tell (RequestDone).
        m_pollFailed = true;
        m_needRecords = true;
        m_anyPollFailed = true;
        // The service may answer (and charge) until the poll's own deadline, later than the client saw.
        m_recordsUntil = qMax(m_recordsUntil, m_pollStartTick + requestLimitMs());
        if (!m_ended) setPoll(pollFailedText(m_pollCount), true);
        if (Tag != 1 && !m_ended) trmget->start(RetryMs);
        return;
    }
    if (m_pollFailed) {
        m_pollFailed = false;
        if (!m_ended) setPoll(pollCountText(m_pollCount), true);
    }
    if (r.code != 0) {
        if (Tag != 1 && !m_ended) trmget->start();
        return;
    }
    showSms(r.data);
    if (block && Tag != 1 && !m_ended) trmget->start();
}

void TMobTask::showSms(const QString &text) {
    // After the task's end an SMS is still shown, but the end state stays.
    if (!block && !m_ended) {
        setPoll(QStringLiteral("已获取"), false);
        trmget->stop();
    }
    m_smsTexts << text;
    if (m_memoTag == 0) {
        m_memoTag = 1;
        m_lastSmsLine = 0;
        m_memo = text;
        emit memoChanged();
    } else {
        m_lastSmsLine = int(m_memo.count(QLatin1Char('\n'))) + 1;
        appendMemoLine(text);
    }
    const TSysInfo *si = qv::app().sysInfo;
    if (si && si->AutoGetCode) {
        const QString code = si->GetCodeBySms(text);
        if (!code.isEmpty()) emit codeFound(code);
    }
    emit smsArrived();
}

void TMobTask::askRecords() {
    TGetAdjParam p;
    p.Pno = QStringLiteral("1");
    p.size = QStringLiteral("30");
    p.Time = qv::wireDateTimeText(m_startTime.addSecs(-kRecordSlackSecs));
    p.keywords = number;
    if (PostCmd(kRecords, p.toJson())) m_recordsStartTick = qv::clock().tickCount();
}

void TMobTask::DoRecordReply(const QString &reply) {
    const QJsonValue outer = codejson::parse(reply);
    if (!outer.isObject()) return; // asked again after the next poll
    const QJsonValue inner =
        codejson::parse(codejson::textReading(outer.toObject().value(QLatin1String("d"))));
    if (!inner.isObject()) return;
    // Settled only by a look that began once no failed poll could still be answered.
    if (m_recordsStartTick >= m_recordsUntil) m_needRecords = false;
    TMoneyList list;
    fillMoneyList(inner, list);
    // Newest first in the reply; shown in the order they came. Texts already shown are not shown twice.
    QStringList seen = m_smsTexts;
    for (qsizetype k = list.size() - 1; k >= 0; --k) {
        const TMoneyRecord &rec = list.at(k);
        if (rec.Mob != number || rec.SMS.isEmpty()) continue;
        if (const qsizetype i = seen.indexOf(rec.SMS); i >= 0) {
            seen.removeAt(i);
            continue;
        }
        if (!block && m_memoTag == 1) break; // one SMS per task without "block"
        showSms(rec.SMS);
    }
}

void TMobTask::btnsendClick(const QString &recvMob, const QString &msg) {
    m_statCount = 0;
    if (m_sendTag == 1) {
        tmrsend->stop();
        tmrsend->start();
        AskSendStat();
        return;
    }
    if (msg.isEmpty()) {
        qv::prompts().showInfo(QStringLiteral("还没输入短信内容！"), true, kSendNoticeTime);
        return;
    }
    m_sendTag = 1;
    setSend(QStringLiteral("发送中..."), true);
    const QString body = sendSmsBody(sPid, number, recvMob, msg);
    if (PostCmd(kSendSms, body)) {
        tmrsend->start();
    } else {
        // An SMS poll is in flight: the send waits for it (see RequestDone).
        m_pendingSend = body;
    }
}

void TMobTask::tmrsendTimer() {
    tmrsend->stop();
    AskSendStat();
    tmrsend->setInterval(RetryMs);
    tmrsend->start();
}

void TMobTask::AskSendStat() {
    ++m_statCount;
    setSend(QStringLiteral("发送中(%1)...").arg(m_statCount), m_sendEnabled);
    PostCmd(kSendStat, sendStatBody(sPid, number));
}

void TMobTask::DoSendReply(const QString &reply, bool written) {
    const InnerReply r = readInnerReply(reply);
    if (!r.readable && !written) {
        // It never reached the service (no connection): nothing was sent, the user may send it again.
        tmrsend->stop();
        m_sendTag = 0;
        m_statCount = 0;
        setSend(QStringLiteral("发送短信"), true);
        qv::prompts().showInfo(QStringLiteral("短信提交失败，请稍后重新发送！"), true, kSendNoticeTime);
        emit sendReplied(false, 0);
        return;
    }
    if (!r.readable) {
        // The service may have sent and charged the SMS: its delivery state tells, and a click asks it again
        // rather than sending a second SMS.
        qv::prompts().showInfo(qv::net::unknownOutcomeText(qv::net::CallEffect::Send), true, kSendNoticeTime);
        emit sendReplied(false, 0);
        tmrsend->stop();
        tmrsend->setInterval(codeTimeMs());
        tmrsend->start();
        if (Tag != 1) AskSendStat();
        return;
    }
    qv::prompts().showInfo(sendReplyNotice(r.code), true, kSendNoticeTime);
    if (sendReplyKeepsPolling(r.code)) {
        if (!tmrsend->isActive()) tmrsend->start();
    } else {
        tmrsend->stop();
    }
    emit sendReplied(true, r.code);
}

void TMobTask::DoStatReply(const QString &reply) {
    tmrsend->setInterval(codeTimeMs());
    const InnerReply r = readInnerReply(reply);
    if (!r.readable) {
        // The state is unknown; the button asks again when clicked.
        tmrsend->stop();
        setSend(m_sendText, true);
        qv::prompts().showInfo(QStringLiteral("查询发送状态失败，请点击按钮重试！"), true, kSendNoticeTime);
        emit statReplied(false, 0);
        return;
    }
    switch (r.code) {
    case 0:
        tmrsend->start();
        break;
    case 1:
        tmrsend->stop();
        setSend(QStringLiteral("发送成功"), false);
        break;
    case 2:
        tmrsend->stop();
        setSend(QStringLiteral("发送失败！"), true);
        break;
    default:
        break;
    }
    emit statReplied(true, r.code);
}
