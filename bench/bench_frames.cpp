// Many number task frames polling at once, headless, against a quorvane-sim started here.
//
// Prints: event-loop latency percentiles (idle reference, then with the frames polling), CPU time per poll,
// connections opened per poll (counted by a loopback proxy in front of the simulator) and memory per frame.
//
//   bench_frames [--frames N] [--seconds S] [--sim PATH]
// The simulator is looked for beside this program (bin/quorvane-sim) unless --sim or QV_SIM_BIN names it.
#include "core/codes/NumberTask.h"
#include "ui/codes/CodePage.h"
#include "ui/codes/NumberTaskFrame.h"
#include "core/codes/ExtractionSettings.h"
#include "core/service/ServiceClient.h"
#include "core/shell/AppGlobals.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

// Forwards loopback connections to the simulator and counts them. Lives on its own thread so that it does not
// add to the event-loop latency being measured.
class CountingProxy : public QObject {
  public:
    explicit CountingProxy(quint16 target) : m_target(target) {}
    quint16 start() {
        m_server = new QTcpServer(this);
        if (!m_server->listen(QHostAddress::LocalHost, 0)) return 0;
        connect(m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *in = m_server->nextPendingConnection()) {
                ++accepted;
                in->setParent(m_server);
                auto *out = new QTcpSocket(in);
                out->connectToHost(QHostAddress::LocalHost, m_target);
                connect(in, &QTcpSocket::readyRead, out, [in, out] { out->write(in->readAll()); });
                connect(out, &QTcpSocket::readyRead, in, [in, out] { in->write(out->readAll()); });
                connect(in, &QTcpSocket::disconnected, in, [in, out] {
                    out->disconnectFromHost();
                    in->deleteLater();
                });
                connect(out, &QTcpSocket::disconnected, in, [in] { in->disconnectFromHost(); });
            }
        });
        return m_server->serverPort();
    }
    void stop() {
        delete m_server; // with the open connections
        m_server = nullptr;
    }
    std::atomic<int> accepted{0};

  private:
    quint16 m_target;
    QTcpServer *m_server = nullptr;
};

qint64 threadCpuNs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// Measures how late a 10 ms timer fires on the UI thread, and how much CPU the UI thread itself spent between
// two firings. On a loaded machine the lateness also holds the time the thread waited for a core; the CPU
// time is the work the program did while the loop could not turn.
class LatencyProbe : public QObject {
  public:
    LatencyProbe() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            const qint64 cpu = threadCpuNs();
            if (m_last) {
                samples.push_back(std::max<qint64>(0, now - m_last - 10'000'000) / 1000); // microseconds late
                cpuSamples.push_back((cpu - m_lastCpu) / 1000); // microseconds of UI-thread CPU per slice
            }
            m_last = now;
            m_lastCpu = cpu;
        });
    }
    void start() {
        samples.clear();
        cpuSamples.clear();
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    void stop() { m_timer.stop(); }
    std::vector<qint64> samples;
    std::vector<qint64> cpuSamples;

  private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_lastCpu = 0;
};

double pct(std::vector<qint64> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p / 100.0 * double(v.size() - 1) + 0.5));
    return double(v[i]) / 1000.0; // ms
}

void printLatency(const char *what, const std::vector<qint64> &s) {
    std::printf("%-28s samples %6zu  p50 %6.2f ms  p95 %6.2f ms  p99 %6.2f ms  max %7.2f ms\n", what,
                s.size(), pct(s, 50), pct(s, 95), pct(s, 99), pct(s, 100));
}

