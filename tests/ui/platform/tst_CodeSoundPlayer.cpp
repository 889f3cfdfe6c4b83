// The code sound's player: nothing set up before the first sound, and not a word about audio on a machine
// without it (no sound server, or one that does not answer).
#include "ui/platform/CodeSoundPlayer.h"
#include <QMutex>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

namespace {
QMutex g_lock;
QStringList g_messages;
QtMessageHandler g_previous = nullptr;
void record(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    {
        QMutexLocker l(&g_lock);
        g_messages << message;
    }
    if (g_previous) g_previous(type, context, message);
}
QStringList messages() {
    QMutexLocker l(&g_lock);
    return g_messages;
}
} // namespace

class TestCodeSoundPlayer : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        {
            QMutexLocker l(&g_lock);
            g_messages.clear();
        }
        g_previous = qInstallMessageHandler(record);
    }
    void cleanup() { qInstallMessageHandler(g_previous); }

    void silentMachine_data() {
        QTest::addColumn<bool>("deadServer");
        QTest::newRow("no sound server") << false;
        QTest::newRow("a server address nobody answers") << true;
    }
    // The first sound sets the player up and rings the bell; nothing is printed on the way.
    void silentMachine() {
        QFETCH(bool, deadServer);
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        if (deadServer)
            qputenv("PULSE_SERVER", "unix:" + runtime.filePath(QStringLiteral("nobody-here")).toUtf8());
        else
            qunsetenv("PULSE_SERVER");
        QCOMPARE(qv::CodeSoundPlayer::soundServerPresent(), deadServer);

        qv::CodeSoundPlayer player;
        QVERIFY(!player.isSetUp());
        QCOMPARE(player.lastPlayed(), qv::CodeSoundPlayer::Sound::None);
        QCOMPARE(player.play(), qv::CodeSoundPlayer::Sound::Bell);
        QVERIFY(player.isSetUp());
        QCOMPARE(player.play(), qv::CodeSoundPlayer::Sound::Bell);
        QCOMPARE(messages(), QStringList());
        qunsetenv("PULSE_SERVER");
    }
};

QTEST_MAIN(TestCodeSoundPlayer)
#include "tst_CodeSoundPlayer.moc"
