/*
 * Tests the DES cipher for stored passwords from the single block up to the hex text.
 * DesBlockCipher is held against published answers, then the text functions against the openssl
 * program with random keys and texts, and lastly against fixed stored forms. Texts are filled up
 * with zero bytes to whole blocks of 8 and each block is enciphered by itself; deciphering strips
 * those zeros. That is why a text may not end in a zero byte, a rule the random data here also has
 * to respect. Failures show as a null result with an error text, while an empty result is a
 * success.
 */
#include "core/shell/PasswordCipher.h"
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTest>

namespace {

// Keeps the tables in the hex notation of the published vectors. Up to 16 digits fit; text that
// cannot be converted would give 0.
quint64 hex64(const char *hex) {
    return QByteArray(hex).toULongLong(nullptr, 16);
}

// openssl's DES-ECB without padding over data (a multiple of 8 bytes); null when openssl cannot do it.
QByteArray openssl(const QByteArray &key8, const QByteArray &data, bool decrypt) {
    QProcess p;
    // Since OpenSSL 3 single DES is in the legacy provider. Naming a provider stops the default
    // one from loading by itself, so both are listed. The key is passed in hex, and -nopad keeps
    // the output as long as the input instead of adding a padding block.
    QStringList args{QStringLiteral("enc"),    QStringLiteral("-des-ecb"),        QStringLiteral("-provider"),
                     QStringLiteral("legacy"), QStringLiteral("-provider"),       QStringLiteral("default"),
                     QStringLiteral("-K"),     QString::fromLatin1(key8.toHex()), QStringLiteral("-nopad")};
    if (decrypt) args << QStringLiteral("-d");
    p.start(QStringLiteral("openssl"), args);
    if (!p.waitForStarted(10000)) return {};
    p.write(data);
    // openssl reads its input to the end, so without closing the channel it would keep waiting and
    // the call would run into the time limit.
    p.closeWriteChannel();
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return {};
    QByteArray out = p.readAllStandardOutput();
    // Null is reserved for failure here, so a successful run without output is turned into an
    // empty but non-null array.
    if (out.isNull()) out = QByteArray("");
    return out;
}

QByteArray randomBytes(QRandomGenerator &rng, int n, bool noTrailingZero = false) {
    QByteArray b(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        b[i] = char(rng.bounded(256));
    // The encoder refuses text whose last byte is zero. Keys are drawn without this flag, as a
    // zero byte is fine there.
    if (noTrailingZero && n > 0 && b.back() == '\0') b.back() = '\x01';
    return b;
}

} // namespace

class TestPasswordCipher : public QObject {
    Q_OBJECT
  private slots:
    // Known answers from FIPS 81 and the NBS validation tests.
    void knownAnswers_data() {
        // Blocks are held as 64-bit numbers with the first byte in the highest position, which
        // lets the rows be written as in the standard's tables.
        QTest::addColumn<quint64>("key");
        QTest::addColumn<quint64>("plain");
        QTest::addColumn<quint64>("cipher");
        QTest::newRow("worked example")
            << hex64("133457799BBCDFF1") << hex64("0123456789ABCDEF") << hex64("85E813540F0AB405");
        QTest::newRow("FIPS 81 block 1")
            << hex64("0123456789ABCDEF") << hex64("4E6F772069732074") << hex64("3FA40E8A984D4815");
        QTest::newRow("FIPS 81 block 2")
            << hex64("0123456789ABCDEF") << hex64("68652074696D6520") << hex64("6A271787AB8883F9");
        QTest::newRow("FIPS 81 block 3")
            << hex64("0123456789ABCDEF") << hex64("666F7220616C6C20") << hex64("893D51EC4B563B53");
        QTest::newRow("variable plaintext 1")
            << hex64("0101010101010101") << hex64("8000000000000000") << hex64("95F8A5E5DD31D900");
        QTest::newRow("variable plaintext 2")
            << hex64("0101010101010101") << hex64("4000000000000000") << hex64("DD7F121CA5015619");
        QTest::newRow("variable key 1")
            << hex64("8001010101010101") << hex64("0000000000000000") << hex64("95A8D72813DAA94D");
        QTest::newRow("variable key 2")
            << hex64("4001010101010101") << hex64("0000000000000000") << hex64("0EEC1487DD8C26D5");
        QTest::newRow("zero key") << hex64("0000000000000000") << hex64("0000000000000000")
                                  << hex64("8CA64DE9C1B123A7");
        QTest::newRow("ones") << hex64("FFFFFFFFFFFFFFFF") << hex64("FFFFFFFFFFFFFFFF")
                              << hex64("7359B2163E4EDC58");
        QTest::newRow("S-box test") << hex64("7CA110454A1A6E57") << hex64("01A1D6D039776742")
                                    << hex64("690F5B0D9A26939B");
    }

