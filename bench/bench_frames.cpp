// Many number task frames polling at once, headless, against a quorvane-sim started here.
//
// Prints, in this order:
//   - wake-ups at rest: timer events the client receives with the code page shown and nothing polled;
//   - event-loop latency percentiles: idle, then with the frames polling (a 10 ms probe timer);
//   - each frame's actual poll interval (p50, p99, max) and the time from an SMS injected into the simulator
//     to its text in a frame (p50, max);
//   - CPU time per poll, connections opened per poll (counted by a loopback proxy in front of the simulator),
//     memory per frame;
//   - the reference of the same run: a plain loop of kept-alive sockets doing the same requests at the same
//     period through the same proxy, and the client's CPU per poll as a ratio to it, in --rounds rounds
//     (default 5) in which client and reference take turns; the median ratio is the figure. Beside each, the
//     UI thread's wake-ups per poll (times its event loop went to sleep).
// The latency probe and the SMS injection run in the first measured phase only; CPU is measured in a second
// phase without them, so neither is counted as the client's work.
//
//   bench_frames [--frames N] [--seconds S] [--delay MS] [--sms N] [--rounds N] [--sim PATH] [--display]
//                [--seed N] [--tls]
// --display runs the page on the display of DISPLAY (bench/on-display.sh gives a virtual one) instead of
// offscreen, as the user sees it. SMS are injected at random moments (seeded by --seed), so their arrival
// falls on every phase of the frames' poll cycle.
// --tls: the simulator serves TLS with a throwaway certificate of a throwaway CA (the client trusts it
// through caFile), the reference's sockets do TLS too, and the TLS handshakes per poll are printed.
// --delay holds every "GetMsg" that long in the simulator (its "delay" fault), as a distant service would.
// The simulator is looked for beside this program (bin/quorvane-sim) unless --sim or QV_SIM_BIN names it.
#include "core/codes/CodePageLogic.h"
#include "core/codes/ExtractionSettings.h"
#include "core/codes/NumberTask.h"
#include "core/platform/AppSettings.h"
#include "core/service/ConnectionScheduler.h"
#include "core/service/ServiceClient.h"
#include "core/service/TlsConfig.h"
#include "core/shell/AppGlobals.h"
#include "ui/codes/CodePage.h"
#include "ui/codes/NumberTaskFrame.h"
#include "ui/service/WaitWindow.h"

#include "BenchSim.h"
#include "TestCertificates.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <deque>
#include <malloc.h>
#include <mutex>
#include <netinet/in.h>
#include <random>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

using bench::rssKiB;
using bench::simPost;
using bench::spin;

QElapsedTimer g_clock; // one time line for every thread of the benchmark

qint64 nowUs() {
    return g_clock.nsecsElapsed() / 1000;
}

bool g_tls = false;                  // --tls: the simulator, the client and the reference all speak TLS
std::atomic<int> g_ownHandshakes{0}; // made by the benchmark's own control requests

// One blocking control request over TLS on a connection of its own (any thread); the HTTP status, 0 on
// failure, the body in *reply.
int simRequestTls(quint16 port, const QByteArray &verb, const char *path, const QByteArray &json,
                  QByteArray *reply = nullptr) {
    QSslSocket sock;
    sock.setSslConfiguration(qv::net::tlsConfiguration());
    sock.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    if (!sock.waitForEncrypted(5000)) return 0;
    ++g_ownHandshakes;
    sock.write(verb + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
               "\r\nContent-Type: application/json\r\n" +
               "Connection: close\r\nContent-Length: " + QByteArray::number(json.size()) + "\r\n\r\n" + json);
    QByteArray all;
    while (sock.waitForReadyRead(5000) || sock.bytesAvailable())
        all += sock.readAll();
    all += sock.readAll();
    if (!all.startsWith("HTTP/1.1 ")) return 0;
    if (reply) *reply = all.mid(all.indexOf("\r\n\r\n") + 4);
    return all.mid(9, 3).toInt();
}