double cpuSeconds(int who = RUSAGE_SELF) {
    rusage ru{};
    getrusage(who, &ru);
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

long rssKiB() {
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts.at(1).toLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

void spin(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int frames = 100;
    int seconds = 20;
    QString sim = qEnvironmentVariable("QV_SIM_BIN");
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--frames"))
            frames = args[++i].toInt();
        else if (args[i] == QLatin1String("--seconds"))
            seconds = args[++i].toInt();
        else if (args[i] == QLatin1String("--sim"))
            sim = args[++i];
    }
    if (sim.isEmpty()) sim = QCoreApplication::applicationDirPath() + QStringLiteral("/quorvane-sim");
    if (!QFileInfo(sim).isExecutable()) {
        std::fprintf(stderr, "quorvane-sim not found at %s (build it, or pass --sim)\n", qPrintable(sim));
        return 2;
    }

    // The simulator: a free port, no SMS during the run so that every frame keeps polling.
    QProcess simProc;
    simProc.setProgram(sim);
    simProc.setArguments({"--port", "0", "--sms-delay", "3600000-3600000"});
    simProc.start();
    if (!simProc.waitForStarted(5000)) {
        std::fprintf(stderr, "cannot start %s\n", qPrintable(sim));
        return 2;
    }
    QByteArray line;
    QElapsedTimer waitLine;
    waitLine.start();
    while (!line.contains('\n') && waitLine.elapsed() < 10000) {
        simProc.waitForReadyRead(200);
        line += simProc.readAllStandardOutput();
    }
    const QByteArray prefix = "listening on 127.0.0.1:";
    const int at = line.indexOf(prefix);
    const quint16 simPort =
        at < 0 ? 0 : quint16(line.mid(at + prefix.size()).split('\n').first().trimmed().toUInt());
    if (!simPort) {
        std::fprintf(stderr, "no port line from the simulator\n");
        simProc.kill(); // ends only the process started here, by its handle
        simProc.waitForFinished(3000);
        return 2;
    }

    QThread proxyThread;
    CountingProxy proxy(simPort);
    proxy.moveToThread(&proxyThread);
    proxyThread.start();
    quint16 proxyPort = 0;
    QMetaObject::invokeMethod(
        &proxy, [&] { proxyPort = proxy.start(); }, Qt::BlockingQueuedConnection);
    const QString root = QStringLiteral("http://127.0.0.1:%1/").arg(proxyPort);

    TCode code;
    code.setmHost(root);
    TSysInfo sys;
    sys.setGetCodeTime(1);
    sys.AutoGetCode = true;
    sys.setGetKey(TSysInfo::defaultGetKey());
    tUserInfo user;
    qv::app().code = &code;
    qv::app().sysInfo = &sys;
    qv::app().user = &user;
    qv::app().rootUrl = root;
    if (!code.Login(QStringLiteral("demo001"), QStringLiteral("demo123456"))) {
        std::fprintf(stderr, "log-in failed: %s\n", qPrintable(code.CodeErrMsg));
        return 2;
    }
    qv::app().sessionCookie = code.aCookie;

    tfrmcode page;
    page.resize(1000, 700);
    page.show();
    spin(300);

    LatencyProbe probe;
    std::printf("bench_frames: %d frames, GetCodeTime 1 s, %d s measured, quorvane-sim on port %u\n", frames,
                seconds, simPort);
    probe.start();
    spin(3000);
    probe.stop();
    const std::vector<qint64> idle = probe.samples;
    const std::vector<qint64> idleCpu = probe.cpuSamples;
    printLatency("event loop, idle page", idle);
    printLatency("UI-thread CPU/slice, idle", idleCpu);

    // The frames: numbers nobody rents answer "no such number" (code -3), which keeps them polling like
    // frames waiting for their SMS.
    page.cuProinfo.PID = QStringLiteral("1001");
    page.cuProinfo.PName = QStringLiteral("bench");
    page.cuProinfo.Protype = QStringLiteral("0");
    const long rssBefore = rssKiB();
    for (int i = 0; i < frames; ++i)
        page.AddFrame(QStringLiteral("170%1").arg(i, 8, 10, QLatin1Char('0')), false);
    spin(500);
    const long rssAfter = rssKiB();

    auto totalPolls = [&] {
        int n = 0;
        for (Tframemob *f : page.frames())
            n += f->task()->pollCount();
        return n;
    };
    spin(2500); // warm-up: connections open
    const int polls0 = totalPolls();
    const int conns0 = proxy.accepted.load();
    // The proxy's own CPU time is not the client's: it is read on its thread and taken off.
    auto proxyCpu = [&] {
        double c = 0;
        QMetaObject::invokeMethod(
            &proxy, [&] { c = cpuSeconds(RUSAGE_THREAD); }, Qt::BlockingQueuedConnection);
        return c;
    };
    const double cpu0 = cpuSeconds() - proxyCpu();
    probe.start();
    spin(seconds * 1000);
    probe.stop();
    const double cpu = cpuSeconds() - proxyCpu() - cpu0;
    const int polls = totalPolls() - polls0;
    const int conns = proxy.accepted.load() - conns0;
    int stopped = 0;
    for (Tframemob *f : page.frames())
        if (!f->trmget()->isActive() && !f->task()->busy()) ++stopped;

    printLatency("event loop, frames polling", probe.samples);
    printLatency("UI-thread CPU/slice, polling", probe.cpuSamples);
    std::printf("latency ratio p99 polling/idle: %.2f\n",
                pct(probe.samples, 99) / std::max(0.01, pct(idle, 99)));
    std::printf("polls %d in %d s (%.1f per s, ideal %d per s); frames stopped: %d\n", polls, seconds,
                double(polls) / seconds, frames, stopped);
    std::printf("CPU time per poll: %.3f ms (%.1f%% of one core)\n", polls ? cpu * 1000.0 / polls : 0.0,
                100.0 * cpu / seconds);
    std::printf("connections opened per poll: %.4f (%d new connections, %d in total since start)\n",
                polls ? double(conns) / polls : 0.0, conns, proxy.accepted.load());
    std::printf("memory per frame: %.1f KiB (RSS %ld KiB before, %ld KiB after %d frames)\n",
                frames ? double(rssAfter - rssBefore) / frames : 0.0, rssBefore, rssAfter, frames);

    page.ClearFrames();
    spin(200);
    qv::app().code = nullptr;
    qv::app().sysInfo = nullptr;
    qv::app().user = nullptr;
    QMetaObject::invokeMethod(
        &proxy, [&] { proxy.stop(); }, Qt::BlockingQueuedConnection);
    proxyThread.quit();
    proxyThread.wait();
    simProc.terminate(); // SIGTERM to the simulator started above, by its handle
    if (!simProc.waitForFinished(5000)) {
        simProc.kill();
        simProc.waitForFinished(3000);
    }
    return 0;
}
