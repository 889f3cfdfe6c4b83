#pragma once
// What the benchmarks that talk to quorvane-sim share: starting one on a free loopback port, its control API,
// and waiting in the event loop.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <arpa/inet.h>
#include <cstdio>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace bench {

// The resident memory of this process.
inline long rssKiB() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

inline void spin(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// One blocking POST to the simulator's control API on a connection of its own; the HTTP status, 0 on failure.
inline int simPost(quint16 port, const char *path, const QByteArray &json) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int status = 0;
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0) {
        const QByteArray req = QByteArray("POST ") + path +
                               " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\n" +
                               "Content-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                               QByteArray::number(json.size()) + "\r\n\r\n" + json;
        if (::send(fd, req.constData(), size_t(req.size()), MSG_NOSIGNAL) == req.size()) {
            QByteArray reply;
            char buf[4096];
            ssize_t n;
            while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0)
                reply.append(buf, n);
            if (reply.startsWith("HTTP/1.1 ")) status = reply.mid(9, 3).toInt();
        }
    }
    ::close(fd);
    return status;
}

// A quorvane-sim of the benchmark's own, ended (by its handle) when this goes.
class SimProcess {
  public:
    // The program: `path`, else QV_SIM_BIN, else quorvane-sim beside this program.
    static QString locate(const QString &path) {
        if (!path.isEmpty()) return path;
        const QString env = qEnvironmentVariable("QV_SIM_BIN");
        return env.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/quorvane-sim") : env;
    }

    // Starts it on a free port with these further arguments; the port, 0 (with a message) on failure.
    quint16 start(const QString &program, const QStringList &args) {
        if (!QFileInfo(program).isExecutable()) {
            std::fprintf(stderr, "quorvane-sim not found at %s (build it, or pass --sim)\n",
                         qPrintable(program));
            return 0;
        }
        m_proc.setProgram(program);
        m_proc.setArguments(QStringList{QStringLiteral("--port"), QStringLiteral("0")} + args);
        m_proc.start();
        if (!m_proc.waitForStarted(5000)) {
            std::fprintf(stderr, "cannot start %s\n", qPrintable(program));
            return 0;
        }
        QElapsedTimer t;
        t.start();
        QByteArray line;
        while (!line.contains('\n') && t.elapsed() < 10000) {
            m_proc.waitForReadyRead(200);
            line += m_proc.readAllStandardOutput();
        }
        const QByteArray prefix = "listening on 127.0.0.1:";
        const int at = int(line.indexOf(prefix));
        m_port = at < 0 ? 0 : quint16(line.mid(at + prefix.size()).split('\n').first().trimmed().toUInt());
        if (!m_port) {
            std::fprintf(stderr, "no port line from the simulator\n");
            stop();
        }
        return m_port;
    }
    void stop() {
        if (m_proc.state() == QProcess::NotRunning) return;
        m_proc.terminate(); // SIGTERM to the simulator started above, by its handle
        if (!m_proc.waitForFinished(5000)) {
            m_proc.kill();
            m_proc.waitForFinished(3000);
        }
    }
    ~SimProcess() { stop(); }

    quint16 port() const { return m_port; }
    int post(const char *path, const QByteArray &json) const { return simPost(m_port, path, json); }

  private:
    QProcess m_proc;
    quint16 m_port = 0;
};

} // namespace bench