    void knownAnswers() {
        QFETCH(quint64, key);
        QFETCH(quint64, plain);
        QFETCH(quint64, cipher);
        // Converting the number to hex drops leading zeros: a key starting with 01 would yield 15
        // digits, and key 0 a single one. Filling up to 16 digits restores the full 8 bytes.
        const QByteArray keyBytes = QByteArray::fromHex(QByteArray::number(key, 16).rightJustified(16, '0'));
        const DesBlockCipher des(keyBytes);
        // The same object is used for both directions, so each row checks enciphering and
        // deciphering under one key.
        QCOMPARE(des.encrypt(plain), cipher);
        QCOMPARE(des.decrypt(cipher), plain);
    }

    void parityBitsIgnored() {
        // Each key byte's lowest bit is parity; flipping it changes nothing.
        const DesBlockCipher a(QByteArray::fromHex("133457799BBCDFF1"));
        // Six bytes differ from the first key by their lowest bit, such as 13 and 12 or F1 and F0.
        // The bytes 34 and BC have that bit clear already and stay the same.
        const DesBlockCipher b(QByteArray::fromHex("123456789ABCDEF0"));
        QCOMPARE(a.encrypt(hex64("0123456789ABCDEF")), b.encrypt(hex64("0123456789ABCDEF")));
    }

    void againstOpenssl() {
        // Two things can be missing: the program itself, or DES within it. The second is found out
        // by enciphering one block, and either case skips the test instead of failing it.
        if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
            QSKIP("openssl is not installed");
        if (openssl(QByteArray(8, 'k'), QByteArray(8, 'x'), false).isNull())
            QSKIP("openssl has no legacy provider with DES");
        const quint32 seed = QRandomGenerator::global()->generate();
        // Logs the seed because all keys and texts are drawn from it; a failing run can be
        // repeated by setting the same number.
        qInfo("seed %u", seed);
        QRandomGenerator rng(seed);
        for (int round = 0; round < 24; ++round) {
            const QByteArray key = randomBytes(rng, 8);
            // Lengths run from 1 to 40 bytes, so the texts cover one to five blocks, whole and
            // partly filled.
            const QByteArray text = randomBytes(rng, 1 + rng.bounded(40), true);
            QByteArray padded = text;
            // Repeats the zero filling by hand, as openssl runs without padding. A length of 5
            // gets 3 bytes; a length of 16 gets (8 - 0) % 8 = 0, where the outer remainder
            // prevents a whole extra block.
            padded.append((8 - padded.size() % 8) % 8, '\0');
            const QByteArray expected = openssl(key, padded, false);
            QVERIFY(!expected.isNull());
            QString error;
            const QByteArray ours = DesEncodeText(text, key, &error);
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QCOMPARE(ours.toHex(), expected.toHex());
            QCOMPARE(DesEncodeHex(text, key), expected.toHex().toUpper());
            // And back: openssl's deciphering of ours is the padded text.
            QCOMPARE(openssl(key, ours, true).toHex(), padded.toHex());
            // Stripping the zeros gives back the exact text only because it never ends in one.
            QCOMPARE(DesDecodeText(ours, key), text);
        }
        // A short key is extended with zero bytes, a long one cut at 8.
        const QByteArray text("password");
        // The explicit length of 8 is needed because a plain literal would end at its first zero
        // byte. The text is one full block, so no padding enters into the comparison.
        QCOMPARE(DesEncodeText(text, "abc"), openssl(QByteArray("abc\0\0\0\0\0", 8), text, false));
        QCOMPARE(DesEncodeText(text, "mpzt8163tail"), openssl("mpzt8163", text, false));
    }

    // Stored passwords under the default key must stay readable.
    void storedForm_data() {
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QByteArray>("hex");
        QTest::newRow("6 bytes") << QByteArray("123456") << QByteArray("5CEBA854D4D7AB43");
        QTest::newRow("8 bytes") << QByteArray("abcdefgh") << QByteArray("B1ED81FC5B487EE3");
        QTest::newRow("9 bytes") << QByteArray("abcdefghi") << QByteArray("B1ED81FC5B487EE392FCE9F216A7D88B");
        // The literal is split because a hex escape takes in all hex digits that follow, and would
        // swallow "123". The first four bytes are two GBK characters, which makes 7 bytes and one
        // block.
        QTest::newRow("GBK") << QByteArray("\xc3\xdc\xc2\xeb"
                                           "123")
                             << QByteArray("601E9BF39E95AE88");
        // Empty text gets no block at all, so its stored form is empty too.
        QTest::newRow("empty") << QByteArray("") << QByteArray("");
    }

    void storedForm() {
        QFETCH(QByteArray, plain);
        QFETCH(QByteArray, hex);
        // A leftover message shows that success clears the error text and does not just leave it
        // unset.
        QString error = QStringLiteral("stale");
        const QByteArray enc = DesEncodeHex(plain, "mpzt8163", &error);
        QVERIFY(error.isEmpty());
        // Needed for the empty row, where a null result would compare equal to the expected empty
        // text although it means failure.
        QVERIFY(!enc.isNull());
        QCOMPARE(enc, hex);
        QCOMPARE(DesDecodeHex(hex, "mpzt8163", &error), plain);
        QVERIFY(error.isEmpty());
    }

