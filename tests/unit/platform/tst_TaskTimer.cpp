#include "core/platform/TaskTimer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QTimerEvent>
#include <memory>
#include <vector>

namespace {

// Counts the timer events the thread's objects receive (what wakes the event loop), and among them the ticks
// of the timers' shared Qt timer: its owner is a plain QObject, unlike every other timer's receiver here.
struct TimerEventCounter : QObject {
    int count = 0;
    int sharedTicks = 0;
    bool eventFilter(QObject *obj, QEvent *e) override {
        if (e->type() != QEvent::Timer) return false;
        ++count;
        if (obj->metaObject() == &QObject::staticMetaObject) ++sharedTicks;
        return false;
    }
};

} // namespace

class TestTaskTimer : public QObject {
    Q_OBJECT
  private slots:
    void firesInDueOrderNeverEarly();
    void repeatsUntilStopped();
    void restartAndInterval();
    void handlerMayStopOrDeleteTimers();
    void lastTimerDeletedInItsOwnTick();
    void nestedLoopInHandlerKeepsOthersTicking();
    void noWakeUpsOnceStopped();
    void longIntervalsDueTogetherShareAWakeUp();
};

void TestTaskTimer::firesInDueOrderNeverEarly() {
    // Started in another order than they are due; each fires once, in due order, and never before its
    // interval.
    const std::vector<int> intervals{60, 20, 40, 20};
    std::vector<std::unique_ptr<TaskTimer>> timers;
    std::vector<int> fired;
    std::vector<qint64> firedAfterMs;
    QElapsedTimer clock;
    clock.start();
    for (size_t i = 0; i < intervals.size(); ++i) {
        auto t = std::make_unique<TaskTimer>();
        TaskTimer *raw = t.get();
        connect(raw, &TaskTimer::timeout, raw, [&, i, raw] {
            raw->stop();
            fired.push_back(intervals[i]);
            firedAfterMs.push_back(clock.elapsed());
        });
        raw->start(intervals[i]);
        timers.push_back(std::move(t));
    }
    QTRY_COMPARE_WITH_TIMEOUT(fired.size(), intervals.size(), 5000);
    QCOMPARE(fired, (std::vector<int>{20, 20, 40, 60}));
    for (size_t k = 0; k < fired.size(); ++k)
        QVERIFY2(
            firedAfterMs[k] >= fired[k],
            qPrintable(QStringLiteral("%1 ms timer fired after %2 ms").arg(fired[k]).arg(firedAfterMs[k])));
    for (const auto &t : timers)
        QVERIFY(!t->isActive());
}

void TestTaskTimer::repeatsUntilStopped() {
    TaskTimer t;
    int ticks = 0;
    connect(&t, &TaskTimer::timeout, &t, [&] {
        if (++ticks == 3) t.stop();
    });
    t.start(10);
    QVERIFY(t.isActive());
    QTRY_COMPARE_WITH_TIMEOUT(ticks, 3, 5000);
    QVERIFY(!t.isActive());
    QTest::qWait(50);
    QCOMPARE(ticks, 3);
}

void TestTaskTimer::restartAndInterval() {
    TaskTimer t;
    QCOMPARE(t.isActive(), false);
    QCOMPARE(t.remainingTime(), -1);
    t.setInterval(5000); // not running: only the interval changes
    QVERIFY(!t.isActive());
    QCOMPARE(t.interval(), 5000);

    int ticks = 0;
    connect(&t, &TaskTimer::timeout, &t, [&] { ++ticks; });
    t.start(60000);
    QCOMPARE(t.interval(), 60000);
    QVERIFY(t.remainingTime() > 59000 && t.remainingTime() <= 60000);
    // A running timer starts over with its new interval.
    t.setInterval(20);
    QVERIFY(t.isActive());
    QVERIFY(t.remainingTime() <= 20);
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= 1, 5000);
    t.stop();
    QCOMPARE(t.remainingTime(), -1);
}

