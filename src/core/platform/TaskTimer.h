#pragma once
// TaskTimer: a repeating timer for objects that come by the hundred, such as the number tasks.
#include <QObject>
#include <map>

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
    using Queue = std::multimap<qint64, TaskTimer *>;
    qint64 periodNs() const;
    int m_interval = 0;
    bool m_active = false;
    Queue::iterator m_slot;   // while active
    Queue::node_type m_spare; // while stopped
};
