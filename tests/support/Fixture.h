#pragma once
// A fixture the build must provide: its absence skips the test with a text that CTest counts as a failure.
#include <QTest>

// Every test registered in tests/CMakeLists.txt fails when its output holds a skip with "missing fixture:":
// a fixture that should have been built but is not there is a broken build, not a reason to pass quietly.
// Skips for what a machine may lack (a program of the system, a platform) stay ordinary QSKIPs.
#define QV_SKIP_MISSING_FIXTURE(what) QSKIP("missing fixture: " what)
