#include "TestFiles.h"
#include "core/platform/IniFile.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

using testfiles::readBytes;
using testfiles::writeBytes;

// A file as Windows writes it: GBK text, CR LF line ends.
const QByteArray kWindowsFile =
    "[config]\r\n"
    "user=\xd5\xc5\xc8\xfd\r\n" // 张三
    "getkey=\xd1\xe9\xd6\xa4\xc2\xeb,\xd0\xa3\xbc\xec\xc2\xeb,\xbc\xa4\xbb\xee\xc2\xeb\r\n"
    "codetime=5\r\n"
    "\r\n"
    "[Other]\r\n"
    "; a comment\r\n"
    "Key=Value\r\n";

} // namespace

class TestIniFile : public QObject {
    Q_OBJECT
  private:
    QTemporaryDir m_dir;
    QString path(const QString &name = QStringLiteral("test.ini")) const { return m_dir.filePath(name); }

  private slots:
    void init() { QFile::remove(path()); }

    void readsWindowsFile() {
        writeBytes(path(), kWindowsFile);
        const qv::IniFile ini(path());
        QCOMPARE(ini.readString("config", "user"), QStringLiteral("张三"));
        QCOMPARE(ini.readString("config", "getkey"), QStringLiteral("验证码,校检码,激活码"));
        QCOMPARE(ini.readInteger("config", "codetime", 3), 5);
        QCOMPARE(ini.readString("Other", "Key"), QStringLiteral("Value"));
        QCOMPARE(ini.readString("config", "Key", "none"), QStringLiteral("none")); // other section
        QCOMPARE(ini.readString("missing", "user", "d"), QStringLiteral("d"));
    }

    void namesIgnoreCase() {
        writeBytes(path(), kWindowsFile);
        const qv::IniFile ini(path());
        QCOMPARE(ini.readString("CONFIG", "USER"), QStringLiteral("张三"));
        QCOMPARE(ini.readString("other", "key"), QStringLiteral("Value"));
        QVERIFY(ini.keyExists("Config", "CodeTime"));
        QVERIFY(!ini.keyExists("Config", "nothing"));
    }

    void readsLfOnlyAndBlanks() {
        writeBytes(path(), "  [ config ]  \n  user  =  \"quoted value\"  \nempty=\nq='x'\nhalf=\"x\n");
        const qv::IniFile ini(path());
        QCOMPARE(ini.readString("config", "user"), QStringLiteral("quoted value"));
        QCOMPARE(ini.readString("config", "empty", "d"), QString(""));
        QCOMPARE(ini.readString("config", "q"), QStringLiteral("x"));
        QCOMPARE(ini.readString("config", "half"), QStringLiteral("\"x"));
    }

    void missingFileGivesDefaults() {
        const qv::IniFile ini(path(QStringLiteral("absent.ini")));
        QCOMPARE(ini.readString("config", "user", "d"), QStringLiteral("d"));
        QCOMPARE(ini.readInteger("config", "codetime", 3), 3);
        QCOMPARE(ini.readBool("config", "autogetcode", true), true);
    }

