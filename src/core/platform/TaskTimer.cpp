#include "core/platform/TaskTimer.h"

#include <QTimerEvent>
#include <chrono>
#include <vector>

namespace {

qint64 nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

constexpr qint64 kNsPerMs = 1000000;

// Timers of half a second and more fire on 25 ms boundaries, with all others due by then: a hundred polls
// spread over their period would otherwise wake the event loop once each. Within 5 % of such an interval,
// as Qt's coarse timers keep, but never early.
constexpr int kCoalesceFromMs = 500;
constexpr qint64 kStepNs = 25 * kNsPerMs;

} // namespace

// The running TaskTimers of one thread by due time, and the one Qt timer set for the earliest. It lives while
// the thread has TaskTimers.
//
// Timers of one interval are kept in a lane of their own, a list in due order: each is started (or repeated)
// one interval from now, so it goes to the lane's end, and a stop unlinks it. No search and no tree for the
// two or three restarts of every poll; there are only ever a few intervals.
class TaskTimerAgenda : public QObject {
  public:
    // The thread's agenda, made with its first TaskTimer: it is there as long as any TaskTimer is.
    static TaskTimerAgenda &get() { return *t_agenda; }
    static void adopt() {
        if (!t_agenda) t_agenda = new TaskTimerAgenda;
        ++t_agenda->m_timers;
    }
    static void release() {
        // Inside its own tick (a handler deleted the last timer) it goes once the tick is over.
        if (--t_agenda->m_timers == 0 && t_agenda->m_ticking == 0) dispose();
    }

    void schedule(TaskTimer *t, qint64 due) {
        requeue(t, due);
        arm();
    }
    void cancel(TaskTimer *t) {
        if (!t->m_active) return;
        unlink(t);
        // The Qt timer stays set: moving it costs more than its one early tick, which finds nothing due.
    }

  protected:
    void timerEvent(QTimerEvent *event) override {
        if (event->timerId() != m_timerId) return QObject::timerEvent(event);
        killTimer(m_timerId);
        m_timerId = 0;
        ++m_ticking;
        const qint64 now = nowNs();
        while (TaskTimer *t = earliest()) {
            if (t->m_due > now) break;
            // Repeating, as a QTimer: the next round is counted from now, so a late tick does not bunch up.
            requeue(t, now + t->periodNs());
            // Set before the handler runs: a handler that opens a dialog of its own keeps the others ticking.
            arm();
            emit t->timeout(); // may stop, restart or delete any timer, this one included
        }
        --m_ticking;
        if (m_timers == 0 && m_ticking == 0)
            dispose();
        else
            arm();
    }

  private:
    struct Lane {
        qint64 periodNs = 0;
        TaskTimer *head = nullptr; // the earliest
        TaskTimer *tail = nullptr;
    };

    TaskTimerAgenda() = default;
    ~TaskTimerAgenda() override {
        if (m_timerId) killTimer(m_timerId);
    }

    void requeue(TaskTimer *t, qint64 due) {
        if (t->m_active) unlink(t);
        const qint64 period = t->periodNs();
        if (t->m_lane < 0 || m_lanes[size_t(t->m_lane)].periodNs != period) t->m_lane = laneFor(period);
        Lane &lane = m_lanes[size_t(t->m_lane)];
        t->m_due = due;
        // From the end: only a timer restarted within the tick that repeats others can be due before them.
        TaskTimer *after = lane.tail;
        while (after && after->m_due > due)
            after = after->m_prev;
        t->m_prev = after;
        t->m_next = after ? after->m_next : lane.head;
        (t->m_next ? t->m_next->m_prev : lane.tail) = t;
        (after ? after->m_next : lane.head) = t;
        t->m_active = true;
    }

    void unlink(TaskTimer *t) {
        Lane &lane = m_lanes[size_t(t->m_lane)];
        (t->m_prev ? t->m_prev->m_next : lane.head) = t->m_next;
        (t->m_next ? t->m_next->m_prev : lane.tail) = t->m_prev;
        t->m_prev = t->m_next = nullptr;
        t->m_active = false;
    }

    int laneFor(qint64 period) {
        for (size_t i = 0; i < m_lanes.size(); ++i)
            if (m_lanes[i].periodNs == period) return int(i);
        // A lane left empty by an interval no longer used takes the new one.
        for (size_t i = 0; i < m_lanes.size(); ++i) {
            if (m_lanes[i].head) continue;
            m_lanes[i].periodNs = period;
            return int(i);
        }
        m_lanes.push_back(Lane{period, nullptr, nullptr});
        return int(m_lanes.size() - 1);
    }

    TaskTimer *earliest() const {
        TaskTimer *first = nullptr;
        for (const Lane &lane : m_lanes)
            if (lane.head && (!first || lane.head->m_due < first->m_due)) first = lane.head;
        return first;
    }

    static void dispose() {
        delete t_agenda;
        t_agenda = nullptr;
    }

    void arm() {
        // The earliest wake-up any lane asks for: a short interval is not held back by a long one's step.
        qint64 due = 0;
        bool any = false;
        for (const Lane &lane : m_lanes) {
            const TaskTimer *t = lane.head;
            if (!t) continue;
            const qint64 wake =
                t->m_interval >= kCoalesceFromMs ? (t->m_due + kStepNs - 1) / kStepNs * kStepNs : t->m_due;
            if (!any || wake < due) due = wake;
            any = true;
        }
        if (!any) {
            if (m_timerId) killTimer(m_timerId);
            m_timerId = 0;
            return;
        }
        if (m_timerId && m_armedFor <= due) return;
        if (m_timerId) killTimer(m_timerId);
        const qint64 wait = std::max<qint64>(0, due - nowNs());
        m_timerId = startTimer(int((wait + kNsPerMs - 1) / kNsPerMs), Qt::PreciseTimer);
        m_armedFor = due;
    }

    static thread_local TaskTimerAgenda *t_agenda;
    std::vector<Lane> m_lanes;
    int m_timers = 0;  // TaskTimers of the thread
    int m_ticking = 0; // depth of timerEvent: a handler may run an event loop of its own
    int m_timerId = 0;
    qint64 m_armedFor = 0;
};

thread_local TaskTimerAgenda *TaskTimerAgenda::t_agenda = nullptr;

TaskTimer::TaskTimer(QObject *parent) : QObject(parent) {
    TaskTimerAgenda::adopt();
}

TaskTimer::~TaskTimer() {
    stop();
    TaskTimerAgenda::release();
}

qint64 TaskTimer::periodNs() const {
    return qint64(qMax(1, m_interval)) * kNsPerMs; // a zero interval would tick again within the same tick
}

void TaskTimer::setInterval(int ms) {
    m_interval = ms;
    if (m_active) start();
}

void TaskTimer::start(int ms) {
    m_interval = ms;
    start();
}

void TaskTimer::start() {
    TaskTimerAgenda::get().schedule(this, nowNs() + periodNs());
}

void TaskTimer::stop() {
    TaskTimerAgenda::get().cancel(this);
}

int TaskTimer::remainingTime() const {
    if (!m_active) return -1;
    const qint64 left = m_due - nowNs();
    return int(std::max<qint64>(0, (left + kNsPerMs - 1) / kNsPerMs));
}
