// A long run of many number task frames polling while faults come and go at a quorvane-sim started here.
//
// Prints: the resident memory of the client at start, every minute and at the end, with its slope after the
// warm-up (least squares, MiB per 10 minutes); the frames still polling each minute and at the end; crashes
// of the client; stalls of its UI event loop over 100 ms (a 10 ms probe timer: count and the worst), and of
// them the client's own, in which the UI thread itself ran that long (the rest is the machine's load). As the
// reference of the same run, the same figures for an idle phase at the start (the code page shown, no
// frames).
//
//   bench_soak [--minutes N] [--warmup M] [--idle S] [--frames N] [--modes LIST|all] [--seed N] [--sim PATH]
//              [--verbose 1]
//
// The client (log-in, the code page and its frames) runs in a child process of this program: a crash or a
// hang is counted, and the client is started again for the rest of the run. This program does the rest
// (faults, SMS injection, the figures), so none of that is in the client's memory or event loop.
// --modes names the simulator's fault modes to use, "," separated; "all" adds the ones a simulator may not
// know yet (truncate, huge, trickle); a mode the simulator refuses is counted as such. --verbose 1 adds each
// fault as it goes on and off and the polls every 5 s. The simulator is looked for as bench_frames does.
#include "core/codes/CodePageLogic.h"
#include "core/codes/NumberTask.h"
#include "core/shell/PluginLoader.h"
#include "ui/codes/CodePage.h"
#include "ui/codes/NumberTaskFrame.h"
#include "ui/platform/WidgetPrompts.h"
#include "ui/service/WaitWindow.h"

#include "BenchSim.h"
#include "SimClient.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QLineEdit>
#include <QMap>
#include <QPointer>
#include <QProcess>
#include <QRandomGenerator>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <cstdio>
#include <malloc.h>
#include <memory>
#include <time.h>
#include <vector>

namespace {

using bench::rssKiB;
using bench::spin;

constexpr int kStallMs = 100;
constexpr qint64 kStartingMs = 10000;

QString loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("?");
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() >= 3 ? QString::fromLatin1(parts[0] + ' ' + parts[1] + ' ' + parts[2])
                             : QStringLiteral("?");
}

// Options of both sides; the child gets them on its command line.
struct Options {
    int minutes = 30;
    int warmup = 3;
    int idleSeconds = 60;
    int frames = 100;
    quint32 seed = 0;
    QString modes;
    QString sim;
    bool verbose = false;   // each fault as it goes on and off
    quint16 clientPort = 0; // set: this process is the client
};

// ============================================================================================================
// The client side.

qint64 threadCpuUs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
}

// How late a 10 ms timer fires on the UI thread: every lateness over kStallMs is a stall. On a loaded machine
// the lateness also holds the time the thread waited for a core; a stall in which the UI thread itself ran
// for over kStallMs is the client's own.
class StallProbe : public QObject {
  public:
    StallProbe() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed() / 1000;
            const qint64 cpu = threadCpuUs();
            if (m_last) {
                const qint64 late = std::max<qint64>(0, now - m_last - 10'000);
                const qint64 ran = cpu - m_lastCpu;
                if (late > kStallMs * 1000) {
                    ++m_f.stalls;
                    if (ran > kStallMs * 1000) ++m_f.ownStalls;
                }
                m_f.worstUs = std::max(m_f.worstUs, late);
                m_f.worstCpuUs = std::max(m_f.worstCpuUs, ran);
                ++m_f.samples;
            }
            m_last = now;
            m_lastCpu = cpu;
        });
        m_clock.start();
        m_timer.start();
    }
    void reset() { m_f = {}; }
    // stalls, worst lateness (us), own stalls, most UI-thread CPU in one slice (us), ticks
    QByteArray figures() const {
        return QByteArray::number(m_f.stalls) + ' ' + QByteArray::number(m_f.worstUs) + ' ' +
               QByteArray::number(m_f.ownStalls) + ' ' + QByteArray::number(m_f.worstCpuUs) + ' ' +
               QByteArray::number(m_f.samples);
    }

  private:
    struct {
        int stalls = 0;
        qint64 worstUs = 0;
        int ownStalls = 0;
        qint64 worstCpuUs = 0;
        int samples = 0;
    } m_f;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_lastCpu = 0;
};

