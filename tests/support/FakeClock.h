#pragma once
#include "core/platform/Clock.h"

// A clock that moves only when told to. Installs itself while alive.
class FakeClock : public qv::Clock {
public:
    FakeClock() { qv::setClock(this); }
    ~FakeClock() override { qv::setClock(nullptr); }
    qint64 tickCount() const override { return m_tick; }
    QDateTime now() const override { return m_now.addMSecs(m_tick); }
    void advance(qint64 ms) { m_tick += ms; }
    void setNow(const QDateTime &t) { m_now = t; }

private:
    qint64 m_tick = 1000000;
    QDateTime m_now = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
};
