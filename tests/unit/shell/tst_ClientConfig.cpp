#include "RecordingPlatform.h"
#include "TestFiles.h"
#include "core/codes/ExtractionSettings.h"
#include "core/platform/AppSettings.h"
#include "core/platform/GbkCodec.h"
#include "core/platform/IniFile.h"
#include "core/service/ServiceClient.h"
#include "core/shell/ClientConfig.h"
#include "core/shell/PasswordCipher.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

using testfiles::markedText;
using testfiles::readBytes;
using testfiles::writeBytes;

// Decodes the bytes as GBK and cuts them at CR LF. A file that ends in CR LF yields an empty last
// element, which is dropped, so "a\r\nb\r\n" gives two lines. Just one such element goes: a blank
// line before the end stays visible to the comparison.
QStringList lines(const QByteArray &bytes) {
    QStringList out = qv::fromGbk(bytes).split(QStringLiteral("\r\n"));
    if (!out.isEmpty() && out.last().isEmpty()) out.removeLast();
    return out;
}

} // namespace

class TestClientConfig : public QObject {
    Q_OBJECT
  private:
    // Owned by the fixture and valid only between init and cleanup. Deleting the object also
    // removes the directory with its files.
    QTemporaryDir *m_dir = nullptr;
    QString dir() const { return m_dir->path(); }
    // Asks the code under test for the path, so these tests hold for whatever name it picks. The
    // literal file name is checked once, in defaultDirIsBesideTheExecutable.
    QString cfg() const { return qv::config::filePath(dir()); }

  private slots:
    void init() {
        m_dir = new QTemporaryDir;
        // The settings instance outlives a single test. Starting from the built-in one fixes the
        // default cipher key that the expected password digits in this class rely on.
        qv::AppSettings::setInstance(qv::AppSettings::builtIn());
    }
    // Runs after a failed check too. A failing QCOMPARE leaves the test function at once, so
    // restoring the settings here, and not at the end of keyIsTheProgramSetting, keeps a replaced
    // key from reaching the next test.
    void cleanup() {
        delete m_dir;
        m_dir = nullptr;
        qv::AppSettings::setInstance(qv::AppSettings::builtIn());
    }

    void firstRunDefaults() {
        tUserInfo user;
        user.UserName = QStringLiteral("stale");
        TSysInfo sys;
        int links = 0;
        const auto r = qv::config::LoadPara(dir(), user, sys, [&] {
            ++links;
            QVERIFY(!QFile::exists(cfg())); // the shortcut comes before "first" is written
        });
        QVERIFY(r.firstRun);
        QVERIFY(r.error.isEmpty());
        QVERIFY(!r.passwordDropped);
        QCOMPARE(links, 1);
        QCOMPARE(user.UserName, QString());
        QCOMPARE(user.PassWord, QString());
        QCOMPARE(user.rePwd, false);
        QCOMPARE(user.autoLogin, false);
        QCOMPARE(sys.WinTop, false);
        QCOMPARE(sys.GetCodeTime(), 3);
        QCOMPARE(sys.CodeType, qint8(0));
        QCOMPARE(sys.AutoGetCode, true);
        QCOMPARE(sys.GetKey(), QStringLiteral("验证码,校检码,激活码"));
        QCOMPARE(sys.SLKey, (QStringList{"验证码", "校检码", "激活码"}));
        // A new installation extracts smartly, and its new file says so.
        QCOMPARE(sys.SmartCode, true);
        QCOMPARE(readBytes(cfg()), QByteArray("[config]\r\nfirst=1\r\nsmartcode=1\r\n"));

        // The second start makes no shortcut, and keeps smart extraction.
        TSysInfo second;
        const auto again = qv::config::LoadPara(dir(), user, second, [&] { ++links; });
        QVERIFY(!again.firstRun);
        QCOMPARE(links, 1);
        QCOMPARE(second.SmartCode, true);
    }

