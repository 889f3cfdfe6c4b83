// The service's notice after log-in, against quorvane-sim: it appears in the corner without taking the
// keyboard, every showing of the main window brings its own, and a service whose notice fails shows none.
#include "ShellTestKit.h"
#include "SimHarness.h"
#include "core/shell/NoticePopupRules.h"
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

using namespace shelltest;

class TestNoticeFlow : public QObject {
    Q_OBJECT
    SimHarness m_sim;

    std::unique_ptr<TfmMain> logIn(Env &env) {
        qv::setNoticePopupsEnabled(true);
        auto m = env.makeMain(true, m_sim.host());
        Env::login(*m, QStringLiteral("demo001"), QStringLiteral("demo123456"));
        return m;
    }

    static int noticeRequests(SimHarness &sim) {
        return int(sim.control("GET", QStringLiteral("_sim/log")).count("/info/client.html"));
    }

  private slots:
    void initTestCase() { QVERIFY2(m_sim.open(), qPrintable(m_sim.errorString())); }
    void init() { QVERIFY(m_sim.reset()); }
    void cleanup() {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("fmwinpop")) delete w;
    }

    void noticeAfterLogIn() {
        Env env;
        auto m = logIn(env);
        QVERIFY(m->isVisible());
        QPointer<QWidget> p;
        QTRY_VERIFY_WITH_TIMEOUT((p = qv::fmwinpop()), 10000);
        if (!qv::webPopupLoaded()) QSKIP("the web popup library (qv_webpopup) is not built beside the test");
        QTRY_VERIFY_WITH_TIMEOUT(!p || p->property("Tag").toInt() == 1, 60000);
        if (!p) QSKIP("Qt WebEngine cannot start here: the notice closed before it loaded");
        const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(p->pos(), qv::notice::cornerPosition(avail, p->frameGeometry().size()));
        QVERIFY(!p->isActiveWindow());
        QVERIFY(QApplication::activeWindow() != p);
        QCOMPARE(p->findChild<QWidget *>(QStringLiteral("wb1"))->property("url").toUrl(),
                 QUrl(m_sim.rootUrl() + QStringLiteral("info/client.html")));

        // Back from the tray: a second popup, the first one stays.
        m->HideMainWin();
        m->RestoreMainWin();
        QPointer<QWidget> second;
        QTRY_VERIFY_WITH_TIMEOUT((second = qv::fmwinpop()) && second != p, 10000);
        QVERIFY(p);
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
        QTRY_VERIFY_WITH_TIMEOUT(noticeRequests(m_sim) == 1, 10000);
        QTest::qWait(300);
        QVERIFY(!qv::fmwinpop());
        QVERIFY(env.prompts.texts().isEmpty());
    }
};

int main(int argc, char *argv[]) {
    // As the client does: the engine, loaded later from its library, shares OpenGL contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestNoticeFlow t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}
#include "tst_NoticeFlow.moc"