void report(const QByteArray &line) {
    std::fputs("soak " + line + "\n", stdout);
    std::fflush(stdout);
}

// One frame place on the page: the frame in it is replaced by a fresh one when its task ends.
struct Slot {
    QString number;
    tProRecord project;
    bool receives = false; // a rented number: SMS are injected into it
};

class SoakClient : public QObject {
  public:
    SoakClient(tfrmcode *page, SimClient *client) : m_page(page), m_client(client) {
        QObject::connect(page, &tfrmcode::refreshUser, client->code.get(), &TCode::refreshUserInfo);
        QObject::connect(client->code.get(), &TCode::userInfoArrived, this,
                         [this](const tUserInfo &info, bool ok) {
                             if (ok) m_money = info.Money;
                         });
        // One frame at a time: frames end together, and a burst of new ones is not the client's steady work.
        m_replace.setInterval(20);
        QObject::connect(&m_replace, &QTimer::timeout, this, [this] { replaceOne(); });
        m_sample.setInterval(1000);
        QObject::connect(&m_sample, &QTimer::timeout, this, [this] { sample(); });
        m_userInfo.setInterval(20000);
        QObject::connect(&m_userInfo, &QTimer::timeout, m_client->code.get(), &TCode::refreshUserInfo);
        m_send.setInterval(60000);
        QObject::connect(&m_send, &QTimer::timeout, this, [this] { sendFromSendingFrames(); });
    }

    void start(const std::vector<Slot> &places) {
        m_slots = places;
        for (int i = 0; i < int(m_slots.size()); ++i)
            add(i);
        m_replace.start();
        m_sample.start();
        m_userInfo.start();
        m_send.start();
    }

    // Polls so far and frames whose last poll failed.
    QByteArray progress() const {
        int polls = m_pollsOfGone, failing = 0;
        for (Tframemob *f : m_page->frames()) {
            polls += f->task()->pollCount();
            failing += f->task()->pollFailed();
        }
        return QByteArray::number(polls) + ' ' + QByteArray::number(failing);
    }

    // The figures of the minute just ended; starts the next one.
    QByteArray minuteLine() {
        int polling = 0, stuck = 0, failing = 0;
        for (Tframemob *f : m_page->frames()) {
            Watch &w = m_watch[f->objectName()];
            // A frame added in the last seconds (in place of one that ended) has its first poll still ahead.
            const bool starting =
                w.born.isValid() && w.born.elapsed() < kStartingMs && f->trmget()->isActive();
            const bool polled = f->task()->pollCount() > w.pollsAtMark && w.seenIdle;
            if (polled || starting)
                ++polling;
            else if (!f->task()->ended())
                ++stuck;
            failing += f->task()->pollFailed();
            w.pollsAtMark = f->task()->pollCount();
            w.seenIdle = !f->task()->busy();
            w.born.invalidate();
        }
        int polls = 0;
        for (Tframemob *f : m_page->frames())
            polls += f->task()->pollCount();
        const QByteArray line = QByteArray::number(rssKiB()) + ' ' + QByteArray::number(polling) + ' ' +
                                QByteArray::number(stuck) + ' ' + QByteArray::number(m_replaced) + ' ' +
                                QByteArray::number(m_pollsOfGone + polls) + ' ' +
                                QByteArray::number(m_failures) + ' ' + QByteArray::number(failing) + ' ' +
                                QByteArray::number(m_sms) + ' ' + QByteArray::number(m_codes) + ' ' +
                                QByteArray::number(m_sends) + ' ' +
                                (m_money.isEmpty() ? QByteArray("?") : m_money.toLatin1());
        return line;
    }

  private:
    struct Watch {
        int pollsAtMark = 0;
        bool seenIdle = false; // a poll ended (or none was in flight) at a sample since the mark
        QElapsedTimer born;    // valid until the first mark after the frame was added
    };

