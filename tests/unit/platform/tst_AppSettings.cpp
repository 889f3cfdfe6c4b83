/*
 * Checks that settings loaded from a path fall back to built-in defaults key by key, and that text
 * survives the way to GBK and back.
 */
#include "core/platform/AppSettings.h"
#include "core/platform/GbkCodec.h"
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
        // Closing flushes the buffered bytes; load() opens the file by its path and would
        // otherwise miss them.
        f.close();
        const auto s = qv::AppSettings::load(path);
        // The host list stays one string, with its separator still inside.
        QCOMPARE(s.defaultHosts, QStringLiteral("127.0.0.1:8080|127.0.0.1:8081"));
        QCOMPARE(s.cipherKey, QStringLiteral("mpzt8163")); // untouched key keeps its default
    }
    void gbkRoundTrip() {
        const QString text = QStringLiteral("复制成功 abc");
        const QByteArray gbk = qv::toGbk(text);
        // Four Chinese characters take two bytes each. The blank after \xa6 also ends that escape,
        // which would otherwise swallow the letters a, b and c as hex digits.
        QCOMPARE(gbk, QByteArray("\xb8\xb4\xd6\xc6\xb3\xc9\xb9\xa6 abc"));
        QCOMPARE(qv::fromGbk(gbk), text);
    }
};

QTEST_GUILESS_MAIN(TestAppSettings)
#include "tst_AppSettings.moc"
