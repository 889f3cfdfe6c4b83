#pragma once
// The life of one rented number without its window: SMS polling, the 5-minute end, sending one SMS and
// following its delivery state. The number task frame shows this state and forwards its clicks here.
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class TaskTimer;
class TGetHttp;

class TMobTask : public QObject {
    Q_OBJECT
  public:
    static constexpr qint64 TaskLifeMs = 300000; // a task ends at the first tick this long after creation
    static constexpr int RetryMs = 10000;        // period while a request has not been answered

    explicit TMobTask(QObject *parent = nullptr);
    ~TMobTask() override;

    // The look in the SMS records after failed polls is still owed (see m_needRecords).
    bool recordsOwed() const { return m_needRecords || m_endLookDue; }

    // Set by the page right after creation.
    QString sPid;
    QString number;
    bool block = false;

    // A task for a number rented earlier (the command-line program's wait): its SMS records are asked for
    // from `rented` (UTC) on, and once at once, before the first poll, so that an SMS charged to an earlier
    // wait that gave up is found.
    void followRentedSince(const QDateTime &rented);

    // Moves the first SMS poll extraMs later than one polling period after creation; nothing once polling
    // has begun or when it is off.
    void delayFirstPoll(int extraMs);

    // A number rented earlier (taken up again after a restart): the task's life counts from rentedUtc, and
    // the SMS records are asked at once for what was handed out meanwhile. A task past its life ends at once.
    void resumeFrom(const QDateTime &rentedUtc);

    // Project type: 0 receive, 1 send (no SMS polling at all), 2 both.
    void HideSend(quint8 itype);
    quint8 protype() const { return m_protype; }

    // The frame's tag: 1 once the page is removing the frame. Stop() sets it and silences everything.
    int Tag = 0;
    void Stop();

    // Starts a background request; false when one is already in flight.
    bool PostCmd(const QString &cmd, const QString &body);
    // The inactivity limit of every task's requests from now on; 0 keeps the poster's own. Tests shorten it.
    static void setRequestTimeoutMs(int ms);
    // The whole-exchange deadline of every task's requests from now on; 0 keeps the call's own. Tests.
    static void setRequestDeadlineMs(int ms);
    bool busy() const;

    // Steps and handlers.
    void AskMsg();       // one SMS poll now (also a click on the poll label)
    void trmgetTimer();  // SMS polling tick
    void tmrsendTimer(); // delivery-state tick
    void btnsendClick(const QString &recvMob, const QString &msg); // the send button
    void AskSendStat();

    // What the frame shows.
    QString pollText() const { return m_pollText; }
    bool pollEnabled() const { return m_pollEnabled; }
    QString memoText() const { return m_memo; }
    QString sendText() const { return m_sendText; }
    bool sendEnabled() const { return m_sendEnabled; }
    bool ended() const { return m_ended; }
    // The last SMS poll failed (no reply, or none that reads); polling goes on at RetryMs.
    bool pollFailed() const { return m_pollFailed; }
    // The memo line at which the newest SMS starts (0 before any).
    int lastSmsLine() const { return m_lastSmsLine; }
    // The SMS texts shown so far, in order.
    QStringList smsTexts() const { return m_smsTexts; }

    // Counters (kept in component tags by the original design).
    int pollCount() const { return m_pollCount; }         // SMS polls made so far
    int statCount() const { return m_statCount; }         // state polls since the last send click
    bool smsSent() const { return m_sendTag == 1; }       // an SMS was sent (or is waiting to go)
    bool firstSmsShown() const { return m_memoTag == 1; } // the first SMS text is in the memo
    bool sendWaiting() const { return !m_pendingSend.isEmpty(); }

    TaskTimer *trmget = nullptr;  // SMS polling
    TaskTimer *tmrsend = nullptr; // delivery-state polling

  signals:
    void pollChanged();
    void memoChanged();
    void codeFound(const QString &code);
    void sendChanged();
    // An SMS was shown (the service charges it): the account figures have changed.
    void smsArrived();
    // The answer to the send request and to each delivery-state poll: the inner "code", or readable false
    // when no answer (or none that reads) came. For callers without a window, which cannot watch the notices.
    void sendReplied(bool readable, int code);
    void statReplied(bool readable, int code);
    // A reply said the session is gone (the service's "0" marker): polling goes on as after a failure.
    void sessionLost();

  private:
    void RequestDone(TGetHttp *http);
    void DoMsgReply(const QString &reply);
    void DoSendReply(const QString &reply, bool written);
    void DoStatReply(const QString &reply);
    void DoRecordReply(const QString &reply);
    void showSms(const QString &text);
    void askRecords();
    void setPoll(const QString &text, bool enabled);
    void setSend(const QString &text, bool enabled);
    void appendMemoLine(const QString &line);
    static int codeTimeMs();

    TGetHttp *m_objhttp = nullptr; // kept for every request of the task, made at the first
    qint64 iStartTick = 0;
    quint8 m_protype = 2;
    int m_pollCount = 0;
    int m_statCount = 0;
    int m_sendTag = 0;
    int m_memoTag = 0;
    bool m_ended = false;
    bool m_pollFailed = false;
    // A poll failed: its SMS may have been handed out and charged all the same, even after the client gave
    // up on it. The records are looked at after each poll until a look started after the failed poll's own
    // deadline has been answered, and once more at the task's end.
    bool m_needRecords = false;
    bool m_anyPollFailed = false;
    bool m_endLookDue = false;     // the task has ended after a failed poll: one more look
    qint64 m_pollStartTick = 0;    // the poll in flight was sent then
    qint64 m_recordsUntil = 0;     // a look started at or after this tick settles the failed polls
    qint64 m_recordsStartTick = 0; // the records look in flight was sent then
    static int requestLimitMs();
    QDateTime m_startTime; // creation, in the service's clock time (UTC)
    int m_lastSmsLine = 0;
    QStringList m_smsTexts;
    QString m_pendingSend; // a send body refused while a poll was in flight; goes out when that poll ends
    QString m_msgBody;     // the poll's body, made again only when the project or number changes
    QString m_msgBodyPid, m_msgBodyNumber;
    QString m_pollText;
    bool m_pollEnabled = true;
    QString m_memo;
    QString m_sendText;
    bool m_sendEnabled = true;
};