    void add(int slot) {
        const Slot &s = m_slots[size_t(slot)];
        m_page->cuProinfo = s.project;
        // Every frame with "block", so that it polls on after an SMS (or a reply that reads as one).
        Tframemob *f = m_page->AddFrame(s.number, true);
        m_slotOf.insert(f->objectName(), slot);
        Watch w;
        w.born.start();
        m_watch.insert(f->objectName(), w);
        TMobTask *t = f->task();
        const QString name = f->objectName();
        auto failed = std::make_shared<bool>(false);
        QObject::connect(t, &TMobTask::pollChanged, this, [this, t, name, failed] {
            if (t->pollFailed() && !*failed) ++m_failures;
            *failed = t->pollFailed();
            if (t->ended() && !m_ending.contains(name)) m_ending << name;
        });
        QObject::connect(t, &TMobTask::smsArrived, this, [this] { ++m_sms; });
        QObject::connect(t, &TMobTask::codeFound, this, [this] { ++m_codes; });
    }

    void replaceOne() {
        if (m_ending.isEmpty()) return;
        const QString name = m_ending.takeFirst();
        Tframemob *f = m_page->frame(name);
        const int slot = m_slotOf.take(name);
        m_watch.remove(name);
        if (!f) return;
        m_pollsOfGone += f->task()->pollCount();
        m_page->DelFrame(name);
        add(slot);
        ++m_replaced;
    }

    void sample() {
        for (Tframemob *f : m_page->frames())
            if (!f->task()->busy()) m_watch[f->objectName()].seenIdle = true;
    }

    void sendFromSendingFrames() {
        for (Tframemob *f : m_page->frames()) {
            if (f->task()->protype() != 2 || f->task()->smsSent() || f->task()->ended()) continue;
            f->edtsms->setText(QStringLiteral("soak %1").arg(++m_sends));
            f->btnsendClick();
        }
    }

    tfrmcode *m_page;
    SimClient *m_client;
    std::vector<Slot> m_slots;
    QHash<QString, int> m_slotOf;
    QHash<QString, Watch> m_watch;
    QStringList m_ending;
    QTimer m_replace, m_sample, m_userInfo, m_send;
    int m_replaced = 0;
    int m_pollsOfGone = 0;
    int m_failures = 0; // polls that failed after one that did not
    int m_sms = 0;
    int m_codes = 0;
    int m_sends = 0;
    QString m_money;
};

tProRecord projectRecord(TCode &code, const QString &pid) {
    tFavParam p;
    p.Pno = QStringLiteral("1");
    p.size = QStringLiteral("10");
    p.id = pid;
    p.atype = QStringLiteral("0");
    const tListRecord r = code.GetFavList(p);
    if (const tProListPtr list = r.proList())
        for (const tProRecord &rec : *list)
            if (rec.PID == pid) return rec;
    tProRecord rec;
    rec.PID = pid;
    rec.PName = QStringLiteral("soak");
    rec.Protype = QStringLiteral("0");
    return rec;
}

QStringList rent(TCode &code, const QString &pid, int count) {
    tGetMobParam p;
    p.o = QStringLiteral("0");
    p.pid = pid;
    p.block = QStringLiteral("1");
    p.cr = p.pr = p.cy = p.way = QStringLiteral("0");
    p.size = QString::number(count);
    const tUserInfo r = code.GetMobNum(p);
    return r.RetMob == QLatin1String("-1") ? QStringList() : qv::codepage::splitRentedNumbers(r.RetMob);
}

