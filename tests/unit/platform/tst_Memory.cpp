// Freed heap goes back to the system: at once, and soon after (once for many calls in a row).
#include "core/platform/Memory.h"
#include <QFile>
#include <QTest>
#include <vector>

namespace {

// glibc's own heap; a sanitizer's allocator keeps freed memory its own way (in quarantine) and has no trim.
#if defined(__SANITIZE_ADDRESS__)
#define QV_SANITIZER_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_SANITIZER_HEAP 1
#endif
#endif
#if defined(__GLIBC__) && !defined(QV_SANITIZER_HEAP)
constexpr bool kGlibcHeap = true;
#else
constexpr bool kGlibcHeap = false;
#endif

qint64 rssKiB() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

// Many small blocks, as frames and their texts are: below glibc's mmap threshold, so freeing them leaves
// the pages with malloc unless they are handed back. Every other block stays, so the heap's top cannot shrink
// by itself and only a trim of the pages between them gives memory back.
struct Fragmented {
    std::vector<char *> kept;
    void fill(std::size_t mib) {
        std::vector<char *> all;
        const std::size_t block = 4000;
        for (std::size_t i = 0; i < mib * 1024 * 1024 / block; ++i) {
            char *p = new char[block];
            std::fill(p, p + block, char(i));
            all.push_back(p);
        }
        // Keep one block in 64 (a frame's share that outlives it) and free the rest.
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (i % 64 == 0)
                kept.push_back(all[i]);
            else
                delete[] all[i];
        }
    }
    ~Fragmented() {
        for (char *p : kept)
            delete[] p;
    }
};

} // namespace

class TestMemory : public QObject {
    Q_OBJECT
  private slots:
    void givenBackAtOnce() {
        if (!kGlibcHeap) QSKIP("only glibc's own heap keeps freed memory this way");
        Fragmented heap;
        heap.fill(64);
        const qint64 before = rssKiB();
        QVERIFY(qv::releaseFreedMemoryNow());
        QVERIFY2(rssKiB() < before - 32 * 1024,
                 qPrintable(QStringLiteral("%1 -> %2 KiB").arg(before).arg(rssKiB())));
    }

    // The deferred form trims from the event loop, after the caller's own deletions have run.
    void givenBackSoon() {
        if (!kGlibcHeap) QSKIP("only glibc's own heap keeps freed memory this way");
        Fragmented heap;
        heap.fill(64);
        const qint64 before = rssKiB();
        for (int i = 0; i < 1000; ++i)
            qv::releaseFreedMemory();
        QVERIFY(rssKiB() > before - 1024); // nothing yet: it waits for the event loop
        QTRY_VERIFY(rssKiB() < before - 32 * 1024);
    }
};

QTEST_GUILESS_MAIN(TestMemory)
#include "tst_Memory.moc"
