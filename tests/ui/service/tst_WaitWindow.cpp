// The wait window offscreen: its look, its two endings, the program-wide reference, and TCode waiting in it.
#include "ScriptedServer.h"
#include "core/service/ServiceClient.h"
#include "ui/service/WaitWindow.h"

#include <QDeadlineTimer>
#include <QLabel>
#include <QTest>
#include <QTimer>

using qvtest::ScriptedResponse;
using qvtest::ScriptedServer;

namespace {

// The window's own loop, for limitMs at most: a window that does not end as it should (a broken [取消])
// ends with -1 and fails its test instead of holding the suite until the test's time-out.
constexpr int kLimitMs = 5000;
int execWithin(QDialog *w, int limitMs = kLimitMs) {
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, w, [w] { w->done(-1); });
    guard.start(limitMs);
    return w->exec();
}

} // namespace

// QtTest runs the private slots as tests in the order of their declaration. They share the one
// program-wide window, and cleanup() removes it in between, so a test starts with a newly built
// one. exec() and a waiting Login() do not return until the wait has ended, so whatever has to
// happen meanwhile is put on a timer beforehand.
class TestWaitWindow : public QObject {
    Q_OBJECT
  private slots:
    void cleanup();
    void looksAsDesigned();
    void indicatorAnimates();
    void indicatorRestsWhileHidden();
    void cancelLabelEndsWith11();
    void escapeCountsAsCancel();
    void completionEndsWith77();
    void referenceClearedOnDestroy();
    void callWaitsModallyAndCompletes();
    void callCancelledByLabel();
    void callWhileShownWithoutModalityFailsAtOnce();
};

// Runs after each test, also after a failed one, so that a window left visible does not reach the
// next test. Deleting null is harmless when no window exists.
void TestWaitWindow::cleanup() {
    delete currentWaitWindow();
}

void TestWaitWindow::looksAsDesigned() {
    Tfmwait *w = waitWindow();
    QCOMPARE(w->objectName(), QString("fmwait"));
    QCOMPARE(w->size(), QSize(321, 130));
    QVERIFY(w->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(w->windowFlags() & Qt::WindowStaysOnTopHint);
    // 180 / 255 is about 0.706, and a platform may round the stored opacity, so about 0.696 to
    // 0.716 is accepted.
    QVERIFY(qAbs(w->windowOpacity() - 180 / 255.0) < 0.01);
    QVERIFY(!w->parentWidget());

    auto *label = w->findChild<QLabel *>("Label1");
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("[取消]"));
    QCOMPARE(label->pos(), QPoint(144, 93));
    QVERIFY(label->font().underline());
    QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::blue));

    auto *image = w->findChild<QWidget *>("Image1");
    QVERIFY(image);
    QCOMPARE(image->geometry(), QRect(112, 16, 97, 71));
    QVERIFY(w->findChild<QWidget *>("Panel1"));
}

void TestWaitWindow::indicatorAnimates() {
    Tfmwait *w = waitWindow();
    w->show();
    QVERIFY(w->Image1->isAnimating());
    const int first = w->Image1->frame();
    // The frame moves on only while events are processed, so the check spins the event loop until
    // the number differs.
    QTRY_VERIFY(w->Image1->frame() != first);
    const QImage shot = w->Image1->grab().toImage();
    // Coloured dots on white: some pixel is neither white nor grey.
    bool coloured = false;
    for (int y = 0; y < shot.height() && !coloured; ++y)
        for (int x = 0; x < shot.width() && !coloured; ++x) {
            const QColor c = shot.pixelColor(x, y);
            // A grey pixel such as (128, 128, 128) gives differences of 0 and 0 and does not
            // count; (200, 30, 30) gives 170 and ends both loops.
            coloured = qAbs(c.red() - c.blue()) > 60 || qAbs(c.green() - c.red()) > 60;
        }
    QVERIFY(coloured);
    w->hide();
}

// The window lives hidden for the whole session: no timer of it may wake the client while nobody sees it.
void TestWaitWindow::indicatorRestsWhileHidden() {
    Tfmwait *w = waitWindow();
    QVERIFY(!w->isVisible());
    QVERIFY(!w->Image1->isAnimating());
    const int still = w->Image1->frame();
    QTest::qWait(3 * TBusyIndicator::IntervalMs);
    QCOMPARE(w->Image1->frame(), still);

    w->show();
    QVERIFY(w->Image1->isAnimating());
    w->hide();
    QVERIFY(!w->Image1->isAnimating());

    // Shown modally and ended: at rest again.
    bool animatingWhileModal = false;
    QTimer::singleShot(50, w, [w, &animatingWhileModal] {
        animatingWhileModal = w->Image1->isAnimating();
        w->notifyDone();
    });
    QCOMPARE(execWithin(w), 77);
    QVERIFY(animatingWhileModal);
    QVERIFY(!w->Image1->isAnimating());
}

