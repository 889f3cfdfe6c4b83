/*
 * Checks the update progress window alone and then as the main window drives it through numbered
 * notices. State 1 opens a window, 2 sets its bar, and 4 hides it, reports the failure and opens a
 * web page.
 */
#include "ShellTestKit.h"
#include "ui/update/UpdateProgressWindow.h"
#include <QLabel>
#include <QProgressBar>
#include <QTest>

class TestUpdateProgressWindow : public QObject {
    Q_OBJECT
  private slots:
    void looksAndStays() {
        QWidget owner;
        Tfmupwin w(&owner);
        w.show();
        QCOMPARE(w.objectName(), QStringLiteral("fmupwin"));
        QCOMPARE(w.windowTitle(), QStringLiteral("程序正在升级..."));
        QCOMPARE(w.findChild<QLabel *>("Label1")->text(), QStringLiteral("正在升级中，请稍后..."));
        auto *bar = w.findChild<QProgressBar *>("pro1");
        QVERIFY(bar);
        QCOMPARE(bar->minimum(), 0);
        QCOMPARE(bar->maximum(), 100);
        QVERIFY(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(!w.windowFlags().testFlag(Qt::WindowCloseButtonHint));
        // Neither a close request nor Escape ends it.
        QVERIFY(!w.close());
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY(w.isVisible());
    }

    // The main window's side of the notices: a window per run, its bar, hidden on failure.
    void mainWindowNotices() {
        shelltest::Env env;
        auto m = env.makeMain();
        QVERIFY(!m->updateWindow());
        m->WMUpState(1, 0);
        Tfmupwin *w = m->updateWindow();
        QVERIFY(w);
        QVERIFY(w->isVisible());
        m->WMUpState(2, 40);
        QCOMPARE(w->pro1->value(), 40);
        m->WMUpState(0, 0);
        // Neither 0 nor -1 may disturb a run in progress.
        m->WMUpState(-1, 0); // no meaning: nothing
        QVERIFY(w->isVisible());
        m->WMUpState(4, 0);
        // The old pointer is still used here, so a failure may hide the window but not delete it
        // at once.
        QVERIFY(!w->isVisible());
        QCOMPARE(env.prompts.lastText(), QStringLiteral("发现新版本，自动升级失败！请前往官网下载最新版本"));
        QCOMPARE(env.platform.opened.size(), 1);
        QVERIFY(env.platform.opened.at(0).endsWith(QStringLiteral("htm.aspx?id=34")));
        // A later run shows a window of its own.
        m->WMUpState(1, 0);
        QVERIFY(m->updateWindow());
        QVERIFY(m->updateWindow()->isVisible());
        // A new QProgressBar reads -1 until it is set, so 0 shows a bar put at its start and not
        // the 40 of the failed run.
        QCOMPARE(m->updateWindow()->pro1->value(), 0);
    }
};

QTEST_MAIN(TestUpdateProgressWindow)
#include "tst_UpdateProgressWindow.moc"