// The control POST of the run, plain or over TLS.
int controlPost(quint16 port, const char *path, const QByteArray &json) {
    return g_tls ? simRequestTls(port, "POST", path, json) : simPost(port, path, json);
}

// The TLS handshakes the simulator has made so far; -1 when it cannot tell.
int simHandshakes(quint16 port) {
    QByteArray body;
    if (simRequestTls(port, "GET", "/_sim/connections", {}, &body) != 200) return -1;
    return QJsonDocument::fromJson(body).object().value(QLatin1String("tls_handshakes")).toInt(-1);
}

// Forwards loopback connections to the simulator and counts them. Lives on its own thread so that it does not
// add to the event-loop latency being measured.
class CountingProxy : public QObject {
  public:
    explicit CountingProxy(quint16 target) : m_target(target) {}
    quint16 start() {
        m_server = new QTcpServer(this);
        m_server->setListenBacklogSize(SOMAXCONN); // a burst of new connections is not dropped
        if (!m_server->listen(QHostAddress::LocalHost, 0)) return 0;
        connect(m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *in = m_server->nextPendingConnection()) {
                ++accepted;
                in->setParent(m_server);
                in->setSocketOption(QAbstractSocket::LowDelayOption, 1);
                auto *out = new QTcpSocket(in);
                out->connectToHost(QHostAddress::LocalHost, m_target);
                out->setSocketOption(QAbstractSocket::LowDelayOption, 1);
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

// The heap the program holds in blocks it has not freed (glibc's count), apart from what malloc keeps free.
long heapInUseKiB() {
    return long(mallinfo2().uordblks / 1024);
}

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

// Counts the timer events delivered in the program, by the class of their receiver.
class WakeUpCounter : public QObject {
  public:
    bool eventFilter(QObject *obj, QEvent *ev) override {
        if (ev->type() == QEvent::Timer) {
            ++total;
            ++byClass[QString::fromLatin1(obj->metaObject()->className())];
        }
        return false;
    }
    int total = 0;
    QMap<QString, int> byClass;
};

double pct(std::vector<qint64> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p / 100.0 * double(v.size() - 1) + 0.5));
    return double(v[i]) / 1000.0; // ms from microseconds
}

void printLatency(const char *what, const std::vector<qint64> &s) {
    std::printf("%-30s samples %6zu  p50 %7.2f ms  p95 %7.2f ms  p99 %7.2f ms  max %8.2f ms\n", what,
                s.size(), pct(s, 50), pct(s, 95), pct(s, 99), pct(s, 100));
}

// Times the UI thread's event loop went to sleep: each is a wake-up later.
long g_sleeps = 0;

double cpuSeconds(int who = RUSAGE_SELF) {
    rusage ru{};
    getrusage(who, &ru);
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// SMS injected into the simulator, waiting to be seen in their frames.
struct SmsLedger {
    std::mutex mx;
    QHash<QString, qint64> pending; // number -> microseconds when the injection was asked for
    std::vector<qint64> delays;     // microseconds from injection to the text in the frame
    int injected = 0;
    int failed = 0;

    bool begin(const QString &number) {
        std::lock_guard<std::mutex> lk(mx);
        if (pending.contains(number)) return false;
        pending.insert(number, nowUs());
        return true;
    }
    void abandon(const QString &number) {
        std::lock_guard<std::mutex> lk(mx);
        pending.remove(number);
        ++failed;
    }
    void seen(const QString &number) {
        const qint64 t = nowUs();
        std::lock_guard<std::mutex> lk(mx);
        auto it = pending.find(number);
        if (it == pending.end()) return;
        delays.push_back(t - *it);
        pending.erase(it);
    }
};

// The moments of `count` injections over `ms`: one in each of `count` equal slots, at a random place in it,
// so that no schedule can line up with the poll cycle.
std::vector<qint64> injectionTimesUs(int count, int ms, unsigned seed) {
    std::mt19937 gen(seed);
    std::vector<qint64> out;
    const double slot = double(ms) * 1000.0 / std::max(1, count);
    std::uniform_real_distribution<double> within(0.0, slot);
    for (int k = 0; k < count; ++k)
        out.push_back(qint64(k * slot + within(gen)));
    return out;
}

// Injects `count` SMS over `ms` at random moments into the rented numbers in turn; a number whose last SMS
// has not been seen yet is passed over. Runs on a thread of its own.
void injectSms(quint16 simPort, const QStringList &numbers, int count, int ms, unsigned seed,
               SmsLedger *ledger) {
    if (numbers.isEmpty()) return;
    const qint64 start = nowUs();
    const std::vector<qint64> times = injectionTimesUs(count, ms, seed);
    int next = 0;
    for (int k = 0; k < count; ++k) {
        const qint64 due = start + times[size_t(k)];
        while (nowUs() < due)
            std::this_thread::sleep_for(std::chrono::microseconds(std::min<qint64>(2000, due - nowUs())));
        for (int tries = 0; tries < numbers.size(); ++tries) {
            const QString number = numbers.at(next++ % numbers.size());
            if (!ledger->begin(number)) continue;
            const QByteArray body = "{\"number\":\"" + number.toLatin1() + "\"}";
            if (controlPost(simPort, "/_sim/inject", body) == 200) {
                std::lock_guard<std::mutex> lk(ledger->mx);
                ++ledger->injected;
            } else {
                ledger->abandon(number);
            }
            break;
        }
    }
}

// Writes a request as the client does: one send() on the socket itself, not through QTcpSocket's buffer and
// another turn of the event loop; what the kernel does not take at once goes the buffered way.
void sendRequest(QTcpSocket *socket, const QByteArray &request) {
    if (g_tls) {
        // Through the TLS layer, written out at once, as the client's own connection does it.
        socket->write(request);
        socket->flush();
        return;
    }
    const ssize_t n = ::send(int(socket->socketDescriptor()), request.constData(), size_t(request.size()),
                             MSG_NOSIGNAL | MSG_DONTWAIT);
    const qsizetype sent = n < 0 ? 0 : qsizetype(n);
    if (sent < request.size()) socket->write(request.constData() + sent, request.size() - sent);
}

// The reference: pseudo-frames that each poll at the same period, one request at a time, over a pool of
// kept-alive sockets, with a plain HTTP/1.1 exchange: the request bytes written once, the reply framed by its
// Content-Length and its JSON read. Nothing else a client does.
class PlainPollers : public QObject {
  public:
    PlainPollers(quint16 port, const QString &cookie, const QStringList &numbers, int periodMs, int maxConns)
        : m_port(port), m_period(periodMs), m_maxConns(maxConns) {
        for (const QString &n : numbers) {
            const QByteArray body = qv::codepage::getMsgBody(QStringLiteral("1001"), n).toUtf8();
            Frame f;
            f.request =
                "POST /WebService.asmx/GetMsg HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
                "\r\nContent-Type: application/json;charset=utf-8\r\nCookie: " + cookie.toUtf8() +
                "\r\nContent-Length: " + QByteArray::number(body.size()) +
                "\r\nConnection: Keep-Alive\r\n\r\n" + body;
            f.timer = new QTimer(this);
            f.timer->setSingleShot(true);
            const int i = int(m_frames.size());
            connect(f.timer, &QTimer::timeout, this, [this, i] {
                m_queue.push_back(i);
                dispatch();
            });
            m_frames.push_back(f);
        }
    }
    void start() {
        // Spread over the period, as the code page spreads its frames.
        for (size_t i = 0; i < m_frames.size(); ++i)
            m_frames[i].timer->start(int(i * size_t(m_period) / m_frames.size()));
    }
    void stop() {
        for (Frame &f : m_frames)
            f.timer->stop();
        m_queue.clear();
        for (Conn *c : m_conns)
            c->socket->disconnectFromHost();
    }
    int polls = 0;
    int failures = 0;
    int connections() const { return int(m_conns.size()); }

  private:
    struct Frame {
        QByteArray request;
        QTimer *timer = nullptr;
    };
    struct Conn {
        QTcpSocket *socket = nullptr;
        QByteArray buffer;
        int frame = -1;
    };

    void dispatch() {
        while (!m_queue.empty()) {
            Conn *idle = nullptr;
            for (Conn *c : m_conns)
                if (c->frame < 0 && c->socket->state() == QAbstractSocket::ConnectedState) {
                    idle = c;
                    break;
                }
            if (!idle && int(m_conns.size()) < m_maxConns) idle = open();
            if (!idle) return;
            idle->frame = m_queue.front();
            m_queue.pop_front();
            sendRequest(idle->socket, m_frames[size_t(idle->frame)].request);
        }
    }
    // The reference over TLS: its own kept-alive QSslSocket per connection, one handshake each.
    QTcpSocket *openTls() {
        auto *tls = new QSslSocket(this);
        tls->setSslConfiguration(qv::net::tlsConfiguration());
        tls->connectToHostEncrypted(QStringLiteral("127.0.0.1"), m_port);
        if (!tls->waitForEncrypted(3000)) {
            delete tls;
            return nullptr;
        }
        tls->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        return tls;
    }
    Conn *open() {
        if (g_tls) {
            QTcpSocket *tls = openTls();
            if (!tls) return nullptr;
            auto *c = new Conn;
            c->socket = tls;
            connect(c->socket, &QTcpSocket::readyRead, this, [this, c] { onRead(c); });
            m_conns.push_back(c);
            return c;
        }
        auto *c = new Conn;
        c->socket = new QTcpSocket(this);
        c->socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        c->socket->connectToHost(QHostAddress::LocalHost, m_port);
        if (!c->socket->waitForConnected(3000)) {
            delete c->socket;
            delete c;
            return nullptr;
        }
        connect(c->socket, &QTcpSocket::readyRead, this, [this, c] { onRead(c); });
        m_conns.push_back(c);
        return c;
    }
    void onRead(Conn *c) {
        c->buffer += c->socket->readAll();
        for (;;) {
            const int headEnd = int(c->buffer.indexOf("\r\n\r\n"));
            if (headEnd < 0) return;
            const QByteArray head = c->buffer.left(headEnd).toLower();
            const int at = int(head.indexOf("content-length:"));
            const int length =
                at < 0 ? 0 : head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toInt();
            if (c->buffer.size() < headEnd + 4 + length) return;
            const QByteArray body = c->buffer.mid(headEnd + 4, length);
            c->buffer.remove(0, headEnd + 4 + length);
            const bool ok = head.startsWith("http/1.1 200") && QJsonDocument::fromJson(body).isObject();
            ++polls;
            failures += !ok;
            const int frame = c->frame;
            c->frame = -1;
            if (frame >= 0) m_frames[size_t(frame)].timer->start(m_period);
            dispatch();
        }
    }

    quint16 m_port;
    int m_period;
    int m_maxConns;
    std::vector<Frame> m_frames;
    std::vector<Conn *> m_conns;
    std::deque<int> m_queue;
};

} // namespace

// Whether --display was given: the page then goes to the real display, not offscreen. Taken out of the
// arguments, since Qt's X11 platform would read it as its own -display NAME.
bool takeDisplayFlag(int &argc, char **argv) {
    bool found = false;
    int out = 1;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--display") == 0)
            found = true;
        else
            argv[out++] = argv[i];
    }
    argc = out;
    argv[argc] = nullptr;
    return found;
}

