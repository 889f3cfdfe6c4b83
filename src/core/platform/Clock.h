#pragma once
// Clock: the seam for the tick count and the current time.
#include <QDateTime>

namespace qv {

// Time as the program sees it: a millisecond tick count for ages and time-outs, and the wall clock for
// dates. Tests install a fake that jumps.
class Clock {
public:
    virtual ~Clock() = default;
    virtual qint64 tickCount() const = 0; // milliseconds, monotonic
    virtual QDateTime now() const = 0;
};

Clock &clock();
void setClock(Clock *c); // not owned; nullptr restores the system clock

} // namespace qv
