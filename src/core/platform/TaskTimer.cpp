#include "core/platform/TaskTimer.h"

#include <QTimerEvent>
#include <chrono>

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
        t->m_active = true;
        arm();
    }
    void cancel(TaskTimer *t) {
        if (!t->m_active) return;
        t->m_spare = m_queue.extract(t->m_slot);
        t->m_active = false;
        // The Qt timer stays set: moving it costs more than its one early tick, which finds nothing due.
    }
    qint64 dueOf(const TaskTimer *t) const { return t->m_slot->first; }

  protected:
    void timerEvent(QTimerEvent *event) override {
        if (event->timerId() != m_timerId) return QObject::timerEvent(event);
        killTimer(m_timerId);
        m_timerId = 0;
        ++m_ticking;
        const qint64 now = nowNs();
        while (!m_queue.empty() && m_queue.begin()->first <= now) {
            TaskTimer *t = m_queue.begin()->second;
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
    TaskTimerAgenda() = default;
    ~TaskTimerAgenda() override {
        if (m_timerId) killTimer(m_timerId);
    }

    // A timer keeps its node in the queue, also while stopped: a poll stops and starts its timer twice.
    void requeue(TaskTimer *t, qint64 due) {
        TaskTimer::Queue::node_type node = t->m_active ? m_queue.extract(t->m_slot) : std::move(t->m_spare);
        if (node.empty()) {
            t->m_slot = m_queue.emplace(due, t);
            return;
        }
        node.key() = due;
        t->m_slot = m_queue.insert(std::move(node));
    }

    static void dispose() {
        delete t_agenda;
        t_agenda = nullptr;
    }

    void arm() {
        if (m_queue.empty()) {
            if (m_timerId) killTimer(m_timerId);
            m_timerId = 0;
            return;
        }
        const auto &[first, t] = *m_queue.begin();
        const qint64 due =
            t->m_interval >= kCoalesceFromMs ? (first + kStepNs - 1) / kStepNs * kStepNs : first;
        if (m_timerId && m_armedFor <= due) return;
        if (m_timerId) killTimer(m_timerId);
        const qint64 wait = std::max<qint64>(0, due - nowNs());
        m_timerId = startTimer(int((wait + kNsPerMs - 1) / kNsPerMs), Qt::PreciseTimer);
        m_armedFor = due;
    }

    static thread_local TaskTimerAgenda *t_agenda;
    TaskTimer::Queue m_queue;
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
    const qint64 left = TaskTimerAgenda::get().dueOf(this) - nowNs();
    return int(std::max<qint64>(0, (left + kNsPerMs - 1) / kNsPerMs));
}
