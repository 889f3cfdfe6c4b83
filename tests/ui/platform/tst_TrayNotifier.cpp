// The real notifier, offscreen: what a click on the tray's message runs, and a sound that never fails.
#include "ui/platform/TrayNotifier.h"
#include <QIcon>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTest>
#include <memory>

class TestTrayNotifier : public QObject {
    Q_OBJECT
  private:
    static QIcon icon() {
        QPixmap p(16, 16);
        p.fill(Qt::blue);
        return QIcon(p);
    }

  private slots:
    // The tray tells of a click on its newest message only: that message's action runs, once per click.
    void clickRunsTheNewestMessagesAction() {
        QSystemTrayIcon tray(icon());
        tray.setVisible(true);
        qv::TrayNotifier n(&tray);
        int first = 0, second = 0;
        n.notify(QStringLiteral("淘宝  13800000001"), QStringLiteral("验证码：1111"), [&] { ++first; });
        n.notify(QStringLiteral("淘宝  13800000002"), QStringLiteral("验证码：2222"), [&] { ++second; });
        emit tray.messageClicked();
        QCOMPARE(first, 0);
        QCOMPARE(second, 1);
        emit tray.messageClicked();
        QCOMPARE(second, 2);
    }

    // Without a shown icon there is no message, and so nothing a click could mean.
    void hiddenIconShowsNothing() {
        QSystemTrayIcon tray(icon());
        qv::TrayNotifier n(&tray);
        int clicks = 0;
        n.notify(QStringLiteral("t"), QStringLiteral("b"), [&] { ++clicks; });
        emit tray.messageClicked();
        QCOMPARE(clicks, 0);
    }

    void iconGoneFirst() {
        auto tray = std::make_unique<QSystemTrayIcon>(icon());
        qv::TrayNotifier n(tray.get());
        tray.reset();
        n.notify(QStringLiteral("t"), QStringLiteral("b"), [] {});
        n.playSound();
    }

    // With or without an audio output (and with or without Qt Multimedia), playing never fails.
    void soundAlwaysPlays() {
        qv::TrayNotifier n(nullptr);
        n.playSound();
        n.playSound();
        QTest::qWait(50);
    }
};

QTEST_MAIN(TestTrayNotifier)
#include "tst_TrayNotifier.moc"