    void integers_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("expected"); // default is 77
        QTest::newRow("decimal") << QByteArray("5") << 5;
        QTest::newRow("zero") << QByteArray("0") << 0;
        QTest::newRow("negative") << QByteArray("-3") << -3;
        QTest::newRow("plus") << QByteArray("+4") << 4;
        QTest::newRow("hex") << QByteArray("0x1F") << 31;
        QTest::newRow("hex upper X") << QByteArray("0X1f") << 31;
        QTest::newRow("hex 32-bit pattern") << QByteArray("0xFFFFFFFF") << -1;
        QTest::newRow("blanks around") << QByteArray("  7  ") << 7;
        QTest::newRow("quoted") << QByteArray("\"8\"") << 8;
        QTest::newRow("max") << QByteArray("2147483647") << 2147483647;
        QTest::newRow("min") << QByteArray("-2147483648") << int(-2147483647 - 1);
        QTest::newRow("too big") << QByteArray("2147483648") << 77;
        QTest::newRow("hex too long") << QByteArray("0x100000000") << 77;
        QTest::newRow("empty") << QByteArray("") << 77;
        QTest::newRow("word") << QByteArray("abc") << 77;
        QTest::newRow("fraction") << QByteArray("1.5") << 77;
        QTest::newRow("trailing text") << QByteArray("12ab") << 77;
        QTest::newRow("inner blank") << QByteArray("1 2") << 77;
        QTest::newRow("bare 0x") << QByteArray("0x") << 77;
        QTest::newRow("bad hex") << QByteArray("0xZZ") << 77;
        QTest::newRow("signed hex") << QByteArray("-0x10") << 77;
        QTest::newRow("sign only") << QByteArray("-") << 77;
        QTest::newRow("dollar hex") << QByteArray("$10") << 77;
        QTest::newRow("full-width digit") << QByteArray("\xa3\xb5") << 77; // ５ in GBK
    }

    void integers() {
        QFETCH(QByteArray, stored);
        QFETCH(int, expected);
        writeBytes(path(), "[config]\r\nvalue=" + stored + "\r\n");
        const qv::IniFile ini(path());
        QCOMPARE(ini.readInteger("config", "value", 77), expected);
        QCOMPARE(ini.readBool("config", "value", true), expected != 0);
        QCOMPARE(ini.readBool("config", "value", false), expected == 77 ? false : expected != 0);
    }

    void writeKeepsEverythingElse() {
        writeBytes(path(), kWindowsFile);
        qv::IniFile ini(path());
        QVERIFY(ini.writeString("CONFIG", "CodeTime", "9")); // existing key: value replaced in place
        QVERIFY(ini.writeString("config", "pwd", "ABCD"));   // new key: end of its section
        QVERIFY(ini.writeString("other", "key", "新值"));    // existing key in the other section
        QVERIFY(ini.writeString("extra", "n", "1"));         // new section at the end
        const QByteArray expected =
            "[config]\r\n"
            "user=\xd5\xc5\xc8\xfd\r\n"
            "getkey=\xd1\xe9\xd6\xa4\xc2\xeb,\xd0\xa3\xbc\xec\xc2\xeb,\xbc\xa4\xbb\xee\xc2\xeb\r\n"
            "codetime=9\r\n"
            "pwd=ABCD\r\n"
            "\r\n"
            "[Other]\r\n"
            "; a comment\r\n"
            "Key=\xd0\xc2\xd6\xb5\r\n" // 新值
            "[extra]\r\n"
            "n=1\r\n";
        QCOMPARE(readBytes(path()), expected);
    }

    void writeKeepsUndecodableBytes() {
        const QByteArray odd = "junk \xff\xfe\x80 line";
        writeBytes(path(), "[a]\r\n" + odd + "\r\nk=1\r\n");
        qv::IniFile ini(path());
        QVERIFY(ini.writeInteger("a", "k", 2));
        QCOMPARE(readBytes(path()), "[a]\r\n" + odd + "\r\nk=2\r\n");
    }

    void writeCreatesFileAndReadsBack() {
        qv::IniFile ini(path());
        QVERIFY(ini.writeString("config", "getkey", "验证码，code"));
        QVERIFY(ini.writeBool("config", "repwd", true));
        QVERIFY(ini.writeBool("config", "autologin", false));
        QVERIFY(ini.writeInteger("config", "codetype", -1));
        QCOMPARE(readBytes(path()), QByteArray("[config]\r\n"
                                               "getkey=\xd1\xe9\xd6\xa4\xc2\xeb\xa3\xac"
                                               "code\r\n"
                                               "repwd=1\r\n"
                                               "autologin=0\r\n"
                                               "codetype=-1\r\n"));
        QCOMPARE(ini.readString("config", "getkey"), QStringLiteral("验证码，code"));
        QCOMPARE(ini.readBool("config", "repwd", false), true);
        QCOMPARE(ini.readBool("config", "autologin", true), false);
        QCOMPARE(ini.readInteger("config", "codetype", 0), -1);
        QVERIFY(ini.errorString().isEmpty());
    }

    void lineBreakInValueStaysOneLine() {
        qv::IniFile ini(path());
        QVERIFY(ini.writeString("config", "user", "a\r\nb=c"));
        QCOMPARE(ini.readString("config", "user"), QStringLiteral("a  b=c"));
        QVERIFY(!ini.keyExists("config", "b"));
    }

    void unwritableGivesError() {
        // The parent of the file is a regular file, so no one (root included) can create it.
        const QString blocker = path(QStringLiteral("blocker"));
        writeBytes(blocker, "x");
        const QString target = blocker + QStringLiteral("/client.cfg");
        qv::IniFile ini(target);
        QVERIFY(!ini.writeString("config", "user", "u"));
        QCOMPARE(ini.errorString(), QStringLiteral("Unable to write to ") + QDir::toNativeSeparators(target));
        QVERIFY(!ini.writeBool("config", "first", true));
        QCOMPARE(ini.errorString(), qv::IniFile::writeErrorText(target));
        QCOMPARE(ini.readString("config", "user", "d"), QStringLiteral("d"));
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_IniFile.moc"
