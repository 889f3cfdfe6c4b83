/*
 * Turns an asynchronous transfer into a blocking call: the client calls arm(), starts the
 * transfer, then calls wait(), which runs a nested loop until complete() or a cancel ends it.
 * Flags in the base class remember a completion that comes before that loop runs. HeadlessWait
 * supplies the loop with a local QEventLoop.
 */
#include "core/service/WaitStep.h"

#include <QEventLoop>
#include <QTimer>

void WaitStep::arm() {
    m_armed = true;
    m_completed = false;
}

void WaitStep::complete() {
    if (!m_armed) return;
    m_armed = false;
    m_completed = true;
    // Before the loop runs there is nothing to end; wait() then finds m_completed set and skips
    // exec().
    if (m_inLoop) endWait(Completed);
}

int WaitStep::wait() {
    m_waiting = true;
    aboutToWait();
    int r;
    if (m_completed) {
        r = Completed; // the completion came before the wait began
    } else {
        m_inLoop = true;
        r = exec();
        m_inLoop = false;
        if (r != Completed) r = Cancelled;
    }
    m_waiting = false;
    m_armed = false;
    m_completed = false;
    return r;
}

HeadlessWait::HeadlessWait(QObject *parent) : QObject(parent) {}

HeadlessWait::~HeadlessWait() {
    if (m_loop) m_loop->exit(Cancelled);
}

void HeadlessWait::cancel() {
    if (m_loop) m_loop->exit(Cancelled);
}

void HeadlessWait::aboutToWait() {
    ++m_waitCount;
    if (beforeWait) {
        const auto hook = beforeWait; // the hook may replace itself
        hook();
    }
}

int HeadlessWait::exec() {
    QEventLoop loop;
    m_loop = &loop;
    QTimer cancelTimer;
    cancelTimer.setSingleShot(true);
    connect(&cancelTimer, &QTimer::timeout, this, &HeadlessWait::cancel);
    if (m_cancelAfterMs >= 0) cancelTimer.start(m_cancelAfterMs);
    if (onWaiting) {
        QTimer::singleShot(0, &loop, [hook = onWaiting] { hook(); });
    }
    const int r = loop.exec();
    // The loop dies with this frame, so cancel() must find null afterwards.
    m_loop = nullptr;
    return r;
}

void HeadlessWait::endWait(int code) {
    if (m_loop) m_loop->exit(code);
}
