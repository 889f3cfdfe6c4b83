// The service's notice after log-in, against quorvane-sim: it appears in the corner without taking the
// keyboard, once per log-in, closes at log-out, a service whose notice fails shows none, and a hostile notice
// page can do nothing but be read.
#include "ShellTestKit.h"
#include "SimHarness.h"
#include "core/shell/NoticePopupRules.h"
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QScreen>
#include <QTextBrowser>

using namespace shelltest;

namespace {

QTextBrowser *browserOf(QWidget *popup) {
    return popup ? popup->findChild<QTextBrowser *>(QStringLiteral("wb1")) : nullptr;
}

bool clickLink(QTextBrowser *b, const QString &text) {
    const QTextCursor c = b->document()->find(text);
    if (c.isNull()) return false;
    QTextCursor mid(b->document());
    mid.setPosition((c.selectionStart() + c.selectionEnd()) / 2);
    QTest::mouseClick(b->viewport(), Qt::LeftButton, {}, b->cursorRect(mid).center());
    return true;
}

QSet<QWidget *> visibleWindows() {
    QSet<QWidget *> out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible()) out << w;
    return out;
}

} // namespace

class TestNoticeFlow : public QObject {
    Q_OBJECT
    SimHarness m_sim;

    std::unique_ptr<TfmMain> logIn(Env &env) {
        qv::setNoticePopupsEnabled(true);
        auto m = env.makeMain(true, m_sim.host());
        Env::login(*m, QStringLiteral("demo001"), QStringLiteral("demo123456"));
        return m;
    }

    // The paths under /info/ the client asked the service for, in order.
    QStringList infoRequests() {
        QStringList out;
        const QJsonArray log =
            QJsonDocument::fromJson(m_sim.control("GET", QStringLiteral("_sim/log"))).array();
        for (const QJsonValue &e : log)
            if (const QString path = e[QStringLiteral("path")].toString();
                path.startsWith(QLatin1String("/info/")))
                out << path;
        return out;
    }

    static bool settled() {
        [] { QTRY_COMPARE_WITH_TIMEOUT(qv::noticeFetchesInFlight(), 0, 20000); }();
        return qv::noticeFetchesInFlight() == 0;
    }

    // Waits for the notice of this log-in to be placed.
    static QWidget *placedNotice() {
        QPointer<QWidget> p;
        [&] { QTRY_VERIFY_WITH_TIMEOUT((p = qv::fmwinpop()), 10000); }();
        [&] { QTRY_VERIFY_WITH_TIMEOUT(p && p->property("Tag").toInt() == 1, 10000); }();
        return p;
    }

