// Copies marked as secret for clipboard managers, and the clear after a while that leaves a foreign text
// alone.
#include "ui/platform/SecretClipboard.h"
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

class TestSecretClipboard : public QObject {
    Q_OBJECT
  private:
    static QClipboard *board() { return QGuiApplication::clipboard(); }

  private slots:
    void init() { board()->clear(); }

    void copyCarriesTheSecretHint() {
        qv::SecretClipboard::instance().copy(QStringLiteral("481503"));
        const QMimeData *d = board()->mimeData();
        QVERIFY(d);
        QCOMPARE(d->text(), QStringLiteral("481503"));
        QCOMPARE(d->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArray("secret"));
        QVERIFY(!qv::SecretClipboard::instance().clearPending());
    }

    void clearAfterTime_data() {
        QTest::addColumn<QString>(
            "meanwhile"); // what the user copied before the time ran out; empty: nothing
        QTest::addColumn<bool>("cleared");
        QTest::newRow("still ours") << QString() << true;
        QTest::newRow("another text copied") << QStringLiteral("something else") << false;
        QTest::newRow("the same text copied from elsewhere") << QStringLiteral("481503") << false;
    }
    void clearAfterTime() {
        QFETCH(QString, meanwhile);
        QFETCH(bool, cleared);
        auto &sc = qv::SecretClipboard::instance();
        QSignalSpy done(&sc, &qv::SecretClipboard::clearDone);
        sc.copy(QStringLiteral("481503"), 20);
        QVERIFY(sc.clearPending());
        if (!meanwhile.isEmpty()) board()->setText(meanwhile);
        QVERIFY(done.wait());
        QCOMPARE(done[0][0].toBool(), cleared);
        QCOMPARE(board()->text(), cleared ? QString() : meanwhile);
    }

    // A second copy before the first one's time ran out: the clear is for the newer text, and a copy
    // without a clear time cancels it.
    void laterCopyTakesOver() {
        auto &sc = qv::SecretClipboard::instance();
        QSignalSpy done(&sc, &qv::SecretClipboard::clearDone);
        sc.copy(QStringLiteral("1111"), 20);
        sc.copy(QStringLiteral("2222"), 20);
        QVERIFY(done.wait());
        QCOMPARE(done.count(), 1);
        QCOMPARE(done[0][0].toBool(), true);
        sc.copy(QStringLiteral("3333"), 20);
        sc.copy(QStringLiteral("4444"));
        QVERIFY(!sc.clearPending());
        QCOMPARE(board()->text(), QStringLiteral("4444"));
    }
};

QTEST_MAIN(TestSecretClipboard)
#include "tst_SecretClipboard.moc"
