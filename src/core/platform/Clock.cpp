/*
 * Gives callers one shared clock: a replacement when set, else the system clock, whose ticks count
 * from the first clock() call, even one answered by a replacement.
 */
#include "core/platform/Clock.h"
#include <QElapsedTimer>

namespace qv {
namespace {
class SystemClock final : public Clock {
public:
    SystemClock() { m_timer.start(); }
    qint64 tickCount() const override { return m_timer.elapsed(); }
    QDateTime now() const override { return QDateTime::currentDateTime(); }

private:
    QElapsedTimer m_timer;
};
Clock *g_clock = nullptr;
} // namespace

Clock &clock() {
    static SystemClock system;
    return g_clock ? *g_clock : system;
}
void setClock(Clock *c) { g_clock = c; }

} // namespace qv
