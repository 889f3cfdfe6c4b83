// The notice web popup: placement, focus, load errors, new-window links and the popup reference.
#include "RecordingPlatform.h"
#include "ScriptedServer.h"
#include "core/shell/NoticePopupRules.h"
#include "ui/shell/NoticePopup.h"
#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using qvtest::ScriptedResponse;

namespace {

QByteArray page(const QByteArray &body, const QByteArray &script = {}) {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>" + body + "<script>" + script +
           "</script></body></html>";
}

// Where each popup stood when it first turned visible.
class ShowWatcher : public QObject {
  public:
    QList<QPoint> shownAt;
    bool eventFilter(QObject *o, QEvent *e) override {
        if (e->type() == QEvent::Show && !e->spontaneous() && o->objectName() == QLatin1String("fmwinpop") &&
            o->isWidgetType())
            shownAt << static_cast<QWidget *>(o)->pos();
        return false;
    }
};

} // namespace

class TestNoticePopup : public QObject {
    Q_OBJECT
    RecordingPlatform platform;
    qvtest::ScriptedServer server;
    ShowWatcher watcher;

    // Shows the notice at path and waits until it has loaded and moved into the corner.
    QWidget *showLoaded(const QByteArray &path) {
        QWidget *before = qv::fmwinpop();
        qv::ShowWinPop(server.url(QString::fromLatin1(path.mid(1))));
        QWidget *p = nullptr;
        [&] { QTRY_VERIFY_WITH_TIMEOUT((p = qv::fmwinpop()) && p != before, 20000); }();
        if (!p) return nullptr;
        QPointer<QWidget> guard(p);
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!guard || guard->property("Tag").toInt() == 1, 30000); }();
        return guard;
    }

    static void closeAll() {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("fmwinpop")) w->close();
        QTRY_VERIFY(!qv::fmwinpop());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

  private slots:
    void initTestCase() {
        QVERIFY(server.listen());
        qApp->installEventFilter(&watcher);
        server.route("/notice.html",
                     ScriptedResponse::ok(page("<h3>公告</h3><p>欢迎</p>"), "text/html; charset=utf-8"));
        server.route("/other.html", ScriptedResponse::ok(page("<p>其他</p>"), "text/html; charset=utf-8"));

        // A service without a notice: nothing to show, and the engine is not loaded for it.
        qv::ShowWinPop(server.url(QStringLiteral("missing.html")));
        QVERIFY(server.waitForRequests(1));
        QTest::qWait(200);
        QVERIFY(!qv::fmwinpop());
        QVERIFY(!qv::webPopupLoaded());
        // Neither is an address the browser would not take.
        qv::ShowWinPop(QStringLiteral("info\\client.html"));
        qv::ShowWinPop(QStringLiteral("file:///etc/hostname"));
        QTest::qWait(100);
        QCOMPARE(server.requestCount(), 1);

        qv::ShowWinPop(server.url(QStringLiteral("notice.html")));
        QVERIFY(server.waitForRequests(2));
        for (int i = 0; i < 200 && !qv::fmwinpop(); ++i)
            QTest::qWait(50);
        if (!qv::webPopupLoaded())
            QSKIP("the web popup library (qv_webpopup, Qt WebEngine) is not built beside the test");
        QPointer<QWidget> p = qv::fmwinpop();
        QTRY_VERIFY_WITH_TIMEOUT(!p || p->property("Tag").toInt() == 1, 60000);
        if (!p || p->property("Tag").toInt() != 1)
            QSKIP(
                "Qt WebEngine cannot start here (as root it needs QTWEBENGINE_DISABLE_SANDBOX=1; headless it "
                "may need QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu)");
        closeAll();
    }

    void init() {
        platform.opened.clear();
        watcher.shownAt.clear();
    }
    void cleanup() { closeAll(); }

    // Off the screen while loading, then in the bottom-right corner of the available area; the window
    // that had the keyboard keeps it.
    void placedInCornerWithoutTakingFocus() {
        QWidget main;
        auto *edit = new QLineEdit(&main);
        edit->setObjectName(QStringLiteral("edit"));
        (new QVBoxLayout(&main))->addWidget(edit);
        main.show();
        main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        edit->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), edit);

        QWidget *p = showLoaded("/notice.html");
        QVERIFY(p);
        QCOMPARE(watcher.shownAt.size(), 1);
        QCOMPARE(watcher.shownAt.first().x(), -1000);
        QVERIFY(p->windowFlags() & Qt::Tool);
        QVERIFY(p->windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(p->size(), QSize(396, 227));
        QVERIFY(p->windowTitle().isEmpty());

        const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(p->pos(), qv::notice::cornerPosition(avail, p->frameGeometry().size()));
        QCOMPARE(p->frameGeometry().bottomRight(), avail.bottomRight());

        QTest::qWait(100);
        QCOMPARE(QApplication::activeWindow(), &main);
        QCOMPARE(QApplication::focusWidget(), edit);
        QVERIFY(!p->isActiveWindow());
    }

    // Frames and later navigation complete documents too; only the first one places the popup.
    void laterLoadsDoNotMoveIt() {
        QWidget *p = showLoaded("/notice.html");
        QVERIFY(p);
        p->move(40, 50);
        QWidget *wb1 = p->findChild<QWidget *>(QStringLiteral("wb1"));
        QVERIFY(wb1);
        QSignalSpy loaded(wb1, SIGNAL(loadFinished(bool)));
        wb1->setProperty("url", QUrl(server.url(QStringLiteral("other.html"))));
        QVERIFY(loaded.wait(30000));
        QCOMPARE(loaded.first().first().toBool(), true);
        QTest::qWait(100);
        QCOMPARE(p->pos(), QPoint(40, 50));
        QVERIFY(p->isVisible());
    }

    // The page was there when asked for, but the browser cannot load it: the popup goes without a word.
    void loadErrorClosesIt_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("HTTP 404 with a page") << 0;
        QTest::newRow("HTTP 500 with a page") << 1;
        QTest::newRow("connection closed") << 2;
    }
    void loadErrorClosesIt() {
        QFETCH(int, kind);
        const QByteArray path = "/flaky" + QByteArray::number(kind) + ".html";
        server.enqueue(path, ScriptedResponse::ok(page("<p>ok</p>"), "text/html"));
        const ScriptedResponse failure[] = {
            ScriptedResponse::withStatus(404, page("<h1>404</h1>")),
            ScriptedResponse::withStatus(500, page("<h1>Server Error</h1>")),
            ScriptedResponse::closeWithoutReply(),
        };
        server.route(path, failure[kind]);
        qv::ShowWinPop(server.url(QString::fromLatin1(path.mid(1))));
        // A quick failure may open and close the popup between two looks: its show is what is waited for.
        QTRY_VERIFY_WITH_TIMEOUT(!watcher.shownAt.isEmpty(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!qv::fmwinpop(), 30000);
        QCOMPARE(watcher.shownAt.size(), 1); // shown once, off the screen, never in the corner
        QVERIFY(platform.opened.isEmpty());
    }

    // Pages asking for new windows: web addresses go to the user's browser, anything else is dropped, and the
    // popup stays as it was.
    void newWindowsGoToTheBrowser() {
        server.route("/links.html",
                     ScriptedResponse::ok(page("<a id=\"help\" href=\"http://www.quorvane.example/help\" "
                                               "target=\"_blank\">help</a>",
                                               "window.open('mailto:someone@quorvane.example');"
                                               "window.open('file:///etc/passwd');"
                                               "window.open('javascript:alert(1)');"
                                               "window.open('https://secure.quorvane.example/a?b=1');"
                                               "document.getElementById('help').click();"),
                                          "text/html; charset=utf-8"));
        QWidget *p = showLoaded("/links.html");
        QVERIFY(p);
        const QPoint corner = p->pos();
        QTRY_COMPARE_WITH_TIMEOUT(platform.opened.size(), 2, 20000);
        QTest::qWait(300);
        QCOMPARE(platform.opened, (QStringList{QStringLiteral("https://secure.quorvane.example/a?b=1"),
                                               QStringLiteral("http://www.quorvane.example/help")}));
        QCOMPARE(qv::fmwinpop(), p);
        QVERIFY(p->isVisible());
        QCOMPARE(p->pos(), corner);
        QWidget *wb1 = p->findChild<QWidget *>(QStringLiteral("wb1"));
        QCOMPARE(wb1->property("url").toUrl(), QUrl(server.url(QStringLiteral("links.html"))));
        int popups = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            popups += w->objectName() == QLatin1String("fmwinpop");
        QCOMPARE(popups, 1);
    }

    // Each showing makes its own popup; closing the older one clears the reference while the newer stays.
    void everyShowingHasItsOwnPopup() {
        QPointer<QWidget> first = showLoaded("/notice.html");
        QPointer<QWidget> second = showLoaded("/notice.html");
        QVERIFY(first && second && first != second);
        QCOMPARE(qv::fmwinpop(), second.data());
        first->close();
        QTRY_VERIFY(!first);
        QVERIFY(!qv::fmwinpop());
        QVERIFY(second && second->isVisible());
    }
};

int main(int argc, char *argv[]) {
    // As the client does: the engine, loaded later from its library, shares OpenGL contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    TestNoticePopup t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "tst_NoticePopup.moc"
