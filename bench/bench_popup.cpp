// Memory of the notice web popup: what the client holds with no popup, with one notice open, and after it
// closed. The web engine lives in its own library that the client loads for the first popup only, and the
// engine runs pages in helper processes; so each row gives this process's resident memory (VmRSS), that of
// its helper processes (all descendants), and whether the engine's library is mapped at all.
//
// The notice is served by a loopback server of this program; the page is the size of a real notice.
//   bench_popup [--settle-ms M]
#include "ScriptedServer.h"
#include "ui/shell/NoticePopup.h"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <cstdio>
#include <unistd.h>

namespace {

qint64 rssKb(const QString &pid) {
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLongLong();
    return 0;
}

// Resident memory of every descendant of this process.
qint64 helpersKb(int *count) {
    QHash<QString, QString> parent;
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        if (!pid.at(0).isDigit()) continue;
        QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QByteArray s = f.readAll();
        const QList<QByteArray> rest = s.mid(s.lastIndexOf(')') + 2).split(' ');
        if (rest.size() > 1) parent.insert(pid, QString::fromLatin1(rest.at(1)));
    }
    const QString self = QString::number(getpid());
    qint64 kb = 0;
    *count = 0;
    for (auto it = parent.cbegin(); it != parent.cend(); ++it) {
        QString p = it.value();
        while (!p.isEmpty() && p != self && p != QLatin1String("0") && p != QLatin1String("1"))
            p = parent.value(p);
        if (p == self) {
            kb += rssKb(it.key());
            ++*count;
        }
    }
    return kb;
}

bool engineMapped() {
    QFile f(QStringLiteral("/proc/self/maps"));
    return f.open(QIODevice::ReadOnly) && f.readAll().contains("libQt6WebEngineCore");
}

void row(const char *what) {
    int n = 0;
    const qint64 helpers = helpersKb(&n);
    const qint64 self = rssKb(QStringLiteral("self"));
    std::printf("%-28s %10.1f %10.1f %3d %10.1f   %s\n", what, self / 1024.0, helpers / 1024.0, n,
                (self + helpers) / 1024.0, engineMapped() ? "yes" : "no");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    int settleMs = 1500;
    const QStringList args = app.arguments();
    if (int i = int(args.indexOf(QStringLiteral("--settle-ms"))); i > 0 && i + 1 < args.size())
        settleMs = args.at(i + 1).toInt();

    qvtest::ScriptedServer server;
    if (!server.listen()) return 1;
    QByteArray body =
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>公告</title></head><body><h3>"
        "系统公告</h3>";
    for (int i = 0; i < 6; ++i)
        body += "<p>欢迎使用短信验证码平台，号码资源每日更新。</p>";
    body +=
        "<p><a href=\"http://www.quorvane.example/help\" target=\"_blank\">查看帮助</a></p></body></html>";
    server.route("/info/client.html", qvtest::ScriptedResponse::ok(body, "text/html; charset=utf-8"));

    // A stand-in for the main window after log-in.
    QWidget main;
    main.resize(900, 600);
    main.show();
    QTest::qWait(settleMs);

    std::printf("%-28s %10s %10s %3s %10s   %s\n", "state", "self MiB", "helpers", "n", "total MiB",
                "engine mapped");
    row("no popup");

    QElapsedTimer t;
    t.start();
    qv::ShowWinPop(server.url(QStringLiteral("info/client.html")));
    QPointer<QWidget> popup;
    while (t.elapsed() < 60000 && !(popup = qv::fmwinpop()))
        QTest::qWait(10);
    while (t.elapsed() < 60000 && popup && popup->property("Tag").toInt() != 1)
        QTest::qWait(10);
    if (!popup || popup->property("Tag").toInt() != 1) {
        std::printf("the notice did not load (is the web engine able to start here?)\n");
        return 1;
    }
    std::printf("# first notice shown and placed after %lld ms\n", static_cast<long long>(t.elapsed()));
    QTest::qWait(settleMs);
    row("one popup open");

    popup->close();
    while (popup)
        QTest::qWait(10);
    QTest::qWait(settleMs * 2);
    row("after it closed");

    t.restart();
    qv::ShowWinPop(server.url(QStringLiteral("info/client.html")));
    while (t.elapsed() < 60000 && !(popup = qv::fmwinpop()))
        QTest::qWait(10);
    while (t.elapsed() < 60000 && popup && popup->property("Tag").toInt() != 1)
        QTest::qWait(10);
    std::printf("# second notice shown and placed after %lld ms\n", static_cast<long long>(t.elapsed()));
    QTest::qWait(settleMs);
    row("second popup open");
    if (popup) popup->close();
    while (popup)
        QTest::qWait(10);
    QTest::qWait(settleMs * 2);
    row("after the second closed");
    return 0;
}
