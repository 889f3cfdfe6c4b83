// The plug-in loader with the real Pravik library from the build's bin folder, the stand-in with one export,
// and no library at all.
#include "Fixture.h"
#include "RecordingPrompts.h"
#include "core/platform/GbkCodec.h"
#include "core/shell/AppGlobals.h"
#include "core/shell/PluginLoader.h"
#include "core/shell/ShellHelpers.h"
#include <QApplication>
#include <QLabel>
#include <QLibrary>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QVBoxLayout>

namespace {

// The environment variable wins over the folder of the test program, so a build that puts the
// library elsewhere can point the tests at it. An unset variable and one set to nothing are
// treated alike: both give the program's own folder.
QString binDir() {
    const QString env = qEnvironmentVariable("QV_TEST_BIN_DIR");
    return env.isEmpty() ? QCoreApplication::applicationDirPath() : env;
}

// A closed window stays in topLevelWidgets() until it is really deleted, so the visibility test
// keeps toasts that are on their way out from being counted.
QList<QWidget *> visibleTops(const QString &name) {
    QList<QWidget *> found;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible()) found << w;
    return found;
}

// Null means that no toast is visible, and the tests use it both ways: as a failure and as proof
// that none appeared. With several visible it takes the last one listed, an order Qt does not
// promise, so newToastReplacesOld counts them first.
QWidget *toast() {
    const auto l = visibleTops(QStringLiteral("pravikToast"));
    return l.isEmpty() ? nullptr : l.last();
}

// A null toast or a missing label gives an empty string, so the caller's text comparison fails
// with a message instead of crashing.
QString toastText(QWidget *t) {
    auto *label = t ? t->findChild<QLabel *>(QStringLiteral("pravikToastText")) : nullptr;
    return label ? label->text() : QString();
}

// Halving odd sizes rounds the centres, so a small distance is allowed. It is the sum of both
// axes: an offset of (2, 1) gives 3 and passes, (2, 2) gives 4 and fails.
bool near(const QPoint &a, const QPoint &b) {
    return (a - b).manhattanLength() <= 3;
}

} // namespace