int runClient(const Options &o) {
    StallProbe probe;
    SimClient client(QStringLiteral("http://127.0.0.1:%1/").arg(o.clientPort));
    if (!client.login(QStringLiteral("demo001"), QStringLiteral("demo123456"))) {
        std::fprintf(stderr, "log-in failed: %s\n", qPrintable(client.code->CodeErrMsg));
        return 2;
    }
    TCode &code = *client.code;
    code.RelaseMob(QString()); // numbers of a client that ended before this one

    // Numbers that receive SMS, rented with "block" so that their frames poll on after each: most for a
    // receiving project, two for one that also sends. The other frames poll numbers nobody rents, answered
    // "no such number" (code -3), which keeps them polling like frames waiting for their SMS.
    const tProRecord receiving = projectRecord(code, QStringLiteral("1001"));
    const tProRecord sending = projectRecord(code, QStringLiteral("1008"));
    std::vector<Slot> places;
    for (const QString &n : rent(code, sending.PID, 2))
        places.push_back({n, sending, true});
    for (const QString &n : rent(code, receiving.PID, 8))
        places.push_back({n, receiving, true});
    QStringList rented;
    for (const Slot &s : places)
        rented << s.number;
    report("rented " + rented.join(QLatin1Char(';')).toLatin1());
    for (int i = int(places.size()); i < o.frames; ++i)
        places.push_back({QStringLiteral("170%1").arg(i, 8, 10, QLatin1Char('0')), receiving, false});
    places.resize(size_t(o.frames));

    tfrmcode page;
    page.resize(1000, 700);
    page.show();
    waitWindow(); // made hidden, as the main window keeps it
    spin(300);

    report("start " + QByteArray::number(rssKiB()));
    if (o.idleSeconds > 0) {
        probe.reset();
        spin(o.idleSeconds * 1000);
        report("idle " + QByteArray::number(rssKiB()) + ' ' + probe.figures());
    }

    // From here on notices go as the program shows them: toasts of the plug-in (beside this program), which
    // without it would be modal boxes nobody closes.
    TPlugin plugin(0);
    if (plugin.isLoaded()) {
        qv::app().plugin = &plugin;
        qv::setPrompts(&qv::WidgetPrompts::instance());
    } else {
        std::fprintf(stderr, "the plug-in was not found beside this program: notices are not shown\n");
    }
    SoakClient soak(&page, &client);
    soak.start(places);
    report("polling " + QByteArray::number(page.frames().size()));
    QTimer progress;
    QObject::connect(&progress, &QTimer::timeout, &soak, [&soak] { report("progress " + soak.progress()); });
    if (o.verbose) progress.start(5000);
    // Minute lines from here: the frames' creation is in the first one.
    for (int m = 1; m <= o.minutes; ++m) {
        probe.reset();
        spin(60000);
        report("minute " + QByteArray::number(m) + ' ' + soak.minuteLine() + ' ' + probe.figures() + ' ' +
               QByteArray::number(qint64(mallinfo2().uordblks / 1024)));
    }
    page.ClearFrames();
    qv::setPrompts(nullptr);
    qv::app().plugin = nullptr;
    code.RelaseMob(QString());
    spin(200);
    report("done");
    return 0;
}

// ============================================================================================================
// The benchmark side.

