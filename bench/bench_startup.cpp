// Start-up of the client to its login window, and its memory at rest then.
//
// The client is started as a child (offscreen, its own temporary HOME and XDG folders) from a temporary copy
// of its folder whose quorvane.ini points the start-up host probe at a loopback server of this program. The
// window code creates the probe just before it shows the login window and the probe goes out on the first
// turn of the event loop, so the arrival of "GET /check.txt" marks the login window as shown (an upper
// bound: it includes the probe's own connection to loopback). Resident memory (VmRSS, plus VmHWM and Pss)
// is read from /proc when the probe arrives and again after a quiet second.
//
// References measured in the same run: /bin/true run to its end (process start alone), and this program
// started in a "bare" mode that creates a QApplication, shows one QWidget and sends the same probe with a
// QNetworkAccessManager (the floor for any Qt Widgets program doing what the client does).
//
// Each platform is measured on its own: offscreen, and the X display of DISPLAY where there is one (run it
// under bench/on-display.sh for a virtual one), the bare reference on the same platform. On each the client
// is also run as the user runs it: logged in on its own (client.cfg with the demo account and automatic
// log-in) against a quorvane-sim of this program, its main window and notice popup up; then its memory,
// threads and whether an OpenGL driver got mapped into it (libGL*/Mesa/LLVM) are read at rest.
//
//   bench_startup [--runs N] [--settle-ms M] [--exe PATH] [--platforms offscreen,xcb] [--sim PATH]
// The client is looked for beside this program (bin/Quorvane) unless --exe or QV_CLIENT_BIN names it; its
// folder must hold libPravik.so too. The first start of each program is a warm-up and is not counted.
#include "BenchSim.h"
#include "core/codes/ExtractionSettings.h"
#include "core/service/Records.h"
#include "core/shell/ClientConfig.h"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int ProbeTimeoutMs = 30000;

// The "bare" reference: a window and the probe, nothing else; with hello, the window also says hello in the
// login window's Chinese, so that the fonts are loaded as any program with text loads them.
int bareMain(int argc, char *argv[], const QString &port, bool hello) {
    QApplication app(argc, argv);
    QWidget w;
    w.resize(320, 240);
    w.setWindowTitle(QStringLiteral("bare"));
    if (hello) (new QLabel(QStringLiteral("hello 你好 用户名 密码 登录"), &w))->move(10, 10);
    w.show();
    QNetworkAccessManager nam;
    QTimer::singleShot(0, &app, [&] {
        QNetworkReply *r =
            nam.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/check.txt").arg(port))));
        QObject::connect(r, &QNetworkReply::finished, r, &QObject::deleteLater);
    });
    return QApplication::exec();
}

struct Memory {
    qint64 rssKb = -1;
    qint64 hwmKb = -1;
    qint64 pssKb = -1;
    int threads = -1;
    bool gl = false; // an OpenGL driver is mapped (what a shared GL context at start-up brings in)
};

qint64 fieldKb(const QByteArray &text, const char *name) {
    for (const QByteArray &line : text.split('\n')) {
        if (line.startsWith(name)) {
            const QByteArray v = line.mid(qstrlen(name)).trimmed();
            const qsizetype space = v.indexOf(' ');
            return (space < 0 ? v : v.left(space)).toLongLong();
        }
    }
    return -1;
}

Memory readMemory(qint64 pid) {
    Memory m;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly)) {
        const QByteArray s = status.readAll();
        m.rssKb = fieldKb(s, "VmRSS:");
        m.hwmKb = fieldKb(s, "VmHWM:");
        m.threads = int(fieldKb(s, "Threads:"));
    }
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (maps.open(QIODevice::ReadOnly)) {
        const QByteArray text = maps.readAll();
        m.gl = text.contains("libLLVM") || text.contains("_dri.so") || text.contains("libGLX_mesa") ||
               text.contains("libgallium");
    }
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (rollup.open(QIODevice::ReadOnly)) m.pssKb = fieldKb(rollup.readAll(), "Pss:");
    return m;
}

