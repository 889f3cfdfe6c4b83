// Frames added to the code page and removed again, round after round, while they poll a quorvane-sim: the
// heap in use and the resident memory after each round, and the heap's growth per frame added. A leak per
// frame (or a cache that fills with each frame's own entries) shows as a steady rise. The reference of the
// same run: as many rounds of the page alone, waiting as long, with no frame added.
//
//   bench_churn [--rounds N] [--frames N] [--poll-ms MS] [--sim PATH]
#include "ui/codes/CodePage.h"
#include "ui/service/WaitWindow.h"

#include "BenchSim.h"
#include "SimClient.h"

#include <QApplication>
#include <QStyleFactory>
#include <cstdio>
#include <malloc.h>

namespace {

using bench::rssKiB;

long heapKiB() {
    return long(mallinfo2().uordblks / 1024);
}

// Heap growth in bytes per round from the second round to the last (the first warms caches up).
double perRound(const std::vector<long> &heap) {
    if (heap.size() < 3) return 0;
    return double(heap.back() - heap[1]) * 1024.0 / double(heap.size() - 2);
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    int rounds = 20, frames = 100, pollMs = 2500;
    QString simPath;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--rounds"))
            rounds = qMax(3, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--frames"))
            frames = qMax(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--poll-ms"))
            pollMs = qMax(0, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--sim"))
            simPath = args[i + 1];
    }
    bench::SimProcess sim;
    const quint16 port = sim.start(bench::SimProcess::locate(simPath), {});
    if (!port) return 2;
    SimClient client(QStringLiteral("http://127.0.0.1:%1/").arg(port));
    if (!client.login(QStringLiteral("demo001"), QStringLiteral("demo123456"))) {
        std::fprintf(stderr, "log-in failed\n");
        return 2;
    }
    tfrmcode page;
    page.resize(1000, 700);
    page.show();
    waitWindow(); // made hidden, as the main window keeps it
    page.cuProinfo.PID = QStringLiteral("1001");
    page.cuProinfo.PName = QStringLiteral("churn");
    page.cuProinfo.Protype = QStringLiteral("0");
    std::printf("bench_churn: %d rounds of %d frames added, polling for %d ms, removed\n", rounds, frames,
                pollMs);
    std::printf("round  heap KiB  RSS KiB   reference heap KiB\n");

    std::vector<long> heap, reference;
    for (int r = 0; r < rounds; ++r) {
        bench::spin(pollMs + 300);
        reference.push_back(heapKiB());
    }
    for (int r = 0; r < rounds; ++r) {
        // Numbers nobody rents: the frames poll on, answered "no such number".
        for (int i = 0; i < frames; ++i)
            page.AddFrame(QStringLiteral("170%1").arg(i, 8, 10, QLatin1Char('0')), true);
        bench::spin(pollMs);
        page.ClearFrames();
        bench::spin(300); // the frames are deleted once the event loop runs
        heap.push_back(heapKiB());
        std::printf("%5d  %8ld  %7ld   %8ld\n", r + 1, heap.back(), rssKiB(), reference[size_t(r)]);
        std::fflush(stdout);
    }
    std::printf("heap growth per round after the first: %.0f B (%.1f B per frame); reference %.0f B\n",
                perRound(heap), perRound(heap) / frames, perRound(reference));
    return 0;
}