  private slots:
    void initTestCase() { QVERIFY2(m_sim.open(), qPrintable(m_sim.errorString())); }
    void init() { QVERIFY(m_sim.reset()); }
    void cleanup() {
        qv::closeNoticePopups();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void noticeAfterLogIn() {
        Env env;
        auto m = logIn(env);
        QVERIFY(m->isVisible());
        QPointer<QWidget> p = placedNotice();
        QVERIFY(p);
        const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(p->pos(), qv::notice::cornerPosition(avail, p->frameGeometry().size()));
        // The window system may activate the new window first; the state that counts is the one it settles
        // in.
        QTRY_VERIFY(!p->isActiveWindow());
        QTRY_VERIFY(QApplication::activeWindow() != p);
        QVERIFY(browserOf(p)->toPlainText().contains(QStringLiteral("系统公告")));
        QCOMPARE(infoRequests(), QStringList{QStringLiteral("/info/client.html")});

        // Back from the tray: the notice of this log-in is not shown again.
        m->HideMainWin();
        m->RestoreMainWin();
        QCOMPARE(qv::noticeFetchesInFlight(), 0);
        QCOMPARE(qv::fmwinpop(), p.data());
        QVERIFY(p->isVisible());

        // Log-out closes it; the next log-in brings a new one.
        QPushButton *logout = m->findChild<QPushButton *>(QStringLiteral("btnLogout"));
        QVERIFY(logout);
        logout->click();
        QTRY_VERIFY(!p);
        QVERIFY(!qv::fmwinpop());
        Env::login(*m, QStringLiteral("demo001"), QStringLiteral("demo123456"));
        QPointer<QWidget> again = placedNotice();
        QVERIFY(again);
        QCOMPARE(infoRequests().size(), 2);
        QVERIFY(env.platform.opened.isEmpty());
    }

    void failingNoticeShowsNothing() {
        bool ok = false;
        m_sim.control("POST", QStringLiteral("_sim/fault"),
                      R"({"method":"info/client.html","mode":"status","status":500})", &ok);
        QVERIFY(ok);
        Env env;
        auto m = logIn(env);
        QVERIFY(m->isVisible());
        QVERIFY(settled());
        QCOMPARE(infoRequests().size(), 1);
        QVERIFY(!qv::fmwinpop());
        QVERIFY(env.prompts.texts().isEmpty());
    }

    // A notice page that tries to open windows without a click, to go elsewhere, to reach local files, to
    // ask for permissions, to run plug-ins or frames: the popup shows its text and its own image, nothing
    // else happens until the user clicks, and a click opens web addresses only, in the user's browser.
    void hostilePage() {
        QImage logo(32, 16, QImage::Format_RGB32);
        logo.fill(Qt::blue);
        QByteArray pngBytes;
        QBuffer buf(&pngBytes);
        buf.open(QIODevice::WriteOnly);
        logo.save(&buf, "PNG");
        const QByteArray page =
            "<!DOCTYPE html><html><head><meta charset=\"utf-8\">\n"
            "<meta http-equiv=\"refresh\" content=\"0;url=http://www.elsewhere.example/\">\n"
            "<script>\n"
            "window.open('http://www.quorvane.example/ad1');\n"
            "location.href = 'http://www.elsewhere.example/';\n"
            "navigator.geolocation.getCurrentPosition(function () {});\n"
            "Notification.requestPermission();\n"
            "navigator.clipboard.writeText('stolen');\n"
            "document.documentElement.requestFullscreen();\n"
            "</script></head>\n"
            "<body onload=\"window.open('http://www.quorvane.example/ad2')\">\n"
            "<h3>系统公告</h3><p>今日公告内容</p>\n"
            "<p><a href=\"file:///etc/passwd\">本地文件</a></p>\n"
            "<p><a href=\"http://www.quorvane.example/help\" target=\"_blank\">查看帮助</a></p>\n"
            "<iframe src=\"frame.html\"></iframe>\n"
            "<object data=\"plugin.swf\" type=\"application/x-shockwave-flash\"></object><embed "
            "src=\"plugin.swf\">\n"
            "<img src=\"logo.png\"><img src=\"file:///etc/hostname\">\n"
            "</body></html>";
        QJsonObject files{
            {QStringLiteral("logo.png"),
             QJsonObject{{QStringLiteral("type"), QStringLiteral("image/png")},
                         {QStringLiteral("base64"), QString::fromLatin1(pngBytes.toBase64())}}}};
        bool ok = false;
        m_sim.control("POST", QStringLiteral("_sim/notice"),
                      QJsonDocument(QJsonObject{{QStringLiteral("page"), QString::fromUtf8(page)},
                                                {QStringLiteral("files"), files}})
                          .toJson(QJsonDocument::Compact),
                      &ok);
        QVERIFY(ok);

        Env env;
        auto m = logIn(env);
        const QSet<QWidget *> before = visibleWindows();
        QPointer<QWidget> p = placedNotice();
        QVERIFY(p);
        const QPoint corner = p->pos();
        QTextBrowser *b = browserOf(p);
        QVERIFY(b->toPlainText().contains(QStringLiteral("今日公告内容")));
        QCOMPARE(b->loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("logo.png")))
                     .value<QImage>()
                     .size(),
                 QSize(32, 16));
        QVERIFY(b->loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("file:///etc/hostname")))
                    .isNull());
        // Only the page and its image were asked for: no frame, no plug-in, no other site.
        QCOMPARE(infoRequests(),
                 (QStringList{QStringLiteral("/info/client.html"), QStringLiteral("/info/logo.png")}));

        // Nothing opened, nothing asked, no other window; the popup still holds the notice where it was.
        QSet<QWidget *> expected = before;
        expected.insert(p.data());
        QCOMPARE(visibleWindows(), expected);
        QVERIFY(env.platform.opened.isEmpty());
        QVERIFY(env.prompts.texts().isEmpty());
        QVERIFY(b->source().isEmpty());
        QCOMPARE(p->pos(), corner);
        QCOMPARE(p->windowState() & Qt::WindowFullScreen, Qt::WindowStates());

        // A local file's link goes nowhere; a web link goes to the browser; the popup stays.
        QVERIFY(clickLink(b, QStringLiteral("本地文件")));
        QVERIFY(env.platform.opened.isEmpty());
        QVERIFY(clickLink(b, QStringLiteral("查看帮助")));
        QCOMPARE(env.platform.opened, QStringList{QStringLiteral("http://www.quorvane.example/help")});
        QVERIFY(b->toPlainText().contains(QStringLiteral("今日公告内容")));
        QCOMPARE(qv::fmwinpop(), p.data());
        QCOMPARE(infoRequests().size(), 2);
    }
};

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    TestNoticeFlow t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}
#include "tst_NoticeFlow.moc"
