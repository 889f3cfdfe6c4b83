#include "core/platform/AppSettings.h"
#include "core/platform/GbkCodec.h"
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

class TestAppSettings : public QObject {
    Q_OBJECT
  private slots:
    void builtInWithoutFile() {
        const auto s = qv::AppSettings::load(QStringLiteral("/nonexistent/quorvane.ini"));
        // The build's defaults (the CMake cache variables QV_DEFAULT_HOSTS and QV_CIPHER_KEY).
        QCOMPARE(s.cipherKey, QStringLiteral("mpzt8163"));
        QCOMPARE(s.defaultHosts, QStringLiteral("sms.quorvane.example|sms2.quorvane.example"));
    }
    void fileOverrides() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("quorvane.ini"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[program]\nhosts=127.0.0.1:8080|127.0.0.1:8081\n");
        f.close();
        const auto s = qv::AppSettings::load(path);
        QCOMPARE(s.defaultHosts, QStringLiteral("127.0.0.1:8080|127.0.0.1:8081"));
        QCOMPARE(s.cipherKey, QStringLiteral("mpzt8163")); // untouched key keeps its default
    }
    // caFile is taken from the INI file's folder when relative; requireTls reads the usual ways of saying
    // yes and no, and its build default (off) stays without the key.
    void tlsKeys_data() {
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<QString>("caFile"); // relative to the folder, empty for none
        QTest::addColumn<bool>("requireTls");
        QTest::newRow("none") << QByteArray() << QString() << false;
        QTest::newRow("relative CA, on")
            << QByteArray("caFile=ca/private.pem\nrequireTls=1\n") << "ca/private.pem" << true;
        QTest::newRow("true") << QByteArray("requireTls=true\n") << QString() << true;
        QTest::newRow("off") << QByteArray("requireTls=0\n") << QString() << false;
        QTest::newRow("no") << QByteArray("requireTls=no\n") << QString() << false;
    }
    void tlsKeys() {
        QFETCH(QByteArray, lines);
        QFETCH(QString, caFile);
        QFETCH(bool, requireTls);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("quorvane.ini"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[program]\n" + lines);
        f.close();
        const auto s = qv::AppSettings::load(path);
        QCOMPARE(s.caFile, caFile.isEmpty() ? QString() : QDir(dir.path()).absoluteFilePath(caFile));
        QCOMPARE(s.requireTls, requireTls);
    }
    void absoluteCaFileKept() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("quorvane.ini"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[program]\ncaFile=/etc/quorvane/ca.pem\n");
        f.close();
        QCOMPARE(qv::AppSettings::load(path).caFile, QStringLiteral("/etc/quorvane/ca.pem"));
    }
    void gbkRoundTrip() {
        const QString text = QStringLiteral("复制成功 abc");
        const QByteArray gbk = qv::toGbk(text);
        QCOMPARE(gbk, QByteArray("\xb8\xb4\xd6\xc6\xb3\xc9\xb9\xa6 abc"));
        QCOMPARE(qv::fromGbk(gbk), text);
    }
};

QTEST_GUILESS_MAIN(TestAppSettings)
#include "tst_AppSettings.moc"