// The simulator's fault modes; `later` ones are used only when --modes names them (or "all").
struct FaultMode {
    const char *name;
    const char *json; // members after "method"; %1 is a random time in ms from the range
    int minMs, maxMs;
    bool later;
};
const FaultMode kModes[] = {
    {"delay", R"("mode":"delay","ms":%1)", 500, 5000, false},
    {"hang", R"("mode":"hang","ms":%1)", 5000, 40000, false},
    {"status", R"("mode":"status","status":500)", 0, 0, false},
    {"html", R"("mode":"html")", 0, 0, false},
    {"close", R"("mode":"close","count":0)", 0, 0, false},
    {"malformed", R"("mode":"malformed")", 0, 0, false},
    // Raw replies that no reading takes for an SMS: an inner "code" that reads as 0 (missing, or not a
    // number) is an SMS by the protocol, and would end the polling of a frame without "block" by right.
    {"raw", R"("mode":"raw","d":[1,2])", 0, 0, false},
    {"raw", R"("mode":"raw","d":null)", 0, 0, false},
    {"raw", R"("mode":"raw","d":"{\"code\":\"-1\"}")", 0, 0, false},
    {"truncate", R"("mode":"truncate")", 0, 0, true},
    {"huge", R"("mode":"huge","size":4194304)", 0, 0, true},
    {"trickle", R"("mode":"trickle","ms":%1)", 50, 400, true},
};

// The methods faulted, by weight: the poll mostly, then the user information and the other background calls.
const std::pair<const char *, int> kMethods[] = {
    {"GetMsg", 6}, {"GetUserInfo", 1}, {"GetMsgRecord", 1}, {"SendSms", 1}, {"GetSendSmsStat", 1},
};

std::vector<const FaultMode *> selectedModes(const QString &modes) {
    const QStringList wanted = modes.split(QLatin1Char(','), Qt::SkipEmptyParts);
    std::vector<const FaultMode *> out;
    for (const FaultMode &m : kModes)
        if (modes == QLatin1String("all") ||
            (wanted.isEmpty() ? !m.later : wanted.contains(QLatin1String(m.name))))
            out.push_back(&m);
    return out;
}

struct Row {
    int minute = 0; // of the whole run
    double rssMiB = 0;
    double heapMiB = 0;  // in use by malloc: grows with a leak, not with the heap's fragmentation
    QList<QByteArray> f; // the client's figures
};

class Soak : public QObject {
  public:
    Soak(const Options &o, quint16 simPort)
        : m_o(o), m_sim(simPort), m_rng(o.seed), m_modes(selectedModes(o.modes)) {
        m_home.setAutoRemove(true);
        m_watchdog.setInterval(10000);
        connect(&m_watchdog, &QTimer::timeout, this, [this] {
            if (m_child && m_sinceLine.elapsed() > 150000) {
                std::printf("client silent for 150 s: ended as hung\n");
                ++m_hangs;
                m_child->kill(); // the child started by this program, by its handle
            }
        });
        m_fault.setSingleShot(true);
        connect(&m_fault, &QTimer::timeout, this, [this] { switchFault(); });
        m_inject.setSingleShot(true);
        connect(&m_inject, &QTimer::timeout, this, [this] { injectSms(); });
    }

    void start() {
        m_clock.start();
        m_watchdog.start();
        startClient(m_o.minutes, m_o.idleSeconds);
    }

    int exitCode = 0;

  private:
    int ms(int lo, int hi) { return lo + int(m_rng.bounded(quint32(hi - lo + 1))); }

    void startClient(int minutes, int idleSeconds) {
        m_minuteBase = m_rows.isEmpty() ? 0 : m_rows.last().minute;
        m_segmentStart = m_rows.size();
        m_child = new QProcess(this);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *v : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
            env.insert(QString::fromLatin1(v), m_home.path() + QLatin1Char('/') + QString::fromLatin1(v));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_child->setProcessEnvironment(env);
        m_child->setStandardErrorFile(m_home.path() + QStringLiteral("/client-stderr.log"),
                                      QIODevice::Append);
        m_child->setProgram(QCoreApplication::applicationFilePath());
        m_child->setArguments({QStringLiteral("--client"), QString::number(m_sim),
                               QStringLiteral("--minutes"), QString::number(minutes),
                               QStringLiteral("--idle"), QString::number(idleSeconds),
                               QStringLiteral("--frames"), QString::number(m_o.frames),
                               QStringLiteral("--verbose"), QString::number(int(m_o.verbose))});
        connect(m_child, &QProcess::readyReadStandardOutput, this, [this] {
            while (m_child && m_child->canReadLine())
                onLine(m_child->readLine().trimmed());
        });
        connect(m_child, &QProcess::finished, this,
                [this](int code, QProcess::ExitStatus st) { onFinished(code, st); });
        m_sinceLine.start();
        m_child->start();
    }

    void onFinished(int code, QProcess::ExitStatus st) {
        m_child->deleteLater();
        m_child = nullptr;
        m_fault.stop();
        m_inject.stop();
        clearFaults();
        if (m_done) {
            finish();
            return;
        }
        ++m_crashes;
        const int at = m_rows.isEmpty() ? 0 : m_rows.last().minute;
        std::printf("client ended abnormally in minute %d (%s %d); started again\n", at + 1,
                    st == QProcess::CrashExit ? "signal/crash, exit" : "exit code", code);
        std::fflush(stdout);
        const int left = m_o.minutes - at;
        if (left < 1 || m_crashes > 20) {
            exitCode = 1;
            finish();
            return;
        }
        startClient(left, 0);
    }

    void onLine(const QByteArray &line) {
        m_sinceLine.restart();
        if (!line.startsWith("soak ")) return;
        const QList<QByteArray> f = line.mid(5).split(' ');
        const QByteArray &what = f.first();
        if (what == "rented") {
            m_numbers = QString::fromLatin1(f.value(1)).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        } else if (what == "start") {
            if (m_rows.isEmpty()) m_startRss = f.value(1).toDouble() / 1024;
        } else if (what == "idle") {
            m_idle = f;
        } else if (what == "polling") {
            std::printf("%s frames polling; faults and SMS from now on\n", f.value(1).constData());
            std::printf("minute   RSS MiB  heap MiB  polling  stuck  replaced    polls  failures  failing   "
                        "sms  codes  "
                        "sends  balance  stalls  worst ms   own  cpu ms  load\n");
            std::fflush(stdout);
            m_fault.start(ms(5000, 20000));
            m_inject.start(ms(5000, 15000));
        } else if (what == "minute") {
            Row r;
            r.minute = m_minuteBase + f.value(1).toInt();
            r.rssMiB = f.value(2).toDouble() / 1024;
            r.f = f.mid(3);
            r.heapMiB = r.f.value(15).toDouble() / 1024;
            m_rows << r;
            std::printf("%6d  %8.1f  %8.1f  %7s  %5s  %8s  %7s  %8s  %7s  %4s  %5s  %5s  %7s  %6s  %8.1f  "
                        "%4s  %6.1f  %s\n",
                        r.minute, r.rssMiB, r.heapMiB, r.f.value(0).constData(), r.f.value(1).constData(),
                        r.f.value(2).constData(), r.f.value(3).constData(), r.f.value(4).constData(),
                        r.f.value(5).constData(), r.f.value(6).constData(), r.f.value(7).constData(),
                        r.f.value(8).constData(), r.f.value(9).constData(), r.f.value(10).constData(),
                        r.f.value(11).toDouble() / 1000, r.f.value(12).constData(),
                        r.f.value(13).toDouble() / 1000, qPrintable(loadAverage()));
            std::fflush(stdout);
        } else if (what == "progress") {
            std::printf("%7.1f s  polls %s, failing %s\n", double(m_clock.elapsed()) / 1000,
                        f.value(1).constData(), f.value(2).constData());
        } else if (what == "done") {
            m_done = true;
        }
    }

    void switchFault() {
        if (m_modes.empty()) return;
        if (m_faultOn) {
            clearFaults();
            m_fault.start(ms(5000, 20000));
            return;
        }
        // Each mode as often as the others, whatever number of rows it has.
        QStringList names;
        for (const FaultMode *m : m_modes)
            if (!names.contains(QLatin1String(m->name))) names << QLatin1String(m->name);
        const QString name = names.at(int(m_rng.bounded(quint32(names.size()))));
        std::vector<const FaultMode *> rows;
        for (const FaultMode *m : m_modes)
            if (name == QLatin1String(m->name)) rows.push_back(m);
        const FaultMode *mode = rows[m_rng.bounded(quint32(rows.size()))];
        int total = 0;
        for (const auto &m : kMethods)
            total += m.second;
        int pick = int(m_rng.bounded(quint32(total)));
        const char *method = kMethods[0].first;
        for (const auto &m : kMethods)
            if ((pick -= m.second) < 0) {
                method = m.first;
                break;
            }
        QString params = QString::fromLatin1(mode->json);
        if (params.contains(QLatin1String("%1"))) params = params.arg(ms(mode->minMs, mode->maxMs));
        const QByteArray body = "{\"method\":\"" + QByteArray(method) + "\"," + params.toLatin1() + "}";
        const int status = bench::simPost(m_sim, "/_sim/fault", body);
        if (m_o.verbose)
            std::printf("%7.1f s  fault %s: %s\n", double(m_clock.elapsed()) / 1000, body.constData(),
                        status == 200 ? "on" : "refused");
        if (status == 200) {
            m_faultOn = true;
            ++m_faultCount[QString::fromLatin1(mode->name)];
            ++m_methodCount[QString::fromLatin1(method)];
        } else {
            ++m_faultRefused[QString::fromLatin1(mode->name)];
        }
        m_fault.start(ms(5000, 25000));
    }

    void clearFaults() {
        if (!m_faultOn) return;
        bench::simPost(m_sim, "/_sim/fault/clear", "{}");
        m_faultOn = false;
        if (m_o.verbose) std::printf("%7.1f s  faults cleared\n", double(m_clock.elapsed()) / 1000);
    }

    void injectSms() {
        if (!m_numbers.isEmpty()) {
            const QString n = m_numbers.at(int(m_rng.bounded(quint32(m_numbers.size()))));
            if (bench::simPost(m_sim, "/_sim/inject", "{\"number\":\"" + n.toLatin1() + "\"}") == 200)
                ++m_injected;
            else
                ++m_injectRefused;
        }
        m_inject.start(ms(5000, 15000));
    }

    // Least squares over the rows after the warm-up of the last client process; MiB per 10 minutes.
    bool slope(double Row::*of, double *perTen, int *from, int *to) const {
        std::vector<std::pair<double, double>> pts;
        const int warm = m_minuteBase + m_o.warmup;
        for (qsizetype i = m_segmentStart; i < m_rows.size(); ++i)
            if (m_rows[i].minute > warm) pts.emplace_back(m_rows[i].minute, m_rows[i].*of);
        if (pts.size() < 2) return false;
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (const auto &[x, y] : pts) {
            sx += x;
            sy += y;
            sxx += x * x;
            sxy += x * y;
        }
        const double n = double(pts.size());
        const double den = n * sxx - sx * sx;
        if (den == 0) return false;
        *perTen = 10 * (n * sxy - sx * sy) / den;
        *from = int(pts.front().first);
        *to = int(pts.back().first);
        return true;
    }

    static QString counts(const QMap<QString, int> &m) {
        QStringList out;
        for (auto it = m.cbegin(); it != m.cend(); ++it)
            out << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
        return out.isEmpty() ? QStringLiteral("none") : out.join(QStringLiteral(", "));
    }

    void finish() {
        m_watchdog.stop();
        std::printf("\n");
        if (m_idle.size() >= 7)
            std::printf(
                "idle reference (%d s, the page shown, no frames): RSS %.1f -> %.1f MiB; stalls over %d ms: "
                "%d, worst lateness %.1f ms; own stalls %d, most UI-thread CPU between two probe ticks %.1f "
                "ms "
                "(%d probe ticks)\n",
                m_o.idleSeconds, m_startRss, m_idle[1].toDouble() / 1024, kStallMs, m_idle[2].toInt(),
                m_idle[3].toDouble() / 1000, m_idle[4].toInt(), m_idle[5].toDouble() / 1000,
                m_idle[6].toInt());
        int stalls = 0, own = 0;
        double worst = 0, worstCpu = 0;
        for (const Row &r : m_rows) {
            stalls += r.f.value(10).toInt();
            worst = std::max(worst, r.f.value(11).toDouble() / 1000);
            own += r.f.value(12).toInt();
            worstCpu = std::max(worstCpu, r.f.value(13).toDouble() / 1000);
        }
        if (!m_rows.isEmpty()) {
            const Row &last = m_rows.last();
            std::printf("polling (%d minutes): RSS %.1f MiB at start, %.1f MiB at the end", last.minute,
                        m_startRss, last.rssMiB);
            double perTen = 0;
            int from = 0, to = 0;
            double heapPerTen = 0;
            if (slope(&Row::rssMiB, &perTen, &from, &to) && slope(&Row::heapMiB, &heapPerTen, &from, &to))
                std::printf(
                    "; slope %+.2f MiB per 10 minutes (least squares, minutes %d-%d); heap in use %.1f MiB "
                    "at the end, slope %+.2f MiB per 10 minutes\n",
                    perTen, from, to, last.heapMiB, heapPerTen);
            else
                std::printf("; too few minutes after the warm-up for a slope\n");
            std::printf(
                "frames polling at the end: %s of %d (stuck %s); replaced after their task's end: %s\n",
                last.f.value(0).constData(), m_o.frames, last.f.value(1).constData(),
                last.f.value(2).constData());
            std::printf(
                "stalls over %d ms: %d, worst lateness %.1f ms; own stalls (the UI thread itself ran over "
                "%d ms) %d, most UI-thread CPU between two probe ticks %.1f ms\n",
                kStallMs, stalls, worst, kStallMs, own, worstCpu);
            std::printf("SMS injected %d (%d refused), shown %s, codes %s; SMS sent %s\n", m_injected,
                        m_injectRefused, last.f.value(6).constData(), last.f.value(7).constData(),
                        last.f.value(8).constData());
        } else {
            std::printf("no minute completed\n");
        }
        std::printf("crashes: %d (of them hangs ended by the watchdog: %d)\n", m_crashes, m_hangs);
        std::printf("faults switched on: %s; by method: %s; refused by the simulator: %s\n",
                    qPrintable(counts(m_faultCount)), qPrintable(counts(m_methodCount)),
                    qPrintable(counts(m_faultRefused)));
        QFile err(m_home.path() + QStringLiteral("/client-stderr.log"));
        const QList<QByteArray> errLines =
            err.open(QIODevice::ReadOnly) ? err.readAll().split('\n') : QList<QByteArray>();
        std::printf("client's standard error: %lld lines%s\n",
                    qint64(std::max<qsizetype>(0, errLines.size() - 1)),
                    errLines.size() > 1 ? ", the first ones:" : "");
        for (qsizetype i = 0; i < std::min<qsizetype>(3, errLines.size() - 1); ++i)
            std::printf("  %s\n", errLines[i].left(200).constData());
        std::printf("load average at the end: %s\n", qPrintable(loadAverage()));
        std::fflush(stdout);
        QCoreApplication::exit(exitCode);
    }

    Options m_o;
    quint16 m_sim;
    QRandomGenerator m_rng;
    std::vector<const FaultMode *> m_modes;
    QTemporaryDir m_home;
    QProcess *m_child = nullptr;
    QElapsedTimer m_sinceLine, m_clock;
    QTimer m_watchdog, m_fault, m_inject;
    bool m_faultOn = false;
    bool m_done = false;
    int m_crashes = 0, m_hangs = 0;
    int m_injected = 0, m_injectRefused = 0;
    QStringList m_numbers;
    QList<QByteArray> m_idle;
    double m_startRss = 0;
    QList<Row> m_rows;
    int m_minuteBase = 0;
    qsizetype m_segmentStart = 0;
    QMap<QString, int> m_faultCount, m_methodCount, m_faultRefused;
};

Options parse(const QStringList &args) {
    Options o;
    o.seed = QRandomGenerator::global()->generate();
    for (int i = 1; i + 1 < args.size(); ++i) {
        const QString &a = args[i];
        const QString v = args[i + 1];
        if (a == QLatin1String("--minutes"))
            o.minutes = qMax(1, v.toInt());
        else if (a == QLatin1String("--warmup"))
            o.warmup = qMax(0, v.toInt());
        else if (a == QLatin1String("--idle"))
            o.idleSeconds = qMax(0, v.toInt());
        else if (a == QLatin1String("--frames"))
            o.frames = qMax(1, v.toInt());
        else if (a == QLatin1String("--modes"))
            o.modes = v;
        else if (a == QLatin1String("--seed"))
            o.seed = v.toUInt();
        else if (a == QLatin1String("--sim"))
            o.sim = v;
        else if (a == QLatin1String("--verbose") && v == QLatin1String("1"))
            o.verbose = true;
        else if (a == QLatin1String("--client"))
            o.clientPort = quint16(v.toUInt());
        else
            continue;
        ++i;
    }
    return o;
}

} // namespace

