// Memory of the notice popup: what the client holds with no popup, with one notice open, and after it closed
// (twice). Each row gives this process's resident memory (VmRSS), that of its helper processes (all
// descendants: a web engine would run pages in some) and whether a web engine's library is mapped at all;
// then the figures against the targets: at most +10 MiB while open, back within 2 MiB after closing, no
// helper process after closing.
//
// The notice is served by a loopback server of this program; the page is the size of a real notice, with an
// image. Run it under bench/on-display.sh to measure on an X display (offscreen otherwise).
//   bench_popup [--settle-ms M]
#include "ScriptedServer.h"
#include "core/platform/Memory.h"
#include "core/shell/NoticeFetch.h"
#include "ui/shell/NoticePopup.h"
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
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

struct Row {
    qint64 selfKb = 0, helpersKb = 0;
    int helpers = 0;
};

Row row(const char *what) {
    Row r;
    r.helpersKb = helpersKb(&r.helpers);
    r.selfKb = rssKb(QStringLiteral("self"));
    std::printf("%-28s %10.1f %10.1f %3d %10.1f   %s\n", what, r.selfKb / 1024.0, r.helpersKb / 1024.0,
                r.helpers, (r.selfKb + r.helpersKb) / 1024.0, engineMapped() ? "yes" : "no");
    std::fflush(stdout);
    return r;
}

// Shows the notice and waits until it is placed; the time taken, -1 when it never was.
qint64 showNotice(const QString &url, QPointer<QWidget> &popup) {
    QElapsedTimer t;
    t.start();
    qv::ShowWinPop(url);
    while (t.elapsed() < 60000 && !(popup = qv::fmwinpop()))
        QTest::qWait(5);
    while (t.elapsed() < 60000 && popup && popup->property("Tag").toInt() != 1)
        QTest::qWait(5);
    return popup && popup->property("Tag").toInt() == 1 ? t.elapsed() : -1;
}

void closeNotice(QPointer<QWidget> &popup, int settleMs) {
    if (popup) popup->close();
    while (popup)
        QTest::qWait(10);
    QTest::qWait(settleMs * 2);
}

} // namespace

int main(int argc, char *argv[]) {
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
        "系统公告</h3><img src=\"logo.png\">";
    for (int i = 0; i < 6; ++i)
        body += "<p>欢迎使用短信验证码平台，号码资源每日更新。</p>";
    body +=
        "<p><a href=\"http://www.quorvane.example/help\" target=\"_blank\">查看帮助</a></p></body></html>";
    server.route("/info/client.html", qvtest::ScriptedResponse::ok(body, "text/html; charset=utf-8"));
    QImage logo(120, 40, QImage::Format_RGB32);
    logo.fill(Qt::darkBlue);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    logo.save(&buf, "PNG");
    server.route("/info/logo.png", qvtest::ScriptedResponse::ok(png, "image/png"));
    const QString url = server.url(QStringLiteral("info/client.html"));

    // A stand-in for the main window after log-in, with its Chinese texts (the fonts are the client's
    // anyway, loaded by the login window) and a request on the client's own HTTP stack already made.
    QWidget main;
    main.resize(900, 600);
    auto *label =
        new QLabel(QStringLiteral("用   户   名:  demo001  帐户余额:  100.00 元  锁定金额： 0 元"), &main);
    label->move(10, 10);
    // The group bar's titles are bold, its page texts larger: the main window has those fonts too.
    auto *title = new QLabel(QStringLiteral("<b>功能列表</b> <big>获取验证码</big>"), &main);
    title->move(10, 40);
    main.show();
    {
        qv::notice::fetchNoticeResource(QUrl(url), qv::notice::PageLimits, &main,
                                        [](const qv::notice::FetchResult &) {});
    }
    QTest::qWait(settleMs);

    std::printf("bench_popup on %s\n", qPrintable(QGuiApplication::platformName()));
    std::printf("%-28s %10s %10s %3s %10s   %s\n", "state", "self MiB", "helpers", "n", "total MiB",
                "engine mapped");
    qv::releaseFreedMemoryNow();
    const Row before = row("no popup");

    QPointer<QWidget> popup;
    qint64 ms = showNotice(url, popup);
    if (ms < 0) {
        std::printf("the notice did not show\n");
        return 1;
    }
    std::printf("# first notice shown and placed after %lld ms\n", static_cast<long long>(ms));
    QTest::qWait(settleMs);
    const Row open1 = row("one popup open");
    closeNotice(popup, settleMs);
    const Row closed1 = row("after it closed");

    ms = showNotice(url, popup);
    std::printf("# second notice shown and placed after %lld ms\n", static_cast<long long>(ms));
    QTest::qWait(settleMs);
    const Row open2 = row("second popup open");
    closeNotice(popup, settleMs);
    const Row closed2 = row("after the second closed");

    auto mib = [](qint64 kb) { return kb / 1024.0; };
    const double openCost = mib(std::max(open1.selfKb + open1.helpersKb, open2.selfKb + open2.helpersKb) -
                                (before.selfKb + before.helpersKb));
    const double leftOver =
        mib(std::max(closed1.selfKb + closed1.helpersKb, closed2.selfKb + closed2.helpersKb) -
            (before.selfKb + before.helpersKb));
    const int helpersAfter = std::max(closed1.helpers, closed2.helpers);
    std::printf("\ntarget: at most +10 MiB while open:      %+6.1f MiB  %s\n", openCost,
                openCost <= 10 ? "met" : "NOT met");
    std::printf("target: back within 2 MiB after closing:  %+6.1f MiB  %s\n", leftOver,
                leftOver <= 2 ? "met" : "NOT met");
    std::printf("target: no helper process after closing:  %d        %s\n", helpersAfter,
                helpersAfter == 0 ? "met" : "NOT met");
    return 0;
}