// Answers "/check.txt" with "OK" and everything else with 404, and notes when the probe of the current
// run arrives.
class ProbeServer : public QObject {
  public:
    ProbeServer() {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
                connect(s, &QTcpSocket::readyRead, this, [this, s] { onRead(s); });
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    bool listening() const { return m_server.isListening(); }

    // A new run: the clock starts now; `pid` is read at the probe's arrival once known.
    void arm(QElapsedTimer *clock) {
        m_clock = clock;
        m_probeNs = -1;
        m_pid = 0;
        m_atProbe = Memory();
    }
    void setPid(qint64 pid) { m_pid = pid; }
    qint64 probeNs() const { return m_probeNs; }
    Memory atProbe() const { return m_atProbe; }
    void onProbe(std::function<void()> f) { m_onProbe = std::move(f); }

  private:
    void onRead(QTcpSocket *s) {
        QByteArray &buf = m_buffers[s];
        buf += s->readAll();
        if (!buf.contains("\r\n\r\n")) return;
        const QByteArray line = buf.left(buf.indexOf("\r\n"));
        m_buffers.remove(s);
        const bool probe = line.startsWith("GET /check.txt ");
        if (probe && m_probeNs < 0 && m_clock) {
            m_probeNs = m_clock->nsecsElapsed();
            if (m_pid > 0) m_atProbe = readMemory(m_pid);
        }
        s->write(
            probe ? QByteArray("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n"
                               "Connection: close\r\n\r\nOK")
                  : QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"));
        s->disconnectFromHost();
        if (probe && m_onProbe) m_onProbe();
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QElapsedTimer *m_clock = nullptr;
    qint64 m_probeNs = -1;
    qint64 m_pid = 0;
    Memory m_atProbe;
    std::function<void()> m_onProbe;
};

struct RunResult {
    bool ok = false;
    double ms = 0;
    Memory atProbe;
    Memory atRest;
};

// Ends the child started by this run, by its own pid (QProcess signals only its child).
void endChild(QProcess &p) {
    if (p.state() == QProcess::NotRunning) return;
    p.terminate();
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished(5000);
    }
}

RunResult runOnce(ProbeServer &server, const QString &program, const QStringList &args,
                  const QProcessEnvironment &env, const QString &workDir, int settleMs) {
    RunResult r;
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(workDir);
    p.setProcessChannelMode(QProcess::MergedChannels);
    QEventLoop loop;
    bool probed = false;
    server.onProbe([&] {
        probed = true;
        loop.quit();
    });
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);

    QElapsedTimer clock;
    server.arm(&clock);
    clock.start();
    p.start(program, args);
    if (!p.waitForStarted(10000)) {
        std::printf("  !! could not start %s: %s\n", qPrintable(program), qPrintable(p.errorString()));
        return r;
    }
    server.setPid(p.processId());
    timeout.start(ProbeTimeoutMs);
    if (!probed) loop.exec();
    server.onProbe({});
    if (!probed || server.probeNs() < 0) {
        std::printf("  !! no probe within %d ms (state %d); output:\n%s\n", ProbeTimeoutMs, int(p.state()),
                    p.readAll().right(2000).constData());
        endChild(p);
        return r;
    }
    r.ms = server.probeNs() / 1e6;
    r.atProbe = server.atProbe();
    QEventLoop rest;
    QTimer::singleShot(settleMs, &rest, &QEventLoop::quit);
    rest.exec();
    if (p.state() == QProcess::Running) {
        r.atRest = readMemory(p.processId());
        r.ok = true;
    } else {
        std::printf("  !! the program ended on its own (exit %d); output:\n%s\n", p.exitCode(),
                    p.readAll().right(2000).constData());
    }
    endChild(p);
    return r;
}

// One GET to the simulator's control API; the body, empty on failure.
QByteArray simGet(quint16 port, const char *path) {
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    if (!s.waitForConnected(3000)) return {};
    s.write(QByteArray("GET ") + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QByteArray reply;
    while (s.waitForReadyRead(3000))
        reply += s.readAll();
    reply += s.readAll();
    const qsizetype at = reply.indexOf("\r\n\r\n");
    return at < 0 ? QByteArray() : reply.mid(at + 4);
}

// The client logged in on its own: start to the notice's request at the service (the main window is up
// then), memory after settleMs with the notice shown.
RunResult runLoggedIn(bench::SimProcess &sim, const QString &program, const QProcessEnvironment &env,
                      const QString &workDir, int settleMs) {
    RunResult r;
    sim.post("/_sim/reset", "{}");
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(workDir);
    p.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer clock;
    clock.start();
    p.start(program, {});
    if (!p.waitForStarted(10000)) return r;
    bool shown = false;
    while (!shown && clock.elapsed() < ProbeTimeoutMs && p.state() == QProcess::Running) {
        bench::spin(20);
        shown = simGet(sim.port(), "/_sim/log").contains("/info/client.html");
    }
    if (!shown) {
        std::printf("  !! the client did not log in within %d ms; output:\n%s\n", ProbeTimeoutMs,
                    p.readAll().right(2000).constData());
        endChild(p);
        return r;
    }
    r.ms = clock.nsecsElapsed() / 1e6;
    r.atProbe = readMemory(p.processId());
    bench::spin(settleMs);
    if (p.state() == QProcess::Running) {
        r.atRest = readMemory(p.processId());
        r.ok = true;
    }
    endChild(p);
    return r;
}

double timeTrue() {
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral("/bin/true"), {});
    p.waitForFinished(10000);
    return t.nsecsElapsed() / 1e6;
}

template <class T> T median(std::vector<T> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? T() : v[v.size() / 2];
}

struct Summary {
    double medMs = 0, minMs = 0, maxMs = 0;
    qint64 rssProbe = 0, rssRest = 0, hwmRest = 0, pssRest = 0;
    int ok = 0;
};

Summary summarise(const std::vector<RunResult> &runs) {
    Summary s;
    std::vector<double> ms;
    std::vector<qint64> rp, rr, hw, ps;
    for (const RunResult &r : runs) {
        if (!r.ok) continue;
        ms.push_back(r.ms);
        rp.push_back(r.atProbe.rssKb);
        rr.push_back(r.atRest.rssKb);
        hw.push_back(r.atRest.hwmKb);
        ps.push_back(r.atRest.pssKb);
    }
    s.ok = int(ms.size());
    if (ms.empty()) return s;
    s.medMs = median(ms);
    s.minMs = *std::min_element(ms.begin(), ms.end());
    s.maxMs = *std::max_element(ms.begin(), ms.end());
    s.rssProbe = median(rp);
    s.rssRest = median(rr);
    s.hwmRest = median(hw);
    s.pssRest = median(ps);
    return s;
}

void printSummary(const char *name, const Summary &s, int runs) {
    std::printf("  %-26s %d/%d runs   start to window: median %7.1f ms  (min %7.1f, max %7.1f)\n", name, s.ok,
                runs, s.medMs, s.minMs, s.maxMs);
    std::printf(
        "  %-26s memory at rest: VmRSS %7.1f MiB (at window %7.1f MiB), VmHWM %7.1f MiB, Pss %7.1f MiB\n", "",
        s.rssRest / 1024.0, s.rssProbe / 1024.0, s.hwmRest / 1024.0, s.pssRest / 1024.0);
    std::fflush(stdout);
}

bool copyFile(const QString &from, const QString &to) {
    QFile::remove(to);
    return QFile::copy(from, to) &&
           QFile::setPermissions(to,
                                 QFile::permissions(from) | QFileDevice::ExeOwner | QFileDevice::ReadOwner);
}

} // namespace

