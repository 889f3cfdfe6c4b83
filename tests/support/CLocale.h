#pragma once
// Pins the test program's system locale to C before anything reads it, so that texts the client writes in the
// user's locale (dates, times) have one known form: "1 Jan 1970 01:00:00".
#include <QByteArray>
#include <QtGlobal>

namespace qvtest {
inline const bool kSystemLocaleIsC = qputenv("LC_ALL", QByteArray("C.UTF-8"));
} // namespace qvtest