int main(int argc, char **argv) {
    const bool onDisplay = takeDisplayFlag(argc, argv);
    if (!onDisplay) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    g_clock.start();
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                     [] { ++g_sleeps; });
    int frames = 100;
    int seconds = 15;
    int delayMs = 0;
    int smsCount = 60;
    int rounds = 5;
    unsigned seed = unsigned(QDateTime::currentMSecsSinceEpoch());
    QString sim;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--frames"))
            frames = qMax(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--seconds"))
            seconds = qMax(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--delay"))
            delayMs = qMax(0, args[++i].toInt());
        else if (args[i] == QLatin1String("--sms"))
            smsCount = qMax(0, args[++i].toInt());
        else if (args[i] == QLatin1String("--rounds"))
            rounds = qMax(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--sim"))
            sim = args[++i];
        else if (args[i] == QLatin1String("--seed"))
            seed = args[++i].toUInt();
    }
    g_tls = args.contains(QLatin1String("--tls"));
    // Made for this run only; the client trusts their CA as a private CA named by caFile.
    std::unique_ptr<qvtest::TestCertificates> certs;
    QStringList tlsArgs;
    if (g_tls) {
        certs = std::make_unique<qvtest::TestCertificates>();
        if (!certs->isValid()) {
            std::fprintf(stderr, "cannot make the throwaway certificates\n");
            return 2;
        }
        qv::AppSettings settings = qv::AppSettings::instance();
        settings.caFile = certs->caFile();
        qv::AppSettings::setInstance(settings);
        qv::net::installTlsConfiguration();
        tlsArgs = {QStringLiteral("--tls-cert"), certs->certFile(qvtest::TestCertificates::Good),
                   QStringLiteral("--tls-key"), certs->keyFile(qvtest::TestCertificates::Good)};
    }
    // The simulator: a free port, no SMS of its own during the run (only the injected ones).
    bench::SimProcess simProc;
    const quint16 simPort = simProc.start(
        bench::SimProcess::locate(sim),
        QStringList{QStringLiteral("--sms-delay"), QStringLiteral("3600000-3600000")} + tlsArgs);
    if (!simPort) return 2;
    auto endSim = [&simProc] { simProc.stop(); };
    if (delayMs > 0 && controlPost(simPort, "/_sim/fault",
                                   "{\"method\":\"GetMsg\",\"mode\":\"delay\",\"ms\":" +
                                       QByteArray::number(delayMs) + "}") != 200) {
        std::fprintf(stderr, "the simulator refused the GetMsg delay\n");
        endSim();
        return 2;
    }

    QThread proxyThread;
    CountingProxy proxy(simPort);
    proxy.moveToThread(&proxyThread);
    proxyThread.start();
    quint16 proxyPort = 0;
    QMetaObject::invokeMethod(
        &proxy, [&] { proxyPort = proxy.start(); }, Qt::BlockingQueuedConnection);
    const QString root = QStringLiteral("%1://127.0.0.1:%2/")
                             .arg(g_tls ? QStringLiteral("https") : QStringLiteral("http"))
                             .arg(proxyPort);
    // The proxy's own CPU time is not the client's: it is read on its thread and taken off.
    auto proxyCpu = [&] {
        double c = 0;
        QMetaObject::invokeMethod(
            &proxy, [&] { c = cpuSeconds(RUSAGE_THREAD); }, Qt::BlockingQueuedConnection);
        return c;
    };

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

    // Numbers that receive the injected SMS: rented with "block", so that their frames poll on after each.
    QStringList rented;
    if (smsCount > 0) {
        tGetMobParam p;
        p.o = QStringLiteral("0");
        p.pid = QStringLiteral("1001");
        p.block = QStringLiteral("1");
        p.cr = p.pr = p.cy = p.way = QStringLiteral("0");
        p.size = QString::number(qMin(10, frames));
        const tUserInfo r = code.GetMobNum(p);
        if (r.RetMob != QLatin1String("-1")) rented = qv::codepage::splitRentedNumbers(r.RetMob);
        if (rented.isEmpty())
            std::printf("no numbers rented (%s): no SMS figures\n", qPrintable(code.CodeErrMsg));
    }

    tfrmcode page;
    page.resize(1000, 700);
    page.show();
    waitWindow(); // made hidden, as the main window keeps it
    spin(300);

    std::printf("bench_frames: %d frames, GetCodeTime 1 s, GetMsg held %d ms by the simulator, 2 x %d s "
                "measured, quorvane-sim on port %u, platform %s, SMS seed %u\n",
                frames, delayMs, seconds, simPort, qPrintable(QGuiApplication::platformName()), seed);

    // At rest: the page and the hidden wait window, nothing polled.
    {
        WakeUpCounter counter;
        app.installEventFilter(&counter);
        spin(3000);
        app.removeEventFilter(&counter);
        QStringList who;
        for (auto it = counter.byClass.cbegin(); it != counter.byClass.cend(); ++it)
            who << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
        std::printf("wake-ups at rest: %d timer events in 3 s%s%s\n", counter.total,
                    who.isEmpty() ? "" : ": ", qPrintable(who.join(QStringLiteral(", "))));
    }

    LatencyProbe probe;
    probe.start();
    spin(3000);
    probe.stop();
    const std::vector<qint64> idle = probe.samples;
    printLatency("event loop, idle page", idle);

    // The frames: numbers nobody rents answer "no such number" (code -3), which keeps them polling like
    // frames waiting for their SMS.
    page.cuProinfo.PID = QStringLiteral("1001");
    page.cuProinfo.PName = QStringLiteral("bench");
    page.cuProinfo.Protype = QStringLiteral("0");
    SmsLedger ledger;
    bool measuring = false;
    std::vector<qint64> intervals;                  // microseconds between two polls of one frame
    QHash<TMobTask *, QPair<int, qint64>> lastPoll; // poll count and time of each frame's last poll
    int failedPolls = 0; // polls in the measured phases that ended without a reply that reads
    const long rssBefore = rssKiB();
    const long heapBefore = heapInUseKiB();
    for (int i = 0; i < frames; ++i) {
        const bool receives = i < rented.size();
        const QString number =
            receives ? rented.at(i) : QStringLiteral("170%1").arg(i, 8, 10, QLatin1Char('0'));
        Tframemob *f = page.AddFrame(number, receives);
        TMobTask *t = f->task();
        QObject::connect(t, &TMobTask::pollChanged, t, [t, &lastPoll, &intervals, &measuring, &failedPolls] {
            // A failed poll leaves the label as it is until one gets through: count it where it shows.
            if (t->pollFailed() && measuring) ++failedPolls;
            const int count = t->pollCount();
            auto it = lastPoll.find(t);
            if (it != lastPoll.end() && it->first == count) return; // the label changed, not a new poll
            const qint64 now = nowUs();
            if (it != lastPoll.end() && measuring) intervals.push_back(now - it->second);
            lastPoll.insert(t, qMakePair(count, now));
        });
        if (receives)
            QObject::connect(t, &TMobTask::smsArrived, t, [number, &ledger] { ledger.seen(number); });
    }
    spin(500);
    const long rssAfter = rssKiB();

    auto totalPolls = [&] {
        int n = 0;
        for (Tframemob *f : page.frames())
            n += f->task()->pollCount();
        return n;
    };
    spin(2500); // warm-up: connections open, the first polls spread over the period

    // Phase 1: latency and SMS, the probe running, SMS injected from a thread of its own.
    measuring = true;
    const int pollsA0 = totalPolls();
    const int connsA0 = proxy.accepted.load();
    const int handshakes0 = g_tls ? simHandshakes(simPort) : 0;
    const int ownHandshakes0 = g_ownHandshakes.load();
    std::atomic<bool> injected{false};
    std::thread injector([&] {
        injectSms(simPort, rented, rented.isEmpty() ? 0 : smsCount, seconds * 1000, seed, &ledger);
        injected = true;
    });
    probe.start();
    spin(seconds * 1000);
    probe.stop();
    // The injector may be a little behind its schedule: a join would hold the UI thread, and every poll with
    // it, for as long.
    while (!injected)
        spin(5);
    injector.join();
    const int pollsA = totalPolls() - pollsA0;
    const int connsA = proxy.accepted.load() - connsA0;

    // Phase 2: the client's cost alone.
    const int polls0 = totalPolls();
    const int conns0 = proxy.accepted.load();
    const double cpu0 = cpuSeconds() - proxyCpu();
    const double uiCpu0 = cpuSeconds(RUSAGE_THREAD);
    const long sleeps0 = g_sleeps;
    spin(seconds * 1000);
    const long sleeps = g_sleeps - sleeps0;
    const double cpu = cpuSeconds() - proxyCpu() - cpu0;
    const double uiCpu = cpuSeconds(RUSAGE_THREAD) - uiCpu0;
    const int polls = totalPolls() - polls0;
    const int conns = proxy.accepted.load() - conns0;
    // Less the handshakes of the benchmark's own control requests (the SMS injections among them).
    const int handshakes =
        g_tls ? simHandshakes(simPort) - handshakes0 - (g_ownHandshakes.load() - ownHandshakes0) : 0;
    measuring = false;
    int stopped = 0;
    for (Tframemob *f : page.frames())
        if (!f->trmget()->isActive() && !f->task()->busy()) ++stopped;
    const int schedulerConns = ConnectionScheduler::shared()->connections();

    printLatency("event loop, frames polling", probe.samples);
    printLatency("UI-thread CPU/slice, polling", probe.cpuSamples);
    std::printf("latency ratio p99 polling/idle: %.2f\n",
                pct(probe.samples, 99) / std::max(0.01, pct(idle, 99)));
    std::printf("poll interval per frame: p50 %.3f s  p99 %.3f s  max %.3f s  (%zu intervals; period %d ms + "
                "request)\n",
                pct(intervals, 50) / 1000, pct(intervals, 99) / 1000, pct(intervals, 100) / 1000,
                intervals.size(), 1000);
    {
        std::lock_guard<std::mutex> lk(ledger.mx);
        if (!rented.isEmpty())
            std::printf(
                "SMS injected to text in frame: p50 %.0f ms  max %.0f ms  (%zu of %d seen, %lld pending, "
                "%d refused; %lld numbers)\n",
                pct(ledger.delays, 50), pct(ledger.delays, 100), ledger.delays.size(), ledger.injected,
                qint64(ledger.pending.size()), ledger.failed, qint64(rented.size()));
        if (!rented.isEmpty() && !intervals.empty())
            std::printf(
                "  an SMS arriving at a random phase waits half a poll cycle on average: p50 about %.0f "
                "ms for the measured cycle of %.0f ms, plus one request\n",
                pct(intervals, 50) / 2, pct(intervals, 50));
    }
    std::printf("polls %d in %d s (%.1f per s, ideal %.1f per s); failed %d; frames stopped: %d\n",
                pollsA + polls, 2 * seconds, double(pollsA + polls) / (2 * seconds),
                frames * 1000.0 / (1000 + delayMs), failedPolls, stopped);
    const double cpuPerPoll = polls ? cpu * 1000.0 / polls : 0.0;
    const double wakesPerPoll = polls ? double(sleeps) / polls : 0.0;
    std::printf(
        "CPU time per poll: %.3f ms (%.1f%% of one core), of which the UI thread %.3f ms and other threads "
        "the rest; UI-thread wake-ups per poll %.2f\n",
        cpuPerPoll, 100.0 * cpu / seconds, polls ? uiCpu * 1000.0 / polls : 0.0, wakesPerPoll);
    std::printf("connections opened per poll: %.4f (%d new in the measured phases, %d in total since start; "
                "the posters' connections open %d)\n",
                (pollsA + polls) ? double(connsA + conns) / (pollsA + polls) : 0.0, connsA + conns,
                proxy.accepted.load(), schedulerConns);
    if (g_tls)
        std::printf(
            "TLS handshakes per poll: %.4f (%d new in the measured phases, counted by the simulator)\n",
            (pollsA + polls) ? double(handshakes) / (pollsA + polls) : 0.0, handshakes);
    std::printf("memory per frame: %.1f KiB (RSS %ld KiB before, %ld KiB after %d frames: %.1f MiB; target "
                "under 80 MiB with 100 frames)\n",
                double(rssAfter - rssBefore) / frames, rssBefore, rssAfter, frames, rssAfter / 1024.0);

    // CPU per poll against the reference, in rounds that take turns: the client (its first round is the
    // phase above), then the reference, then the client again with fresh frames, and so on. The machine's
    // load drifts over a run; the median of the rounds' ratios is the figure.
    QStringList numbers;
    for (int i = 0; i < frames; ++i)
        numbers << (i < rented.size() ? rented.at(i)
                                      : QStringLiteral("170%1").arg(i, 8, 10, QLatin1Char('0')));
    struct Cost {
        double cpu = 0;   // ms per poll
        double wakes = 0; // UI-thread wake-ups per poll
    };
    auto measureClient = [&] {
        for (int i = 0; i < frames; ++i)
            page.AddFrame(numbers.at(i), i < rented.size());
        spin(2500);
        const int p0 = totalPolls();
        const double c0 = cpuSeconds() - proxyCpu();
        const long s0 = g_sleeps;
        spin(seconds * 1000);
        const double c = cpuSeconds() - proxyCpu() - c0;
        const int p = totalPolls() - p0;
        const long s = g_sleeps - s0;
        page.ClearFrames();
        spin(500);
        return p ? Cost{c * 1000.0 / p, double(s) / p} : Cost{};
    };
    auto measureReference = [&] {
        PlainPollers ref(proxyPort, qv::app().sessionCookie, numbers, 1000,
                         ConnectionScheduler::shared()->capacity());
        ref.start();
        spin(2500);
        const int p0 = ref.polls;
        const double c0 = cpuSeconds() - proxyCpu();
        const long s0 = g_sleeps;
        spin(seconds * 1000);
        const double c = cpuSeconds() - proxyCpu() - c0;
        const int p = ref.polls - p0;
        const long s = g_sleeps - s0;
        ref.stop();
        spin(200);
        if (ref.failures) std::printf("reference: %d failed polls\n", ref.failures);
        return std::make_pair(p ? Cost{c * 1000.0 / p, double(s) / p} : Cost{}, ref.connections());
    };
    page.ClearFrames();
    spin(500);
    const long rssRemoved = rssKiB();
    std::printf("memory after the %d frames were removed: RSS %ld KiB, %+.1f MiB against before they were "
                "added (target: within 10 MiB); heap in use %+.1f MiB\n",
                frames, rssRemoved, double(rssRemoved - rssBefore) / 1024.0,
                double(heapInUseKiB() - heapBefore) / 1024.0);
    std::vector<double> ratios;
    for (int r = 1; r <= rounds; ++r) {
        const Cost client = r == 1 ? Cost{cpuPerPoll, wakesPerPoll} : measureClient();
        const auto [reference, refConns] = measureReference();
        const double ratio = reference.cpu > 0 ? client.cpu / reference.cpu : 0.0;
        ratios.push_back(ratio);
        std::printf(
            "round %d: CPU per poll, client %.3f ms, reference (plain kept-alive sockets, %d connections) "
            "%.3f ms, ratio %.2f; wake-ups per poll, client %.2f, reference %.2f\n",
            r, client.cpu, refConns, reference.cpu, ratio, client.wakes, reference.wakes);
        std::fflush(stdout);
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("CPU per poll, client/reference: %.2f (median of %d rounds; lowest %.2f, highest %.2f)\n",
                ratios[ratios.size() / 2], rounds, ratios.front(), ratios.back());

    qv::app().code = nullptr;
    qv::app().sysInfo = nullptr;
    qv::app().user = nullptr;
    QMetaObject::invokeMethod(
        &proxy, [&] { proxy.stop(); }, Qt::BlockingQueuedConnection);
    proxyThread.quit();
    proxyThread.wait();
    endSim();
    return 0;
}