int main(int argc, char *argv[]) {
    for (int i = 1; i + 1 < argc; ++i)
        if (qstrcmp(argv[i], "--bare") == 0 || qstrcmp(argv[i], "--hello") == 0)
            return bareMain(argc, argv, QString::fromLatin1(argv[i + 1]), qstrcmp(argv[i], "--hello") == 0);

    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    auto option = [&](const char *name, const QString &def) {
        const qsizetype i = args.indexOf(QLatin1String(name));
        return i > 0 && i + 1 < args.size() ? args[i + 1] : def;
    };
    const int runs = std::max(1, option("--runs", QStringLiteral("7")).toInt());
    const int settleMs = std::max(0, option("--settle-ms", QStringLiteral("1000")).toInt());
    QString exe = option("--exe", qEnvironmentVariable("QV_CLIENT_BIN"));
    if (exe.isEmpty())
        exe = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Quorvane"));
    const QFileInfo exeInfo(exe);
    const QString plugin = exeInfo.dir().filePath(QStringLiteral("libPravik.so"));
    if (!exeInfo.isExecutable() || !QFileInfo::exists(plugin)) {
        std::printf("bench_startup: %s or libPravik.so beside it is missing; build the client first "
                    "(cmake --build build), or pass --exe PATH\n",
                    qPrintable(exe));
        return 1;
    }

    ProbeServer server;
    if (!server.listening()) {
        std::printf("bench_startup: cannot listen on loopback\n");
        return 1;
    }

    // A private copy of the client's folder: the client reads quorvane.ini and writes client.cfg beside its
    // own (resolved) executable, so a link to the build folder would not do. The copy has its own name, so
    // nothing the client does by its executable's name can reach another copy running on this machine.
    QTemporaryDir root;
    if (!root.isValid()) {
        std::printf("bench_startup: no temporary folder\n");
        return 1;
    }
    QDir dir(root.path());
    for (const char *sub : {"bin", "home", "config", "cache", "data", "runtime"})
        dir.mkpath(QLatin1String(sub));
    QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString binDir = dir.filePath(QStringLiteral("bin"));
    const QString client = QDir(binDir).filePath(QStringLiteral("QuorvaneBench"));
    if (!copyFile(exeInfo.absoluteFilePath(), client) ||
        !copyFile(plugin, QDir(binDir).filePath(QStringLiteral("libPravik.so")))) {
        std::printf("bench_startup: cannot copy the client into %s\n", qPrintable(binDir));
        return 1;
    }
    {
        QFile ini(QDir(binDir).filePath(QStringLiteral("quorvane.ini")));
        if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
        ini.write(QStringLiteral("[program]\nhosts=127.0.0.1:%1\n").arg(server.port()).toUtf8());
    }

    // A second copy that logs itself in to a quorvane-sim of this run, as a user with automatic log-in does.
    bench::SimProcess sim;
    const quint16 simPort = sim.start(bench::SimProcess::locate(option("--sim", QString())), {});
    const QString loginDir = dir.filePath(QStringLiteral("login"));
    dir.mkpath(QStringLiteral("login"));
    const QString loginClient = QDir(loginDir).filePath(QStringLiteral("QuorvaneBench"));
    if (simPort) {
        if (!copyFile(exeInfo.absoluteFilePath(), loginClient) ||
            !copyFile(plugin, QDir(loginDir).filePath(QStringLiteral("libPravik.so"))))
            return 1;
        QFile ini(QDir(loginDir).filePath(QStringLiteral("quorvane.ini")));
        if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
        ini.write(QStringLiteral("[program]\nhosts=127.0.0.1:%1\n").arg(simPort).toUtf8());
        ini.close();
        tUserInfo user;
        user.UserName = QStringLiteral("demo001");
        user.PassWord = QStringLiteral("demo123456");
        user.rePwd = true;
        user.autoLogin = true;
        TSysInfo sys;
        if (!qv::config::SavePara(loginDir, user, sys).isEmpty()) {
            std::printf("bench_startup: cannot write client.cfg into %s\n", qPrintable(loginDir));
            return 1;
        }
    }

    QStringList platforms = option("--platforms", QString()).split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (platforms.isEmpty()) {
        platforms << QStringLiteral("offscreen");
        if (!qEnvironmentVariableIsEmpty("DISPLAY")) platforms << QStringLiteral("xcb");
    }

    std::printf(
        "bench_startup: %d runs each after one warm-up start, %d ms at rest, client %s, platforms %s\n", runs,
        settleMs, qPrintable(exeInfo.absoluteFilePath()), qPrintable(platforms.join(QLatin1Char(' '))));
    if (!platforms.contains(QLatin1String("xcb")))
        std::printf(
            "  (no display: run it under bench/on-display.sh to measure on a virtual X display too)\n");
    std::fflush(stdout);

    int failures = 0;
    for (const QString &platform : std::as_const(platforms)) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        env.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
        env.remove(QStringLiteral("QV_CLIENT_BIN"));
        std::printf("\n== platform %s%s\n", qPrintable(platform),
                    platform == QLatin1String("xcb")
                        ? qPrintable(QStringLiteral(" (DISPLAY=%1)").arg(qEnvironmentVariable("DISPLAY")))
                        : "");

        // Interleaved, so that a change of machine load touches every program alike.
        std::vector<RunResult> clientRuns, bareRuns, helloRuns, loggedRuns;
        std::vector<double> trueRuns;
        const QString self = QCoreApplication::applicationFilePath();
        const QStringList bareArgs{QStringLiteral("--bare"), QString::number(server.port())};
        const QStringList helloArgs{QStringLiteral("--hello"), QString::number(server.port())};
        for (int i = -1; i < runs; ++i) {
            const RunResult c = runOnce(server, client, {}, env, binDir, settleMs);
            const RunResult b = runOnce(server, self, bareArgs, env, binDir, settleMs);
            const RunResult h = runOnce(server, self, helloArgs, env, binDir, settleMs);
            const RunResult l =
                simPort ? runLoggedIn(sim, loginClient, env, loginDir, settleMs) : RunResult();
            const double t = timeTrue();
            if (i < 0) {
                if (!c.ok) {
                    std::printf("bench_startup: the client did not reach its login window\n");
                    return 1;
                }
                continue;
            }
            clientRuns.push_back(c);
            bareRuns.push_back(b);
            helloRuns.push_back(h);
            trueRuns.push_back(t);
            if (l.ok) loggedRuns.push_back(l);
            std::printf(
                "  run %d: client %7.1f ms %7.1f MiB   bare Qt %7.1f ms %7.1f MiB   logged in %7.1f ms "
                "%7.1f MiB   /bin/true %6.2f ms\n",
                i + 1, c.ms, c.atRest.rssKb / 1024.0, b.ms, b.atRest.rssKb / 1024.0, l.ms,
                l.atRest.rssKb / 1024.0, t);
            std::fflush(stdout);
        }

        const Summary cs = summarise(clientRuns);
        const Summary bs = summarise(bareRuns);
        const Summary hs = summarise(helloRuns);
        const Summary ls = summarise(loggedRuns);
        std::printf("\n");
        printSummary("Quorvane (login window)", cs, runs);
        printSummary("bare QApplication+QWidget", bs, runs);
        printSummary("the same saying hello", hs, runs);
        if (simPort) printSummary("Quorvane logged in, notice", ls, runs);
        const double trueMed = median(trueRuns);
        std::printf("  %-26s median %7.2f ms (min %.2f, max %.2f)\n", "/bin/true (process only)", trueMed,
                    *std::min_element(trueRuns.begin(), trueRuns.end()),
                    *std::max_element(trueRuns.begin(), trueRuns.end()));
        auto glLine = [](const char *name, const std::vector<RunResult> &v) {
            if (v.empty()) return;
            std::printf("  %-26s OpenGL driver mapped: %s   threads at rest: %d\n", name,
                        v.back().atRest.gl ? "yes" : "no", v.back().atRest.threads);
        };
        glLine("Quorvane (login window)", clientRuns);
        glLine("bare QApplication+QWidget", bareRuns);
        glLine("Quorvane logged in, notice", loggedRuns);
        if (cs.ok && bs.ok) {
            const double ratio = cs.medMs / bs.medMs;
            std::printf("\n  ratio client / bare Qt:  start %.2f   VmRSS at rest %.2f   Pss at rest %.2f\n",
                        ratio, double(cs.rssRest) / bs.rssRest, double(cs.pssRest) / bs.pssRest);
            std::printf("  ratio client / /bin/true: start %.1f\n", cs.medMs / trueMed);
            std::printf("  target: start to the login window within 1.5x the bare window: %.2f  %s\n", ratio,
                        ratio <= 1.5 ? "met" : "NOT met");
            if (hs.ok)
                std::printf("          and against the window saying hello (its fonts loaded): %.2f  %s\n",
                            cs.medMs / hs.medMs, cs.medMs / hs.medMs <= 1.5 ? "met" : "NOT met");
        }
        if (ls.ok) {
            const double mib = ls.rssRest / 1024.0;
            std::printf("  target: logged in (main window and notice) under 60 MiB resident: %.1f MiB  %s\n",
                        mib, mib < 60 ? "met" : "NOT met");
        }
        failures += runs - cs.ok;
    }
    return failures == 0 ? 0 : 1;
}