void TestTaskTimer::handlerMayStopOrDeleteTimers() {
    // Due at the same moment: the first one's handler deletes the second and restarts itself; nothing of the
    // deleted one fires, and the first goes on.
    auto first = std::make_unique<TaskTimer>();
    QPointer<TaskTimer> second = new TaskTimer;
    int firstTicks = 0, secondTicks = 0;
    connect(first.get(), &TaskTimer::timeout, first.get(), [&] {
        ++firstTicks;
        delete second.data();
        first->start(10);
    });
    connect(second.data(), &TaskTimer::timeout, second.data(), [&] { ++secondTicks; });
    first->start(10);
    second->start(10);
    QTRY_VERIFY_WITH_TIMEOUT(firstTicks >= 3, 5000);
    QVERIFY(second.isNull());
    QCOMPARE(secondTicks, 0);
}

void TestTaskTimer::lastTimerDeletedInItsOwnTick() {
    for (int round = 0; round < 2; ++round) {
        auto *t = new TaskTimer;
        bool fired = false;
        connect(t, &TaskTimer::timeout, t, [&fired, t] {
            fired = true;
            delete t;
        });
        t->start(5);
        QTRY_VERIFY_WITH_TIMEOUT(fired, 5000);
    }
    // Timers made afterwards still run.
    TaskTimer again;
    int ticks = 0;
    connect(&again, &TaskTimer::timeout, &again, [&] { ++ticks; });
    again.start(5);
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= 1, 5000);
}

void TestTaskTimer::nestedLoopInHandlerKeepsOthersTicking() {
    // A handler that runs a loop of its own (a modal notice) does not hold up the other timers.
    TaskTimer modal, other;
    int otherTicks = 0;
    bool sawOthersInside = false;
    connect(&other, &TaskTimer::timeout, &other, [&] { ++otherTicks; });
    connect(&modal, &TaskTimer::timeout, &modal, [&] {
        modal.stop();
        const int before = otherTicks;
        QEventLoop loop;
        QElapsedTimer waited;
        waited.start();
        while (otherTicks < before + 3 && waited.elapsed() < 5000)
            loop.processEvents(QEventLoop::WaitForMoreEvents, 50);
        sawOthersInside = otherTicks >= before + 3;
    });
    other.start(10);
    modal.start(15);
    QTRY_VERIFY_WITH_TIMEOUT(!modal.isActive() && sawOthersInside, 10000);
}

void TestTaskTimer::noWakeUpsOnceStopped() {
    TimerEventCounter counter;
    QCoreApplication::instance()->installEventFilter(&counter);
    {
        TaskTimer a, b;
        int ticks = 0;
        connect(&a, &TaskTimer::timeout, &a, [&] { ++ticks; });
        a.start(10);
        b.start(30000);
        QTRY_VERIFY_WITH_TIMEOUT(ticks >= 2, 5000);
        a.stop();
        b.stop();
        QTest::qWait(50); // at most one tick of the shared timer, set before the stops, may still come
        counter.count = 0;
        QTest::qWait(200);
        QCOMPARE(counter.count, 0);
    }
    QCoreApplication::instance()->removeEventFilter(&counter);
}

void TestTaskTimer::longIntervalsDueTogetherShareAWakeUp() {
    // Eight polls of half a second, due one millisecond apart: they fire in one or two wake-ups (a 25 ms
    // boundary may fall between them), in due order and none early; each alone would wake the loop once.
    TimerEventCounter counter;
    std::vector<std::unique_ptr<TaskTimer>> timers;
    std::vector<int> fired;
    bool early = false;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 8; ++i) {
        auto t = std::make_unique<TaskTimer>();
        TaskTimer *raw = t.get();
        const int interval = 500 + i;
        connect(raw, &TaskTimer::timeout, raw, [&, i, raw, interval] {
            raw->stop();
            fired.push_back(i);
            early = early || clock.elapsed() < interval;
        });
        raw->start(interval);
        timers.push_back(std::move(t));
    }
    QCoreApplication::instance()->installEventFilter(&counter);
    QEventLoop loop;
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    loop.exec();
    QCoreApplication::instance()->removeEventFilter(&counter);
    QCOMPARE(fired, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    QVERIFY(!early);
    // At most one more when the loop's first turn came a hair before the first boundary.
    QVERIFY2(counter.sharedTicks <= 3, qPrintable(QString::number(counter.sharedTicks)));
}

QTEST_GUILESS_MAIN(TestTaskTimer)
#include "tst_TaskTimer.moc"
