/*
 * Signs data with a test key and checks which verdict verification gives for intact, altered,
 * mismatched and unreadable input. One package is written and signed before the first test, and
 * later tests share its path and signature, so neither may be changed; altered variants are made
 * as copies. The keys pass through their text forms on the way, which tests parsing and writing
 * along with the signatures.
 */
#include "TestFiles.h"
#include "TestSigningKey.h"
#include "core/platform/Minisign.h"
#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace qv::minisign;

class TestMinisign : public QObject {
    Q_OBJECT

    QTemporaryDir tmp;
    QString packagePath;
    QString signature;

  private slots:
    void initTestCase() {
        packagePath = tmp.filePath("update.zip");
        // 150003 bytes, an odd length, so a reader working in even-sized blocks ends on a partial
        // one: with 64 KiB blocks, two full ones and 18931 bytes.
        testfiles::writeBytes(packagePath, QByteArray(150000, 'p') + "end");
        const auto sk = parseSecretKey(testkey::testOnlySecretKey());
        // A failed check here makes Qt Test skip the other tests, which could do nothing without
        // the signature.
        QVERIFY(sk);
        signature = signFile(*sk, packagePath, QStringLiteral("file:update.zip"));
        QVERIFY(!signature.isEmpty());
    }

    // Deriving the public key from the secret one proves that the two fixtures match; otherwise a
    // mix-up would show only as puzzling verdicts further down.
    void testKeyPairBelongsTogether() {
        const auto sk = parseSecretKey(testkey::testOnlySecretKey());
        QVERIFY(sk);
        QCOMPARE(publicKeyLine(publicKeyOf(*sk)), testkey::testOnlyPublicKey());
        // The public key reads from the line alone and from the whole key file.
        QVERIFY(parsePublicKey(testkey::testOnlyPublicKey()));
        QVERIFY(parsePublicKey(publicKeyText(publicKeyOf(*sk))));
    }

    void verdicts_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("sig");
        QTest::addColumn<QByteArray>("append"); // bytes added to the package before checking
        // The enum travels as an int, so it needs no Qt metatype of its own.
        QTest::addColumn<int>("verdict");
        // Well-formed, but not the key that signed, so the answer must be WrongKey and not
        // Malformed or BadSignature.
        const QString other = publicKeyLine(publicKeyOf(generateKey()));
        QString commentChanged = signature;
        // Only the readable comment changes in this copy, not the signature bytes. BadSignature is
        // still expected, because the trusted comment is signed too.
        commentChanged.replace(QStringLiteral("file:update.zip"), QStringLiteral("file:other.zip"));
        QTest::newRow("valid") << testkey::testOnlyPublicKey() << signature << QByteArray()
                               << int(Verdict::Valid);
        QTest::newRow("missing") << testkey::testOnlyPublicKey() << QString() << QByteArray()
                                 << int(Verdict::Malformed);
        QTest::newRow("garbage") << testkey::testOnlyPublicKey() << QStringLiteral("<html>404</html>")
                                 << QByteArray() << int(Verdict::Malformed);
        QTest::newRow("wrong key") << other << signature << QByteArray() << int(Verdict::WrongKey);
        // An empty key and an empty signature give the same verdict, so Malformed does not tell
        // which of the two was at fault.
        QTest::newRow("no key") << QString() << signature << QByteArray() << int(Verdict::Malformed);
        QTest::newRow("tampered package")
            << testkey::testOnlyPublicKey() << signature << QByteArray("x") << int(Verdict::BadSignature);
        QTest::newRow("trusted comment changed")
            << testkey::testOnlyPublicKey() << commentChanged << QByteArray() << int(Verdict::BadSignature);
    }
    void verdicts() {
        QFETCH(QString, key);
        QFETCH(QString, sig);
        QFETCH(QByteArray, append);
        QFETCH(int, verdict);
        QString path = packagePath;
        if (!append.isEmpty()) {
            // The changed bytes go to a second file, so the shared package stays valid for the
            // rows and tests that follow.
            path = tmp.filePath("tampered.zip");
            testfiles::writeBytes(path, testfiles::readBytes(packagePath) + append);
        }
        QCOMPARE(int(verifyFile(key, sig, path)), verdict);
    }

    void legacyKindAndCrLf() {
        const auto sk = parseSecretKey(testkey::testOnlySecretKey());
        const QByteArray data("small file");
        // The last argument asks for the legacy kind. Verification gets no such flag and has to
        // tell the kind from the signature text.
        const QString legacy = sign(*sk, data, QStringLiteral("t"), true);
        QCOMPARE(verify(publicKeyOf(*sk), legacy, data), Verdict::Valid);
        QCOMPARE(verify(publicKeyOf(*sk), legacy, data + "!"), Verdict::BadSignature);
        // Signature files that went through a Windows editor keep working.
        QString crlf = sign(*sk, data, QStringLiteral("t"));
        crlf.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
        QCOMPARE(verify(publicKeyOf(*sk), crlf, data), Verdict::Valid);
    }

    // An open file is checked from its start, wherever it was read to, and its trusted comment read back.
    void openDeviceAndComment() {
        const auto pk = parsePublicKey(testkey::testOnlyPublicKey());
        QVERIFY(pk);
        QFile f(packagePath);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Leaves the position at 1000. Checking from there would cover only 149003 of the 150003
        // bytes and fail.
        f.read(1000);
        QCOMPARE(int(verifyDevice(*pk, signature, f)), int(Verdict::Valid));
        // Reading the comment takes no key, so its text can be relied on only after a Valid
        // verdict for the same signature.
        QCOMPARE(trustedComment(signature), std::optional<QString>(QStringLiteral("file:update.zip")));
        QCOMPARE(trustedComment(QStringLiteral("not a signature")), std::nullopt);
        QBuffer changed;
        changed.setData(testfiles::readBytes(packagePath) + "x");
        QVERIFY(changed.open(QIODevice::ReadOnly));
        QCOMPARE(int(verifyDevice(*pk, signature, changed)), int(Verdict::BadSignature));
        // Never opened: verification does not open a device for its caller, and reports
        // Unreadable.
        QFile closed(packagePath);
        QCOMPARE(int(verifyDevice(*pk, signature, closed)), int(Verdict::Unreadable));
    }

    // Key and signature are good here, so a missing file stays distinct from a tampered one.
    void unreadableFile() {
        QCOMPARE(verifyFile(testkey::testOnlyPublicKey(), signature, tmp.filePath("missing.zip")),
                 Verdict::Unreadable);
    }

    void secretKeyRoundTrip() {
        const SecretKey sk = generateKey();
        const auto back = parseSecretKey(secretKeyText(sk));
        QVERIFY(back);
        QCOMPARE(back->key, sk.key);
        QCOMPARE(back->keyNum, sk.keyNum);
        QString damaged = secretKeyText(sk);
        // Taking B where an A already stands guarantees a real change, and both are base64
        // letters, so the text still decodes.
        damaged[damaged.size() - 10] = damaged[damaged.size() - 10] == QLatin1Char('A') ? 'B' : 'A';
        QVERIFY(!parseSecretKey(damaged)); // the checksum notices
    }
};

QTEST_GUILESS_MAIN(TestMinisign)
#include "tst_Minisign.moc"