void TestWaitWindow::cancelLabelEndsWith11() {
    Tfmwait *w = waitWindow();
    QTimer::singleShot(100, w, [w] { QTest::mouseClick(w->Label1, Qt::LeftButton); });
    QCOMPARE(execWithin(w), 11);
    QVERIFY(!w->isVisible());
}

void TestWaitWindow::escapeCountsAsCancel() {
    Tfmwait *w = waitWindow();
    QTimer::singleShot(100, w, [w] { QTest::keyClick(w, Qt::Key_Escape); });
    QCOMPARE(execWithin(w), 11);
}

void TestWaitWindow::completionEndsWith77() {
    Tfmwait *w = waitWindow();
    QTimer::singleShot(100, w, [w] { w->notifyDone(); });
    QCOMPARE(execWithin(w), 77);
    QVERIFY(!w->isVisible());
}

void TestWaitWindow::referenceClearedOnDestroy() {
    Tfmwait *w = waitWindow();
    QCOMPARE(waitWindow(), w); // reused
    QCOMPARE(currentWaitWindow(), w);
    delete w;
    QVERIFY(!currentWaitWindow());
    // After the deletion waitWindow() has to build a new window instead of handing out the old
    // address; cleanup() deletes this one.
    QVERIFY(waitWindow() != nullptr);
}

void TestWaitWindow::callWaitsModallyAndCompletes() {
    ScriptedServer server;
    QVERIFY(server.listen());
    // The 300 ms delay leaves room for about fifteen ticks of the 20 ms probe while Login() waits.
    server.enqueue("/webservice.asmx/CheckLogin", ScriptedResponse::delayed(300, ScriptedResponse::d(1)));
    TCode code;
    code.setmHost(server.baseUrl());
    code.setWaitStep(modalWaitStep());
    bool shownModally = false;
    QTimer probe;
    connect(&probe, &QTimer::timeout, this, [&] {
        // The flag is only ever set, never reset: ticks before or after the modal phase must not
        // erase what one tick has seen. No window may exist yet at the first ticks.
        if (Tfmwait *w = currentWaitWindow()) shownModally |= w->isVisible() && w->isModal();
    });
    probe.start(20);
    QVERIFY(code.Login("u", "p"));
    QVERIFY(shownModally);
    // The call hides the window and leaves it in existence for the next one.
    QVERIFY(!currentWaitWindow()->isVisible());
}

void TestWaitWindow::callCancelledByLabel() {
    ScriptedServer server;
    QVERIFY(server.listen());
    server.enqueue("/webservice.asmx/CheckLogin", ScriptedResponse::hang());
    TCode code;
    code.setmHost(server.baseUrl());
    code.setWaitStep(modalWaitStep());
    // The label is clicked once the window is up; should it never come up, the hung request is dropped so
    // that the call ends and the test fails instead of waiting for ever.
    // Likewise a click that does not end the wait: the request is dropped after the limit.
    bool clicked = false;
    bool endedByLimit = false;
    QTimer look;
    QDeadlineTimer deadline(kLimitMs);
    connect(&look, &QTimer::timeout, this, [&] {
        if (Tfmwait *w = currentWaitWindow(); !clicked && w && w->isVisible() && w->isModal()) {
            clicked = true;
            deadline.setRemainingTime(kLimitMs);
            QTest::mouseClick(w->Label1, Qt::LeftButton);
        } else if (deadline.hasExpired()) {
            look.stop();
            endedByLimit = true;
            server.closeAllConnections();
        }
    });
    look.start(20);
    QVERIFY(!code.Login("u", "p"));
    look.stop();
    QVERIFY2(clicked, "the wait window did not come up");
    QVERIFY2(!endedByLimit, "[取消] did not end the wait");
    QCOMPARE(code.CodeErrMsg, QStringLiteral("用户登陆失败！"));
    QVERIFY(!currentWaitWindow()->isVisible());
}

void TestWaitWindow::callWhileShownWithoutModalityFailsAtOnce() {
    ScriptedServer server;
    QVERIFY(server.listen());
    server.route("/webservice.asmx/CheckLogin", ScriptedResponse::d(1));
    TCode code;
    code.setmHost(server.baseUrl());
    code.setWaitStep(modalWaitStep());
    Tfmwait *w = waitWindow();
    w->show(); // as the main window does while the host probe runs
    QVERIFY(!code.Login("u", "p"));
    QCOMPARE(code.CodeErrMsg, QStringLiteral("用户登陆失败！"));
    QVERIFY(w->isVisible());
    QVERIFY(!w->isModal());
    QCOMPARE(server.requestCount(), 0);
    w->hide();
    QVERIFY(code.Login("u", "p")); // once hidden, calls go through again
    // Its answer came, so the request the refused call would have sent first had arrived too: there was none.
    QCOMPARE(server.requestCount(), 1);
}

QTEST_MAIN(TestWaitWindow)
#include "tst_WaitWindow.moc"
