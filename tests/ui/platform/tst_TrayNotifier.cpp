// The tray notifier, offscreen: what a click on the tray's message runs, where a message goes, and a sound
// that is always played.
#include "ui/platform/TrayNotifier.h"
#include <QIcon>
#include <QPixmap>
#include <QSignalSpy>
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

    // The icon went before the notifier: the message goes nowhere (and nothing crashes), the sound still
    // plays.
    void iconGoneFirst() {
        auto tray = std::make_unique<QSystemTrayIcon>(icon());
        tray->setVisible(true);
        qv::TrayNotifier n(tray.get());
        QVERIFY(n.canShow());
        QSignalSpy shown(&n, &qv::TrayNotifier::messageShown);
        tray.reset();
        QVERIFY(!n.canShow());
        int clicks = 0;
        n.notify(QStringLiteral("t"), QStringLiteral("b"), [&] { ++clicks; });
        QCOMPARE(shown.count(), 0);
        n.playSound();
        QVERIFY(n.sound().lastPlayed() != qv::CodeSoundPlayer::Sound::None);
        QCOMPARE(clicks, 0);
    }

    // With or without an audio output (and with or without Qt Multimedia), each sound asked for is played:
    // the chime where there is audio, else the bell. The test machine's tests have no sound server.
    void soundAlwaysPlays() {
        qv::TrayNotifier n(nullptr);
        QCOMPARE(n.sound().lastPlayed(), qv::CodeSoundPlayer::Sound::None);
        n.playSound();
        const auto expected = qv::CodeSoundPlayer::soundServerPresent() ? n.sound().lastPlayed()
                                                                        : qv::CodeSoundPlayer::Sound::Bell;
        QVERIFY(n.sound().lastPlayed() != qv::CodeSoundPlayer::Sound::None);
        QCOMPARE(n.sound().lastPlayed(), expected);
    }

    // A shown icon's message is sent with the title and body given.
    void shownMessageCarriesTheTexts() {
        QSystemTrayIcon tray(icon());
        tray.setVisible(true);
        qv::TrayNotifier n(&tray);
        QSignalSpy shown(&n, &qv::TrayNotifier::messageShown);
        n.notify(QStringLiteral("淘宝  13800000001"), QStringLiteral("验证码：1111"), {});
        QCOMPARE(shown.count(), 1);
        QCOMPARE(shown[0][0].toString(), QStringLiteral("淘宝  13800000001"));
        QCOMPARE(shown[0][1].toString(), QStringLiteral("验证码：1111"));
    }
};

QTEST_MAIN(TestTrayNotifier)
#include "tst_TrayNotifier.moc"