int main(int argc, char **argv) {
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const Options o = parse(args);
    if (o.clientPort) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        // As the program: a closing popup must not end the run.
        QApplication::setQuitOnLastWindowClosed(false);
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        return runClient(o);
    }

    QCoreApplication app(argc, argv);
    bench::SimProcess sim;
    // No SMS of the simulator's own: only the injected ones, so that the balance lasts the run.
    const quint16 port = sim.start(bench::SimProcess::locate(o.sim),
                                   {QStringLiteral("--sms-delay"), QStringLiteral("3600000-3600000")});
    if (!port) return 2;
    Soak soak(o, port);
    QStringList modes;
    for (const FaultMode *m : selectedModes(o.modes))
        if (!modes.contains(QLatin1String(m->name))) modes << QLatin1String(m->name);
    std::printf(
        "bench_soak: %d frames polling every 1 s for %d minutes (warm-up %d, idle reference %d s), seed "
        "%u, quorvane-sim on port %u, load average %s\n",
        o.frames, o.minutes, o.warmup, o.idleSeconds, o.seed, port, qPrintable(loadAverage()));
    std::printf("faults: one at a time, on for 5-25 s, off for 5-20 s; modes %s; methods GetMsg (6 in 10), "
                "GetUserInfo, GetMsgRecord, SendSms, GetSendSmsStat\n",
                qPrintable(modes.join(QLatin1Char(','))));
    std::printf(
        "frames: all with \"block\"; 10 numbers rented (8 of project 1001, 2 of 1008 which also sends, once "
        "a minute), SMS injected into them every 5-15 s; the others poll numbers nobody rents. A frame "
        "whose task ends (5 minutes) is replaced by a fresh frame for the same number; the client runs "
        "in a child process, restarted after a crash\n");
    std::fflush(stdout);
    soak.start();
    return app.exec();
}
