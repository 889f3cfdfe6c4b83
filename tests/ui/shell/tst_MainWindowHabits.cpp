// The main window's page keys, and its size, place and maximised state kept between starts.
#include "ShellTestKit.h"
#include "core/shell/WindowPlacement.h"
#include <QFile>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>

using namespace shelltest;

// Starts a main window on a fresh Env, logs in, then either sends it key presses and reads the tab
// control, or lets the window go and starts a second one to compare its geometry. What links two
// starts is the placement file on disk, which init() removes, so each test begins as a first
// start. The window is declared after its Env and so is destroyed before it.
class TestMainWindowHabits : public QObject {
    Q_OBJECT
  private:
    static QTabWidget *tabs(TfmMain &m) { return findIn<QTabWidget>(&m, QStringLiteral("RzPageControl1")); }
    // Callers run acceptLogins() on the Env first, so that this log-in is answered.
    static std::unique_ptr<TfmMain> loggedIn(Env &env) {
        auto m = env.makeMain();
        Env::login(*m, QStringLiteral("demo001"), QStringLiteral("demo123456"));
        return m;
    }

  private slots:
    void init() { QFile::remove(qv::shell::windowPlacementPath()); }

    void pageKeys() {
        Env env;
        env.acceptLogins();
        auto m = loggedIn(env);
        QVERIFY(m->isVisible());
        m->OpenPage(TfmMain::ProjectList);
        m->OpenPage(TfmMain::Docking);
        m->OpenPage(TfmMain::Params);
        QTabWidget *t = tabs(*m);
        QCOMPARE(t->count(), 3);
        QCOMPARE(t->currentIndex(), 2);
        // A page's refresh may bring up the wait window for a moment: the keys go to the main window again.
        auto press = [&m](Qt::Key key, Qt::KeyboardModifiers mods) {
            QApplication::setActiveWindow(m.get());
            // QVERIFY returns from the lambda only: if the window does not become active, the key
            // is not sent and the test goes on to its next check with the failure recorded.
            QVERIFY(QTest::qWaitForWindowActive(m.get()));
            QWidget *at = QApplication::focusWidget();
            // The key goes to the focused widget, as typing would, but to the window itself when
            // nothing in it has the focus.
            QTest::keyClick(at && at->window() == m.get() ? at : m.get(), key, mods);
        };
        // From inside a page's field, as a user types.
        if (auto *field = m->page(TfmMain::Params)->findChild<QLineEdit *>()) field->setFocus();
        press(Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(t->currentIndex(), 0); // round to the first
        press(Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(t->currentIndex(), 1);
        // Qt reports Shift+Tab as Key_Backtab, with Shift still among the modifiers.
        press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(t->currentIndex(), 0);
        press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(t->currentIndex(), 2);
        // Ties index 2 to the Params page, so the next key has to close that page and no other.
        QCOMPARE(t->tabBar()->tabData(2).toInt(), int(TfmMain::Params));
        press(Qt::Key_W, Qt::ControlModifier);
        QCOMPARE(t->count(), 2);
        QVERIFY(!m->page(TfmMain::Params));
        press(Qt::Key_W, Qt::ControlModifier);
        press(Qt::Key_W, Qt::ControlModifier);
        QCOMPARE(t->count(), 0);
        press(Qt::Key_W, Qt::ControlModifier); // nothing left: nothing happens
        QVERIFY(m->isVisible());
    }

    void groupBarByKeyboard() {
        Env env;
        env.acceptLogins();
        auto m = loggedIn(env);
        QApplication::setActiveWindow(m.get());
        QVERIFY(QTest::qWaitForWindowActive(m.get()));
        auto *first = findIn<QPushButton>(m.get(), QStringLiteral("RzGroup2Items0"));
        QVERIFY(first);
        first->setFocus();
        QTest::keyClick(first, Qt::Key_Down);
        auto *projects = findIn<QPushButton>(m.get(), QStringLiteral("RzGroup2Items1"));
        QCOMPARE(QApplication::focusWidget(), projects);
        QTest::keyClick(projects, Qt::Key_Return);
        QVERIFY(m->page(TfmMain::ProjectList));
        QCOMPARE(tabs(*m)->currentWidget(), m->page(TfmMain::ProjectList));
    }

    void placeKeptBetweenStarts() {
        const QRect place(150, 120, 1100, 700);
        {
            // The block ends the first window and its Env, so the second start can learn the place
            // only from what was saved.
            Env env;
            env.acceptLogins();
            auto m = loggedIn(env);
            QVERIFY(m->isVisible());
            m->setGeometry(place);
            // Lets pending move and resize events arrive before the window is closed.
            QApplication::processEvents();
            QVERIFY(!m->close()); // to the tray: the window hides
        }
        // In the user's config folder.
        QVERIFY(QFile::exists(qv::shell::windowPlacementPath()));
        QVERIFY(qv::shell::windowPlacementPath().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
        Env env;
        env.acceptLogins();
        auto m = loggedIn(env);
        QVERIFY(m->isVisible());
        QCOMPARE(m->geometry(), place);
        QVERIFY(!m->isMaximized());
    }

    void maximisedKept() {
        {
            Env env;
            env.acceptLogins();
            auto m = loggedIn(env);
            m->showMaximized();
            // A window system may apply the maximised state later, so the test waits for it before
            // hiding the window.
            QTRY_VERIFY(m->isMaximized());
            m->hide();
        }
        Env env;
        env.acceptLogins();
        auto m = loggedIn(env);
        QVERIFY(m->isVisible());
        QVERIFY(m->isMaximized());
    }

    // With the file removed by init() there is nothing to restore, so the window keeps its own
    // starting size.
    void firstStartKeepsTheDefault() {
        Env env;
        env.acceptLogins();
        auto m = loggedIn(env);
        QCOMPARE(m->size(), QSize(1045, 652));
    }
};

QTEST_MAIN(TestMainWindowHabits)
#include "tst_MainWindowHabits.moc"