    // Only a new installation starts smart: reading without a file (the command-line program) says so and
    // writes nothing; a file an earlier client wrote stays plain (fileWithoutSwitchesLoadsDefaultsAndStays).
    void newInstallationStartsSmart() {
        TSysInfo sys;
        QVERIFY(!qv::config::LoadSysInfo(dir(), sys));
        QCOMPARE(sys.SmartCode, true);
        QVERIFY(!QFile::exists(cfg()));
        writeBytes(cfg(), "[config]\r\nfirst=1\r\n");
        TSysInfo old;
        QVERIFY(qv::config::LoadSysInfo(dir(), old));
        QCOMPARE(old.SmartCode, false);
    }

    // Each row holds the lines put after "first=1" and the values expected from them. A key that a
    // row leaves out must load as its default: 3 for the time, 0 for the type, true for
    // autogetcode and false for repwd.
    void valueForms_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("codeTime");
        QTest::addColumn<int>("codeType");
        QTest::addColumn<bool>("autoGetCode");
        QTest::addColumn<bool>("rePwd");
        // Text that is no number falls back to the default of its own key, so "yes" gives true for
        // autogetcode while "on" gives false for repwd.
        QTest::newRow("malformed: defaults")
            << QByteArray("codetime=abc\r\ncodetype=x\r\nautogetcode=yes\r\nrepwd=on\r\n") << 3 << 0 << true
            << false;
        // Key names match in any case and values may be hexadecimal: 0x0A is 10. For a switch any
        // number but zero means on, hence repwd=2 loads as true.
        QTest::newRow("hex and upper-case keys")
            << QByteArray("CodeTime=0x0A\r\nCODETYPE=0x1\r\nAutoGetCode=0x0\r\nRePwd=2\r\n") << 10 << 1
            << false << true;
        // A readable number below the range is raised to 1. It does not become the default 3,
        // which is kept for unreadable or absent values.
        QTest::newRow("zero time: the lower bound")
            << QByteArray("codetime=0\r\n") << 1 << 0 << true << false;
        QTest::newRow("negative time") << QByteArray("codetime=-5\r\n") << 1 << 0 << true << false;
        // CodeType is a qint8, so just the low 8 bits survive: 257 is 0x101 and leaves 1, while
        // 256 is 0x100 and leaves 0.
        QTest::newRow("code type narrowed to 8 bits")
            << QByteArray("codetype=257\r\n") << 3 << 1 << true << false;
        QTest::newRow("code type 256 is 0") << QByteArray("codetype=256\r\n") << 3 << 0 << true << false;
    }

    void valueForms() {
        QFETCH(QByteArray, body);
        QFETCH(int, codeTime);
        QFETCH(int, codeType);
        QFETCH(bool, autoGetCode);
        QFETCH(bool, rePwd);
        // The marker is part of every file here, so the load takes the path of a later start and
        // not that of a first run.
        writeBytes(cfg(), "[config]\r\nfirst=1\r\n" + body);
        tUserInfo user;
        TSysInfo sys;
        qv::config::LoadPara(dir(), user, sys);
        QCOMPARE(sys.GetCodeTime(), codeTime);
        QCOMPARE(int(sys.CodeType), codeType);
        QCOMPARE(sys.AutoGetCode, autoGetCode);
        QCOMPARE(user.rePwd, rePwd);
        QCOMPARE(sys.GetKey(), QStringLiteral("验证码,校检码,激活码")); // no "getkey"
    }

    // A stored password that cannot be deciphered costs the user the password and nothing else. It
    // is reported through passwordDropped, while error stays empty because no file operation
    // failed.
    void badPasswordIsDropped() {
        // The bad value has eight characters, an even count, so it is refused for its characters
        // and not for its length. The keys after it prove that loading does not stop there.
        writeBytes(cfg(), "[config]\r\nuser=bob\r\npwd=NOT-HEX!\r\nrepwd=1\r\nfirst=1\r\ncodetime=8\r\n");
        tUserInfo user;
        TSysInfo sys;
        const auto r = qv::config::LoadPara(dir(), user, sys);
        QVERIFY(r.passwordDropped);
        QVERIFY(r.error.isEmpty());
        QCOMPARE(user.PassWord, QString());
        QCOMPARE(user.UserName, QStringLiteral("bob")); // the rest still loads
        // The wish to remember the password survives the loss of the password itself.
        QCOMPARE(user.rePwd, true);
        QCOMPARE(sys.GetCodeTime(), 8);
    }

    void savedFileRoundTrip_data() {
        QTest::addColumn<QString>("form");
        QTest::newRow("GBK, CR LF: as an earlier client left it on Windows") << QStringLiteral("GBK");
        QTest::newRow("UTF-8 mark: re-saved by an editor") << QStringLiteral("UTF-8");
        QTest::newRow("UTF-16LE mark: re-saved by an editor") << QStringLiteral("UTF-16LE");
    }

    // The user's settings survive load and save whatever encoding the file is in, and the file keeps it.
    void savedFileRoundTrip() {
        QFETCH(QString, form);
        // Turns the same text into the bytes of the row's encoding. Both the input file and the
        // expected output go through it, so one description of the file serves all three rows.
        const auto bytes = [&](const QString &text) {
            if (form == QStringLiteral("UTF-8")) return markedText(text, QStringConverter::Utf8);
            if (form == QStringLiteral("UTF-16LE")) return markedText(text, QStringConverter::Utf16LE);
            return qv::toGbk(text);
        };
        // The keys are deliberately not in the order used for a new file: here pwd precedes repwd
        // and "first" comes last. Equal bytes after saving therefore mean that values are replaced
        // where they stand, not that the section is written anew.
        const QString text = QStringLiteral("[config]\r\n"
                                            "user=张三\r\n"
                                            "pwd=601E9BF39E95AE88\r\n" // 密码123 under the default key
                                            "repwd=1\r\n"
                                            "autologin=1\r\n"
                                            "wintop=1\r\n"
                                            "autogetcode=0\r\n"
                                            "getkey=验证码，code\r\n"
                                            "codetime=7\r\n"
                                            "codetype=1\r\n"
                                            "first=1\r\n");
        const QByteArray before = bytes(text);
        writeBytes(cfg(), before);
        tUserInfo user;
        TSysInfo sys;
        bool linked = false;
        const auto r = qv::config::LoadPara(dir(), user, sys, [&] { linked = true; });
        QVERIFY(!r.firstRun);
        QVERIFY(!linked);
        QVERIFY(!r.passwordDropped);
        QCOMPARE(user.UserName, QStringLiteral("张三"));
        QCOMPARE(user.PassWord, QStringLiteral("密码123"));
        QCOMPARE(user.rePwd, true);
        QCOMPARE(user.autoLogin, true);
        QCOMPARE(sys.WinTop, true);
        QCOMPARE(sys.AutoGetCode, false);
        // The full-width comma is kept in the text as the user typed it, yet it separates the
        // words in SLKey just as the plain comma does.
        QCOMPARE(sys.GetKey(), QStringLiteral("验证码，code"));
        QCOMPARE(sys.SLKey, (QStringList{"验证码", "code"}));
        QCOMPARE(sys.GetCodeTime(), 7);
        QCOMPARE(sys.CodeType, qint8(1));

        // Saving the same settings leaves the file as it was, encoding and mark included.
        QCOMPARE(qv::config::SavePara(dir(), user, sys), QString());
        // Compares raw bytes, so a lost mark, changed line ends, a moved key or an added switch
        // line would all show.
        QCOMPARE(readBytes(cfg()), before);

        // A changed setting lands in place, in the file's encoding.
        user.UserName = QStringLiteral("李四");
        QCOMPARE(qv::config::SavePara(dir(), user, sys), QString());
        QString changed = text;
        changed.replace(QStringLiteral("user=张三"), QStringLiteral("user=李四"));
        QCOMPARE(readBytes(cfg()), bytes(changed));
        // New structures make sure the values come from the file and are not left over from the
        // first load.
        tUserInfo u2;
        TSysInfo s2;
        qv::config::LoadPara(dir(), u2, s2);
        QCOMPARE(u2.UserName, QStringLiteral("李四"));
        QCOMPARE(u2.PassWord, QStringLiteral("密码123"));
        QCOMPARE(s2.GetKey(), QStringLiteral("验证码，code"));
    }

    // Seventeen digits are one whole block of sixteen plus a stray "f". The stray digit is ignored
    // and lower-case digits are accepted, so the password is still recovered and not counted as
    // dropped.
    void passwordLowercaseAndOddDigit() {
        writeBytes(cfg(), "[config]\r\npwd=5ceba854d4d7ab43f\r\nfirst=1\r\n");
        tUserInfo user;
        TSysInfo sys;
        const auto r = qv::config::LoadPara(dir(), user, sys);
        QVERIFY(!r.passwordDropped);
        QCOMPARE(user.PassWord, QStringLiteral("123456"));
    }

    // Fixes the order in which SavePara creates keys when there is no file yet. There is no
    // "first" line in the result, since that marker comes from LoadPara.
    void saveWritesInOrder() {
        tUserInfo user;
        user.UserName = QStringLiteral("张三");
        user.PassWord = QStringLiteral("123456");
        user.rePwd = true;
        user.autoLogin = true;
        TSysInfo sys;
        sys.WinTop = true;
        sys.AutoGetCode = false;
        sys.setGetKey(QStringLiteral("验证码，code"));
        sys.setGetCodeTime(12);
        sys.CodeType = 1;
        QCOMPARE(qv::config::SavePara(dir(), user, sys), QString());
        // Here repwd stands before pwd. The four switches such as smartcode are missing because
        // they still have their defaults and the file has no keys for them.
        QCOMPARE(
            lines(readBytes(cfg())),
            (QStringList{"[config]", "user=张三", "repwd=1", "pwd=5CEBA854D4D7AB43", "autologin=1",
                         "wintop=1", "autogetcode=0", "getkey=验证码，code", "codetime=12", "codetype=1"}));

        // And it all comes back.
        tUserInfo u2;
        TSysInfo s2;
        qv::config::LoadPara(dir(), u2, s2);
        QCOMPARE(u2.UserName, user.UserName);
        QCOMPARE(u2.PassWord, user.PassWord);
        QCOMPARE(u2.rePwd, true);
        QCOMPARE(u2.autoLogin, true);
        QCOMPARE(s2.WinTop, true);
        QCOMPARE(s2.AutoGetCode, false);
        QCOMPARE(s2.GetKey(), sys.GetKey());
        QCOMPARE(s2.GetCodeTime(), 12);
        QCOMPARE(s2.CodeType, qint8(1));
    }

    // Saves with remembering on and then off over the same file. The second save has to wipe the
    // stored password, not just stop updating it.
    void passwordStoredOnlyWhenRemembered() {
        tUserInfo user;
        user.UserName = QStringLiteral("bob");
        user.PassWord = QStringLiteral("secret");
        user.rePwd = true;
        TSysInfo sys;
        QVERIFY(qv::config::SavePara(dir(), user, sys).isEmpty());
        // This object stays in use across the second save below, and its reads then show the new
        // contents of the file.
        const qv::IniFile ini(cfg());
        const QString stored = ini.readString("config", "pwd");
        // Six bytes fill one cipher block of 8 bytes, which is written as 16 hex digits.
        QCOMPARE(stored.size(), 16);
        QVERIFY(!stored.contains(QStringLiteral("secret")));
        QVERIFY(!readBytes(cfg()).contains("secret"));

        user.rePwd = false;
        QVERIFY(qv::config::SavePara(dir(), user, sys).isEmpty());
        QVERIFY(ini.keyExists("config", "pwd"));
        // The key stays with an empty value. Passing "x" as the default shows that a present but
        // empty key reads as empty and does not fall back.
        QCOMPARE(ini.readString("config", "pwd", "x"), QString(""));
        QVERIFY(!readBytes(cfg()).contains("secret"));
    }

    // The digit count is 16 for every started block of 8 bytes, counted on the GBK bytes: five
    // Chinese characters are 10 bytes, so two blocks and 32 digits. Zero digits means that nothing
    // is stored, either because the password is empty or because it could not be restored exactly.
    void storedPasswordForms_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("digits");
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("1 byte") << QStringLiteral("a") << 16;
        QTest::newRow("8 bytes") << QStringLiteral("abcdefgh") << 16;
        QTest::newRow("9 bytes") << QStringLiteral("abcdefghi") << 32;
        QTest::newRow("4 GBK characters, 8 bytes") << QStringLiteral("密码密码") << 16;
        QTest::newRow("5 GBK characters, 10 bytes") << QStringLiteral("密码密码码") << 32;
        QTest::newRow("not in GBK: not remembered") << QStringLiteral("pass\U0001F600") << 0;
        // Blocks are filled up with zero bytes that deciphering strips again, so a password ending
        // in NUL would come back shorter than it was.
        QTest::newRow("ending in NUL: not remembered") << QStringLiteral("pass") + QChar(0) << 0;
    }

    void storedPasswordForms() {
        QFETCH(QString, password);
        QFETCH(int, digits);
        const QString stored = qv::config::encipherPassword(password);
        QCOMPARE(stored.size(), digits);
        QCOMPARE(stored, stored.toUpper());
        // The rows with no digits skip the way back: a refused password leaves nothing to
        // decipher.
        if (digits > 0) {
            bool ok = false;
            QCOMPARE(qv::config::decipherPassword(stored, &ok), password);
            QVERIFY(ok);
        }
    }

    // Neither function takes a key as argument, so replacing the settings instance must change the
    // outcome of the very next call. Both directions have to follow it, or a password stored under
    // the new key could not be read.
    void keyIsTheProgramSetting() {
        const QString underDefault = qv::config::encipherPassword(QStringLiteral("123456"));
        QCOMPARE(underDefault, QStringLiteral("5CEBA854D4D7AB43"));
        // Starts from a full copy of the built-in settings, so the key is the sole difference
        // between the two results.
        qv::AppSettings other = qv::AppSettings::builtIn();
        other.cipherKey = QStringLiteral("otherkey");
        qv::AppSettings::setInstance(other);
        const QString underOther = qv::config::encipherPassword(QStringLiteral("123456"));
        QVERIFY(underOther != underDefault);
        QCOMPARE(underOther, QStringLiteral("D01E022C185C7A48")); // DES-ECB of "123456\0\0" under "otherkey"
        QCOMPARE(qv::config::decipherPassword(underOther), QStringLiteral("123456"));
    }

    // Keys that are new to the file go to the end of their own section, after the foreign key
    // "mine" and before the blank line that closes the section. Appending them to the end of the
    // file would put them under [other].
    void saveKeepsOtherContent() {
        writeBytes(cfg(), "[config]\r\nfirst=1\r\nmine=kept\r\n\r\n[other]\r\nx=1\r\n");
        tUserInfo user;
        user.UserName = QStringLiteral("u");
        TSysInfo sys;
        sys.setGetKey(QStringLiteral("k"));
        QVERIFY(qv::config::SavePara(dir(), user, sys).isEmpty());
        const QByteArray after = readBytes(cfg());
        QVERIFY(after.startsWith("[config]\r\nfirst=1\r\nmine=kept\r\nuser=u\r\n"));
        // codetype is the last key written, so it must be directly followed by the untouched blank
        // line and the other section.
        QVERIFY(after.endsWith("codetype=0\r\n\r\n[other]\r\nx=1\r\n"));
    }

    // SaveSysInfo leaves the account alone: user and pwd keep their values, and no repwd or
    // autologin line is created as SavePara would do.
    void saveSysInfoWritesOnlySettings() {
        writeBytes(cfg(), "[config]\r\nuser=bob\r\npwd=5CEBA854D4D7AB43\r\n");
        TSysInfo sys;
        sys.setGetKey(QStringLiteral("码"));
        sys.setGetCodeTime(9);
        sys.AutoGetCode = true;
        sys.CodeType = 1;
        QCOMPARE(qv::config::SaveSysInfo(dir(), sys), QString());
        QCOMPARE(lines(readBytes(cfg())),
                 (QStringList{"[config]", "user=bob", "pwd=5CEBA854D4D7AB43", "wintop=0", "autogetcode=1",
                              "getkey=码", "codetime=9", "codetype=1"}));
    }

    // A file as an earlier client left it: the new switches load their defaults, and saving the same settings
    // gives back the very same bytes.
    void fileWithoutSwitchesLoadsDefaultsAndStays() {
        const QByteArray earlier = qv::toGbk(
            QStringLiteral("[config]\r\nfirst=1\r\nuser=张三\r\nrepwd=1\r\npwd=5CEBA854D4D7AB43\r\n"
                           "autologin=0\r\nwintop=0\r\nautogetcode=1\r\ngetkey=验证码,校检码,激活码\r\n"
                           "codetime=3\r\ncodetype=0\r\n"));
        writeBytes(cfg(), earlier);
        tUserInfo user;
        TSysInfo sys;
        qv::config::LoadPara(dir(), user, sys);
        // These are the values for absent keys. Two of the switches default to on, so a missing
        // key must not be read as zero.
        QCOMPARE(sys.SmartCode, false);
        QCOMPARE(sys.NotifyCode, true);
        QCOMPARE(sys.CodeSound, true);
        QCOMPARE(sys.AutoCopyCode, false);

        // Both ways of saving are tried, as each could add the switch lines by itself.
        QCOMPARE(qv::config::SavePara(dir(), user, sys), QString());
        QCOMPARE(readBytes(cfg()), earlier);
        QCOMPARE(qv::config::SaveSysInfo(dir(), sys), QString());
        QCOMPARE(readBytes(cfg()), earlier);
    }

    // Changed switches are written after the earlier keys, which keep their bytes; they come back on loading,
    // and once in the file they follow every change, back to the default too.
    void switchesRoundTrip() {
        const QByteArray earlier =
            qv::toGbk(QStringLiteral("[config]\r\nfirst=1\r\nuser=张三\r\nrepwd=0\r\npwd=\r\n"
                                     "autologin=0\r\nwintop=1\r\nautogetcode=1\r\ngetkey=验证码，code\r\n"
                                     "codetime=5\r\ncodetype=1\r\n"));
        writeBytes(cfg(), earlier);
        tUserInfo user;
        TSysInfo sys;
        qv::config::LoadPara(dir(), user, sys);
        sys.SmartCode = true;
        sys.NotifyCode = false;
        sys.CodeSound = false;
        sys.AutoCopyCode = true;
        sys.ClearCopy = true;
        QCOMPARE(qv::config::SavePara(dir(), user, sys), QString());
        const QByteArray after = readBytes(cfg());
        QVERIFY(after.startsWith(earlier));
        QCOMPARE(lines(after.mid(earlier.size())), (QStringList{"smartcode=1", "notifycode=0", "codesound=0",
                                                                "autocopycode=1", "clearcopy=1"}));

        tUserInfo u2;
        TSysInfo s2;
        qv::config::LoadPara(dir(), u2, s2);
        QCOMPARE(s2.SmartCode, true);
        QCOMPARE(s2.NotifyCode, false);
        QCOMPARE(s2.CodeSound, false);
        QCOMPARE(s2.AutoCopyCode, true);
        QCOMPARE(s2.ClearCopy, true);
        QCOMPARE(s2.GetKey(), QStringLiteral("验证码，code"));
        QCOMPARE(s2.GetCodeTime(), 5);
        QCOMPARE(s2.CodeType, qint8(1));
        QCOMPARE(s2.WinTop, true);

        // Back to the defaults through the parameter page's save: the keys stay and say so.
        s2.SmartCode = false;
        s2.NotifyCode = true;
        s2.CodeSound = true;
        s2.AutoCopyCode = false;
        s2.ClearCopy = false;
        QCOMPARE(qv::config::SaveSysInfo(dir(), s2), QString());
        QCOMPARE(
            lines(readBytes(cfg()).mid(earlier.size())),
            (QStringList{"smartcode=0", "notifycode=1", "codesound=1", "autocopycode=0", "clearcopy=0"}));
        TSysInfo s3;
        qv::config::LoadPara(dir(), u2, s3);
        QCOMPARE(s3.NotifyCode, true);
        QCOMPARE(s3.AutoCopyCode, false);
        QCOMPARE(s3.ClearCopy, false);
    }

    // Uses notifycode because its default is true: "0" has to win over the default, while an empty
    // or unreadable value has to fall back to it and not count as zero. Hex 0x10 is 16 and so
    // means on.
    void switchValueForms_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("expected");
        QTest::newRow("0") << QByteArray("0") << false;
        QTest::newRow("1") << QByteArray("1") << true;
        QTest::newRow("hex") << QByteArray("0x10") << true;
        QTest::newRow("not a number: default") << QByteArray("yes") << true;
        QTest::newRow("empty: default") << QByteArray("") << true;
    }

    void switchValueForms() {
        QFETCH(QByteArray, value);
        QFETCH(bool, expected);
        writeBytes(cfg(), "[config]\r\nfirst=1\r\nnotifycode=" + value + "\r\n");
        tUserInfo user;
        TSysInfo sys;
        qv::config::LoadPara(dir(), user, sys);
        QCOMPARE(sys.NotifyCode, expected);
    }

    // The file holds the enciphered password: whoever makes or rewrites it leaves it to its owner alone.
    void fileIsOwnersOnly_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("existing");
        QTest::newRow("first start") << "load" << false;
        QTest::newRow("log-in, new file") << "save" << false;
        QTest::newRow("log-in, file open to all") << "save" << true;
        QTest::newRow("settings, file open to all") << "sys" << true;
    }
    void fileIsOwnersOnly() {
        QFETCH(QString, how);
        QFETCH(bool, existing);
        const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
        const auto wide = ownerOnly | QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther;
        if (existing) {
            writeBytes(cfg(), "[config]\r\nfirst=1\r\n");
            QVERIFY(QFile::setPermissions(cfg(), wide));
        }
        tUserInfo user;
        user.UserName = QStringLiteral("bob");
        user.PassWord = QStringLiteral("secret");
        user.rePwd = true;
        TSysInfo sys;
        if (how == QLatin1String("load"))
            qv::config::LoadPara(dir(), user, sys);
        else if (how == QLatin1String("save"))
            QVERIFY(qv::config::SavePara(dir(), user, sys).isEmpty());
        else
            QVERIFY(qv::config::SaveSysInfo(dir(), sys).isEmpty());
        QVERIFY(QFile::exists(cfg()));
        const auto mine = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                            QFile::WriteOther | QFile::ExeOther;
        QCOMPARE(QFile::permissions(cfg()) & (mine | others), ownerOnly);
        if (how == QLatin1String("save")) QVERIFY(readBytes(cfg()).contains("user=bob"));
        if (how == QLatin1String("sys")) QVERIFY(readBytes(cfg()).contains("codetime="));
    }

    void unwritableDirectory() {
        // A directory below a regular file cannot exist, so the write fails for root as well.
        const QString blocker = QDir(dir()).filePath(QStringLiteral("blocker"));
        writeBytes(blocker, "x");
        // The message names the full file path with the separators of the platform, so the
        // expected text is built through the same conversion.
        const QString expected =
            QStringLiteral("Unable to write to ") + QDir::toNativeSeparators(qv::config::filePath(blocker));
        tUserInfo user;
        user.UserName = QStringLiteral("u");
        TSysInfo sys;
        // Both save functions return the error text and use an empty string for success.
        QCOMPARE(qv::config::SavePara(blocker, user, sys), expected);
        QCOMPARE(qv::config::SaveSysInfo(blocker, sys), expected);

        // Start-up goes on: defaults, the shortcut step, and the error to report.
        bool linked = false;
        const auto r = qv::config::LoadPara(blocker, user, sys, [&] { linked = true; });
        QVERIFY(linked);
        // No file can be found below the blocker, so this counts as a first run. Writing the
        // marker then fails, and that failure is what ends up in error.
        QVERIFY(r.firstRun);
        QCOMPARE(r.error, expected);
        QCOMPARE(sys.GetCodeTime(), 3);
    }

    // The default directory follows the executable path that the platform object reports. The
    // object has to stay alive for all the calls below.
    void defaultDirIsBesideTheExecutable() {
        RecordingPlatform platform;
        platform.exePath = QDir(dir()).filePath(QStringLiteral("Quorvane"));
        // Canonical paths are compared because a temporary directory may be reached through a
        // symbolic link, where two spellings of one place would differ.
        QCOMPARE(QDir(qv::config::defaultDir()).canonicalPath(), QDir(dir()).canonicalPath());
        tUserInfo user;
        user.UserName = QStringLiteral("beside");
        TSysInfo sys;
        // This overload takes no directory and must end up in the default one.
        QVERIFY(qv::config::SavePara(user, sys).isEmpty());
        QVERIFY(QFile::exists(QDir(dir()).filePath(QStringLiteral("client.cfg"))));
    }
};

QTEST_GUILESS_MAIN(TestClientConfig)
#include "tst_ClientConfig.moc"