class TestPluginLoader : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        m_owner = new QWidget;
        m_owner->setObjectName(QStringLiteral("owner"));
        m_owner->setGeometry(40, 30, 320, 200); // away from the screen's centre
        auto *box = new QVBoxLayout(m_owner);
        m_edit = new QLineEdit(m_owner);
        box->addWidget(m_edit);
        box->addStretch();
        m_owner->show();
        m_owner->activateWindow();
        // The toast and guide tests check that the owner is still the active window afterwards.
        // That proves nothing unless it was active beforehand, hence the wait.
        QVERIFY(QTest::qWaitForWindowActive(m_owner));
    }
    // Closes the plug-in's windows while the owner still exists, then deletes the owner. A toast
    // left visible would be found by toast() in the next test.
    void cleanup() {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName().startsWith(QLatin1String("pravik"))) w->close();
        delete m_owner;
        // Objects handed to deleteLater() normally wait for the event loop; delivering their
        // deletion here frees them before the next init().
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void loadsFromGivenDirectory() {
        // The owner travels as a plain number, here the native window handle, and owner() must
        // give that number back unchanged.
        TPlugin plugin(m_owner->winId(), binDir());
        QVERIFY2(plugin.isLoaded(), qPrintable(plugin.libraryBase()));
        QCOMPARE(plugin.owner(), quintptr(m_owner->winId()));
    }

    // A copy notice: GBK text, centred on the owner, not taking the focus, gone after a while.
    void toastShowsAndGoes() {
        TPlugin plugin(m_owner->winId(), binDir());
        QVERIFY(plugin.isLoaded());
        plugin.FShowdlgInfo(qv::toGbk(QStringLiteral("验证码已复制：123456")), 10, true);
        // No events are processed between the call and this lookup, so on the GUI thread the toast
        // has to be visible by the time FShowdlgInfo returns.
        QWidget *t = toast();
        QVERIFY(t);
        QCOMPARE(toastText(t), QStringLiteral("验证码已复制：123456"));
        QVERIFY(near(t->frameGeometry().center(), m_owner->frameGeometry().center()));
        QVERIFY(t->windowFlags() & Qt::WindowDoesNotAcceptFocus);
        QVERIFY(t->testAttribute(Qt::WA_ShowWithoutActivating));
        QCOMPARE(QApplication::activeWindow(), m_owner.data());
        QVERIFY(m_owner->isActiveWindow());
        // The pointer turns null when the toast is destroyed, which lets the two waits tell hidden
        // from freed. The first wait accepts null as well, since the toast may be deleted between
        // two polls.
        QPointer<QWidget> gone = t;
        QTRY_VERIFY_WITH_TIMEOUT(!gone || !gone->isVisible(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!gone, 5000); // and freed
        QCOMPARE(QApplication::activeWindow(), m_owner.data());
    }

    // Callers count in milliseconds: 10 (copy notices) still stays readable, 1500 is not held for long.
    void toastDuration_data() {
        QTest::addColumn<int>("itime");
        QTest::addColumn<int>("shownMs");
        // The rows pin a range of 1200 to 3000 ms: 10, 1000, 0 and -5 are raised to 1200, 1500 and
        // 2500 pass unchanged, and 100000 is cut to 3000.
        QTest::newRow("copy notice") << 10 << 1200;
        QTest::newRow("result") << 1000 << 1200;
        QTest::newRow("sending result") << 1500 << 1500;
        QTest::newRow("middle") << 2500 << 2500;
        QTest::newRow("huge") << 100000 << 3000;
        QTest::newRow("zero") << 0 << 1200;
        QTest::newRow("negative") << -5 << 1200;
    }
    void toastDuration() {
        QFETCH(int, itime);
        QFETCH(int, shownMs);
        TPlugin plugin(m_owner->winId(), binDir());
        plugin.FShowdlgInfo("ok", itime, true);
        QVERIFY(toast());
        // The time is read from a property the toast carries, so no row has to wait for its toast
        // to go.
        QCOMPARE(toast()->property("pravikDurationMs").toInt(), shownMs);
    }

    void newToastReplacesOld() {
        TPlugin plugin(m_owner->winId(), binDir());
        plugin.FShowdlgInfo(qv::toGbk(QStringLiteral("第一条")), 1000, true);
        plugin.FShowdlgInfo(qv::toGbk(QStringLiteral("第二条")), 1000, true);
        // The first toast would normally stay for 1200 ms. A count of 1 right after the second
        // call means it was taken down at once, not left to run out.
        QCOMPARE(visibleTops(QStringLiteral("pravikToast")).size(), 1);
        QCOMPARE(toastText(toast()), QStringLiteral("第二条"));
    }

    void ownerAsWidgetPointer() {
        // The same parameter also accepts the address of a QWidget, so the number has to be
        // recognised as either a handle or a pointer.
        TPlugin plugin(quintptr(m_owner.data()), binDir());
        plugin.FShowdlgInfo("pointer", 1000, true);
        QVERIFY(toast());
        QVERIFY(near(toast()->frameGeometry().center(), m_owner->frameGeometry().center()));
    }

    // The main window may be hidden (log-in, tray): the toast then sits on the window in use.
    void hiddenOwnerUsesActiveWindow() {
        QWidget other;
        other.setGeometry(420, 300, 300, 200);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        // The other window is made active before the owner is hidden, so it is the window in use
        // when the toast looks for a place. Leaving frames aside, its centre is near (570, 400)
        // and the owner's near (200, 130), too far apart for near() to confuse them.
        m_owner->hide();
        TPlugin plugin(m_owner->winId(), binDir());
        plugin.FShowdlgInfo("hidden owner", 1000, true);
        QVERIFY(toast());
        QVERIFY(near(toast()->frameGeometry().center(), other.frameGeometry().center()));
    }

    void unknownOwnerUsesScreen() {
        m_owner->hide();
        // The number is meant to match no window, and the real owner is hidden, so there is
        // nothing to centre on. The test asks only that the toast lies fully inside the usable
        // screen area.
        TPlugin plugin(0x7fff1234, binDir());
        plugin.FShowdlgInfo("no owner", 1000, true);
        QVERIFY(toast());
        const QRect area = toast()->screen()->availableGeometry();
        QVERIFY(area.contains(toast()->frameGeometry()));
    }

    void notCentredGoesToCorner() {
        TPlugin plugin(m_owner->winId(), binDir());
        plugin.FShowdlgInfo("corner", 1000, false);
        QVERIFY(toast());
        const QRect area = toast()->screen()->availableGeometry();
        const QRect g = toast()->frameGeometry();
        QVERIFY(area.contains(g));
        // The exact margin is left open: the toast must fit the area while its right and bottom
        // edges pass the middle. On an area of 1920 x 1080 at the origin, that means beyond 959
        // and 539.
        QVERIFY(g.right() > area.center().x() && g.bottom() > area.center().y());
    }

    void showInfoUsesLoader() {
        RecordingPrompts prompts;
        TPlugin plugin(m_owner->winId(), binDir());
        qv::app().plugin = &plugin;
        ShowInfo(QStringLiteral("释放号码成功！"), true, 1000);
        // The global points at a local object, so it is reset before the checks: a failing QVERIFY
        // returns at once and would leave it dangling.
        qv::app().plugin = nullptr;
        QVERIFY(toast());
        QCOMPARE(toastText(toast()), QStringLiteral("释放号码成功！"));
        // No recorded prompt means that ShowInfo took the plug-in's way and did not fall back to a
        // message box.
        QVERIFY(prompts.entries.isEmpty());
    }

    // A worker may ask for a toast: it appears once the GUI thread runs.
    void callFromAnotherThread() {
        TPlugin plugin(m_owner->winId(), binDir());
        QThread *worker = QThread::create([&plugin] { plugin.FShowdlgInfo("from worker", 1000, true); });
        worker->start();
        // The GUI thread is blocked here, so the worker's call must return without waiting for it;
        // a blocking call across threads would run into the timeout. Joining the worker also keeps
        // the captured plugin reference valid.
        QVERIFY(worker->wait(10000));
        delete worker;
        QTRY_VERIFY(toast());
        QCOMPARE(toastText(toast()), QStringLiteral("from worker"));
    }

    void guideBalloon() {
        TPlugin plugin(m_owner->winId(), binDir());
        plugin.FGuideInfo(quintptr(m_edit.data()), qv::toGbk(QStringLiteral("请输入号码")));
        const auto guides = visibleTops(QStringLiteral("pravikGuide"));
        QCOMPARE(guides.size(), 1);
        QCOMPARE(guides[0]->property("pravikText").toString(), QStringLiteral("请输入号码"));
        const QPoint below = m_edit->mapToGlobal(QPoint(0, m_edit->height()));
        // The balloon's top touches the lower edge of the field exactly, while its left edge may
        // be off by up to one field width.
        QCOMPARE(guides[0]->y(), below.y());
        QVERIFY(qAbs(guides[0]->x() - below.x()) <= m_edit->width());
        QCOMPARE(QApplication::activeWindow(), m_owner.data());
        QPointer<QWidget> g = guides[0];
        plugin.FCloseGuide();
        QTRY_VERIFY(!g);
    }

    void webPanel() {
        TPlugin plugin(m_owner->winId(), binDir());
        plugin.FShowWebUrl(quintptr(m_owner.data()), "http://127.0.0.1:9/ad.html");
        auto *panel = m_owner->findChild<QWidget *>(QStringLiteral("pravikWebPanel"));
        QVERIFY(panel);
        QVERIFY(panel->isVisible());
        QCOMPARE(panel->geometry(), m_owner->rect());
        auto *link = panel->findChild<QLabel *>(QStringLiteral("pravikWebLink"));
        QVERIFY(link);
        QVERIFY(link->text().contains(QStringLiteral("href=\"http://127.0.0.1:9/ad.html\"")));
        QVERIFY(link->openExternalLinks());
        // The panel has to follow the owner's new size without another call to the plug-in.
        m_owner->resize(400, 260);
        QCOMPARE(panel->geometry(), m_owner->rect());

        // True hides the panel and false shows it again. The same panel object survives both, and
        // FDelWebUrl is what frees it.
        plugin.FHideWebUrl(true); // the code page: its task area became empty
        QVERIFY(!panel->isVisible());
        plugin.FHideWebUrl(false); // a number task frame was added
        QVERIFY(panel->isVisible());
        QPointer<QWidget> p = panel;
        plugin.FDelWebUrl();
        QTRY_VERIFY(!p);
    }

    // Only web addresses become links; anything else is shown as plain text.
    void webPanelNoLocalLinks() {
        TPlugin plugin(m_owner->winId(), binDir());
        plugin.FShowWebUrl(quintptr(m_owner.data()), "file:///etc/passwd");
        auto *link = m_owner->findChild<QLabel *>(QStringLiteral("pravikWebLink"));
        QVERIFY(link);
        // As plain text the label does not interpret markup, so the address is displayed but
        // cannot be clicked.
        QCOMPARE(link->textFormat(), Qt::PlainText);
        QVERIFY(!link->openExternalLinks());
        plugin.FDelWebUrl();
    }

    void withoutLibraryFallsBack() {
        RecordingPrompts prompts;
        QTemporaryDir empty;
        TPlugin plugin(m_owner->winId(), empty.path());
        // An empty folder must leave the loader unloaded, even though the real library exists
        // elsewhere. The message then goes to the box, decoded from GBK, with its caption supplied
        // on the way.
        QVERIFY(!plugin.isLoaded());
        plugin.FShowdlgInfo(qv::toGbk(QStringLiteral("号码不正确!")), 1000, true);
        QCOMPARE(prompts.entries.size(), 1);
        QCOMPARE(prompts.entries[0].kind, QStringLiteral("top1"));
        QCOMPARE(prompts.entries[0].caption, QStringLiteral("提示"));
        QCOMPARE(prompts.entries[0].text, QStringLiteral("号码不正确!"));
        // The guide and web calls have no substitute without the library: they do nothing, so the
        // prompt count stays at 1.
        plugin.FGuideInfo(quintptr(m_edit.data()), "x");
        plugin.FCloseGuide();
        plugin.FShowWebUrl(quintptr(m_owner.data()), "http://127.0.0.1/");
        plugin.FHideWebUrl(true);
        plugin.FDelWebUrl();
        QCOMPARE(prompts.entries.size(), 1);
        QVERIFY(!toast());
        QVERIFY(visibleTops(QStringLiteral("pravikGuide")).isEmpty());
        QVERIFY(!m_owner->findChild<QWidget *>(QStringLiteral("pravikWebPanel")));
    }

    // A library with only HideWebUrl: that one is called, the toast falls back to the box.
    void missingExportFallsBack() {
#ifndef QV_PRAVIK_PARTIAL_DIR
        QV_SKIP_MISSING_FIXTURE("the stand-in library is not wired into this build");
#else
        RecordingPrompts prompts;
        const QString dir = QStringLiteral(QV_PRAVIK_PARTIAL_DIR);
        TPlugin plugin(m_owner->winId(), dir);
        QVERIFY2(plugin.isLoaded(), qPrintable(plugin.libraryBase()));
        plugin.FShowdlgInfo(qv::toGbk(QStringLiteral("拉黑成功！")), 1000, true);
        QCOMPARE(prompts.entries.size(), 1);
        QCOMPARE(prompts.entries[0].kind, QStringLiteral("top1"));
        QCOMPARE(prompts.entries[0].text, QStringLiteral("拉黑成功！"));
        QVERIFY(!toast());

        QLibrary same(plugin.libraryBase());
        QVERIFY(same.load());
        auto *calls = reinterpret_cast<int *>(same.resolve("pravikPartialHideCalls"));
        auto *last = reinterpret_cast<int *>(same.resolve("pravikPartialLastHide"));
        QVERIFY(calls && last);
        plugin.FHideWebUrl(true);
        QCOMPARE(*calls, 1);
        QCOMPARE(*last, 1);
        plugin.FHideWebUrl(false);
        QCOMPARE(*calls, 2);
        QCOMPARE(*last, 0);
        plugin.FDelWebUrl(); // absent: nothing happens
        QCOMPARE(prompts.entries.size(), 1);
#endif
    }

  private:
    // Both pointers clear themselves when cleanup() deletes the owner, as the field is its child
    // and goes with it.
    QPointer<QWidget> m_owner;
    QPointer<QLineEdit> m_edit;
};

QTEST_MAIN(TestPluginLoader)
#include "tst_PluginLoader.moc"
