#include "core/platform/Memory.h"
#include <QCoreApplication>
#include <QTimer>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace qv {

bool releaseFreedMemoryNow() {
#if defined(__GLIBC__)
    return malloc_trim(0) != 0;
#else
    return false;
#endif
}

void releaseFreedMemory() {
    static QTimer *timer = [] {
        auto *t = new QTimer(QCoreApplication::instance());
        t->setSingleShot(true);
        // Late enough for the frames' deleteLater to have run, and one trim for a release of many.
        t->setInterval(200);
        QObject::connect(t, &QTimer::timeout, [] { releaseFreedMemoryNow(); });
        return t;
    }();
    if (!timer->isActive()) timer->start();
}

} // namespace qv