    // Every started block costs 16 digits: 9 bytes need two blocks and so 32 digits, 17 bytes need
    // three and so 48.
    void hexLength_data() {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<int>("digits");
        QTest::newRow("1") << 1 << 16;
        QTest::newRow("8") << 8 << 16;
        QTest::newRow("9") << 9 << 32;
        QTest::newRow("16") << 16 << 32;
        QTest::newRow("17") << 17 << 48;
    }

    void hexLength() {
        QFETCH(int, bytes);
        QFETCH(int, digits);
        const QByteArray hex = DesEncodeHex(QByteArray(bytes, 'p'), "mpzt8163");
        QCOMPARE(hex.size(), digits);
        QCOMPARE(hex, hex.toUpper());
    }

    void decodeAcceptsLowercaseAndOddTail() {
        QCOMPARE(DesDecodeHex("5ceba854d4d7ab43", "mpzt8163"), QByteArray("123456"));
        // Digits are taken in pairs, so the seventeenth has no partner and is left out.
        QCOMPARE(DesDecodeHex("5CEBA854D4D7AB43F", "mpzt8163"), QByteArray("123456"));
        // A trailing incomplete block is dropped.
        QCOMPARE(DesDecodeHex("5CEBA854D4D7AB43B1ED", "mpzt8163"), QByteArray("123456"));
        // Seven bytes are less than one block, so nothing is left to decipher and the result is
        // empty.
        QCOMPARE(DesDecodeText(QByteArray("1234567"), "mpzt8163"), QByteArray(""));
    }

    void errors() {
        QString error;
        // The length is given so that the closing zero belongs to the data; otherwise the array
        // would end at "c".
        QVERIFY(DesEncodeText(QByteArray("abc\0", 4), "mpzt8163", &error).isNull());
        QCOMPARE(error, QStringLiteral("Error: the last char is NULL char."));
        // Emptied so that the next check sees a message from its own call.
        error.clear();
        QVERIFY(DesEncodeHex(QByteArray("\0", 1), "mpzt8163", &error).isNull());
        QCOMPARE(error, QStringLiteral("Error: the last char is NULL char."));
        // A zero byte inside the text is allowed.
        QVERIFY(!DesEncodeText(QByteArray("a\0b", 3), "mpzt8163", &error).isNull());
        // The message of the failed call before is gone, so the successful call has cleared it.
        QVERIFY(error.isEmpty());

        // Fifteen good digits do not help: a single bad character makes the whole input fail, and
        // no partial text is returned.
        QVERIFY(DesDecodeHex("5CEBA854D4D7AB4G", "mpzt8163", &error).isNull());
        QCOMPARE(error, QStringLiteral("Error: not a Hex String"));
        error.clear();
        QVERIFY(DesDecodeHex("zz", "mpzt8163", &error).isNull());
        QCOMPARE(error, QStringLiteral("Error: not a Hex String"));
        // The ignored odd last character is not checked.
        QCOMPARE(DesDecodeHex("5CEBA854D4D7AB43!", "mpzt8163", &error), QByteArray("123456"));
        QVERIFY(error.isEmpty());
    }

    // The value is -1 for anything but pure hex digits. A sign, a blank and the prefix 0x are
    // refused, although general number parsers often accept them.
    void hexPair_data() {
        QTest::addColumn<QByteArray>("chars");
        QTest::addColumn<int>("value");
        QTest::newRow("00") << QByteArray("00") << 0;
        QTest::newRow("0F") << QByteArray("0F") << 15;
        QTest::newRow("a0") << QByteArray("a0") << 160;
        QTest::newRow("ff") << QByteArray("ff") << 255;
        QTest::newRow("Ff") << QByteArray("Ff") << 255;
        QTest::newRow("G1") << QByteArray("G1") << -1;
        QTest::newRow("1 blank") << QByteArray("1 ") << -1;
        QTest::newRow("minus") << QByteArray("-1") << -1;
        QTest::newRow("x") << QByteArray("0x") << -1;
        // Longer runs: the largest int is a value, anything beyond it fails with the error text.
        QTest::newRow("7FFFFFFF") << QByteArray("7FFFFFFF") << 2147483647;
        // 0x80000000 is 2147483648, one more than the largest int, so it must fail and not wrap to
        // a negative number.
        QTest::newRow("80000000") << QByteArray("80000000") << -1;
        QTest::newRow("ffffffff") << QByteArray("ffffffff") << -1;
        QTest::newRow("nine digits") << QByteArray("100000000") << -1;
    }

    void hexPair() {
        QFETCH(QByteArray, chars);
        QFETCH(int, value);
        QString error;
        QCOMPARE(HexPairValue(chars, &error), value);
        // The message has to agree with the value: it is set exactly when the result is negative.
        // Zero, as from "00", is a proper value without a message.
        QCOMPARE(error, value < 0 ? QStringLiteral("Error: not a Hex String") : QString());
    }
};

QTEST_GUILESS_MAIN(TestPasswordCipher)
#include "tst_PasswordCipher.moc"
