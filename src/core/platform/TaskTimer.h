#pragma once
// TaskTimer: a repeating timer for objects that come by the hundred, such as the number tasks.
#include <QObject>

// Behaves as a repeating QTimer: it fires no earlier than its interval after start(), then every interval,
// until stopped; used on the thread that made it. An interval of half a second or more may fire up to 25 ms
// late, together with the other timers due by then. All TaskTimers of a thread share one Qt timer, set for
// the earliest of them: Qt keeps a thread's timers in one list that every stop searches from the front, and
// with a thousand polling numbers those searches cost more than the rest of a poll.
class TaskTimer : public QObject {
    Q_OBJECT
  public:
    explicit TaskTimer(QObject *parent = nullptr);
    ~TaskTimer() override;

    // A running timer starts over with the new interval, as a QTimer does.
    void setInterval(int ms);
    int interval() const { return m_interval; }
    bool isActive() const { return m_active; }
    void start(int ms); // sets the interval
    void start();       // (again) from now
    void stop();
    int remainingTime() const; // -1 when not running

  signals:
    void timeout();

  private:
    friend class TaskTimerAgenda;
    qint64 periodNs() const;
    int m_interval = 0;
    bool m_active = false;
    // While active: when it is due, and its neighbours among the running timers of its interval.
    qint64 m_due = 0;
    TaskTimer *m_prev = nullptr;
    TaskTimer *m_next = nullptr;
    int m_lane = -1; // the agenda's lane of its interval, once it has run
};
