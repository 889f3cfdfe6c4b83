/*
 * Checks that IniFile finds the right values in settings files of several encodings and line-end
 * styles, and that a write changes only what it should. Most tests put raw bytes into a file in a
 * temporary directory, open an IniFile on its path, read or write through it and then compare
 * values or the bytes of the whole file. init() removes the common file first, so no test sees
 * what another one left there. The largest table drives otherEditorsFiles(), which makes its
 * writes twice, key by key and then grouped by section, and expects the same bytes both times.
 */
#include "TestFiles.h"
#include "core/platform/GbkCodec.h"
#include "core/platform/IniFile.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

using testfiles::markedText;
using testfiles::readBytes;
using testfiles::writeBytes;

// One look-up or write: a section and key, spelt as passed in, and the value read or written.
struct Access {
    QString section;
    QString key;
    QString value;
};
using Accesses = QList<Access>;

QByteArray gbk(const char16_t *text) {
    return qv::toGbk(QString::fromUtf16(text));
}

QByteArray utf8Marked(const char16_t *text) {
    return markedText(QString::fromUtf16(text), QStringConverter::Utf8);
}
QByteArray utf16LeMarked(const char16_t *text) {
    return markedText(QString::fromUtf16(text), QStringConverter::Utf16LE);
}
QByteArray utf16BeMarked(const char16_t *text) {
    return markedText(QString::fromUtf16(text), QStringConverter::Utf16BE);
}

// In UTF-16, 上 (U+4E0A), 不 (U+4E0D) and 丽 (U+4E3D) each hold a byte that reads as LF, CR or '=' on its
// own.
const char16_t kUtf16Before[] = u"[config]\r\nuser=上不丽\r\n丽=上\r\n";
// Replaced keys keep their place whatever the order of the writes: 丽 is written first but stays on
// the second line, and only the new pwd goes to the end.
const char16_t kUtf16After[] = u"[config]\r\nuser=李四\r\n丽=新\r\npwd=AB\r\n";
const Accesses kUtf16Reads{{"config", "user", "上不丽"}, {"config", "丽", "上"}};
// All three writes name one section, so the grouped pass sends them in a single writeStrings()
// call.
const Accesses kUtf16Writes{{"config", "丽", "新"}, {"config", "user", "李四"}, {"config", "pwd", "AB"}};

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

// Makes Access known to the meta-type system, through which QTest stores the Accesses columns. The
// macro specialises a Qt template, so it has to stand at global scope, after the unnamed
// namespace.
Q_DECLARE_METATYPE(Access)

class TestIniFile : public QObject {
    Q_OBJECT
  private:
    // One directory serves the whole run and is deleted together with this object.
    QTemporaryDir m_dir;
    QString path(const QString &name = QStringLiteral("test.ini")) const { return m_dir.filePath(name); }

  private slots:
    // QTest calls init() before each test function and before each data row. Tests that rely on a
    // missing test.ini need this; when there is none, the failed removal is harmless.
    void init() { QFile::remove(path()); }

    void readsWindowsFile() {
        writeBytes(path(), kWindowsFile);
        const qv::IniFile ini(path());
        QCOMPARE(ini.readString("config", "user"), QStringLiteral("张三"));
        QCOMPARE(ini.readString("config", "getkey"), QStringLiteral("验证码,校检码,激活码"));
        // The default of 3 differs from the stored 5, so falling back to it would show.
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
        // Blanks go away around the section name, even inside the brackets, and around key and
        // value. A matching pair of single or double quotes is removed as well; a lone quote
        // belongs to the value.
        writeBytes(path(), "  [ config ]  \n  user  =  \"quoted value\"  \nempty=\nq='x'\nhalf=\"x\n");
        const qv::IniFile ini(path());
        QCOMPARE(ini.readString("config", "user"), QStringLiteral("quoted value"));
        // A key that is present with nothing after the equals sign yields the empty text, not the
        // default.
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
        // Eight hex digits are taken as the 32 bits of an int, so all bits set reads as -1 and not
        // as an overflow. The ninth digit in "hex too long" below no longer fits and gives the
        // default.
        QTest::newRow("hex 32-bit pattern") << QByteArray("0xFFFFFFFF") << -1;
        QTest::newRow("blanks around") << QByteArray("  7  ") << 7;
        QTest::newRow("quoted") << QByteArray("\"8\"") << 8;
        QTest::newRow("max") << QByteArray("2147483647") << 2147483647;
        // Written as a subtraction because 2147483648 does not fit an int literal, and the minus
        // sign is applied only after the literal has its type.
        QTest::newRow("min") << QByteArray("-2147483648") << int(-2147483647 - 1);
        // One past the maximum gives the default; the value neither wraps round nor stops at the
        // limit.
        QTest::newRow("too big") << QByteArray("2147483648") << 77;
        QTest::newRow("hex too long") << QByteArray("0x100000000") << 77;
        // An empty value counts as no number and gives the default, whereas readString() returns
        // it as empty text.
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
        // These two bytes decode to a character that Unicode also classes as a digit, so a parser
        // that accepts any digit would wrongly return 5.
        QTest::newRow("full-width digit") << QByteArray("\xa3\xb5") << 77; // ５ in GBK
    }

    void integers() {
        QFETCH(QByteArray, stored);
        QFETCH(int, expected);
        writeBytes(path(), "[config]\r\nvalue=" + stored + "\r\n");
        const qv::IniFile ini(path());
        QCOMPARE(ini.readInteger("config", "value", 77), expected);
        // Any number but 0 reads as true, -3 included. Rows that fall back expect 77, which is
        // also not 0, and so match the default of true.
        QCOMPARE(ini.readBool("config", "value", true), expected != 0);
        // With false as the default, 77 has to be read as a sign that the row falls back: "abc"
        // expects false here, while "5" still expects true. No row may therefore store 77 as a
        // real value.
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
        // The comparison covers what the writes must leave alone: the comment, the blank line and
        // the spelling of names, so CodeTime does not replace codetime. The new pwd goes before
        // the blank line that closes its section, not after it.
        QCOMPARE(readBytes(path()), expected);
    }

    // Files that another editor re-saved or damaged: each starts from its bytes, checks the reads, makes the
    // writes and compares the bytes written (or, for a file that a rewrite would damage, that nothing is).
    void otherEditorsFiles_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<Accesses>("reads"); // "-" for a key that is not there
        QTest::addColumn<Accesses>("writes");
        QTest::addColumn<bool>("rewritable");
        QTest::addColumn<QByteArray>("after");

        QTest::newRow("GBK, CR LF: as Windows writes it")
            << gbk(u"[config]\r\nuser=张三\r\n") << Accesses{{"config", "user", "张三"}}
            << Accesses{{"config", "user", "李四"}, {"config", "pwd", "AB"}} << true
            << gbk(u"[config]\r\nuser=李四\r\npwd=AB\r\n");

        // Text added to a marked file has to use that file's encoding; GBK bytes for the new
        // values would make it unreadable as UTF-8.
        QTest::newRow("UTF-8 mark") << utf8Marked(u"[config]\r\nuser=张三\r\nrepwd=1\r\n")
                                    << Accesses{{"config", "user", "张三"}, {"config", "repwd", "1"}}
                                    << Accesses{{"config", "user", "李四"}, {"config", "getkey", "验证码"}}
                                    << true
                                    << utf8Marked(u"[config]\r\nuser=李四\r\nrepwd=1\r\ngetkey=验证码\r\n");
        QTest::newRow("UTF-8 mark, new section")
            << utf8Marked(u"[other]\r\nx=1\r\n") << Accesses{{"other", "x", "1"}, {"config", "user", "-"}}
            << Accesses{{"config", "user", "张三"}} << true
            << utf8Marked(u"[other]\r\nx=1\r\n[config]\r\nuser=张三\r\n");
        // Three bytes of mark and no text: there is nothing to find, but the mark still decides
        // the encoding of the first section written.
        QTest::newRow("UTF-8 mark alone")
            << QByteArray("\xef\xbb\xbf") << Accesses{{"config", "user", "-"}}
            << Accesses{{"config", "user", "张三"}} << true << utf8Marked(u"[config]\r\nuser=张三\r\n");

        // Lines and equals signs must be looked for in decoded text. A search through the raw
        // bytes would cut 上, 不 and 丽 apart.
        QTest::newRow("UTF-16LE mark") << utf16LeMarked(kUtf16Before) << kUtf16Reads << kUtf16Writes << true
                                       << utf16LeMarked(kUtf16After);
        QTest::newRow("UTF-16BE mark") << utf16BeMarked(kUtf16Before) << kUtf16Reads << kUtf16Writes << true
                                       << utf16BeMarked(kUtf16After);
        // A rewrite ends every line with CR LF, also the lines that it does not otherwise change.
        QTest::newRow("UTF-16LE mark, LF line ends")
            << utf16LeMarked(u"[config]\nuser=a\n") << Accesses{{"config", "user", "a"}}
            << Accesses{{"config", "user", "b"}} << true << utf16LeMarked(u"[config]\r\nuser=b\r\n");
        // The extra byte is half of a two-byte unit. What precedes it can still be read, but
        // writing the decoded text back could not reproduce it, so the write is refused and the
        // bytes stay as they are.
        const QByteArray cut = utf16LeMarked(u"[config]\r\nuser=a\r\n") + '[';
        QTest::newRow("UTF-16LE cut inside a character: never rewritten")
            << cut << Accesses{{"config", "user", "a"}} << Accesses{{"config", "user", "b"}} << false << cut;
        // The UTF-32LE mark FF FE 00 00 starts with the UTF-16LE mark FF FE, so a check of the
        // first two bytes alone would take this file for UTF-16.
        const QByteArray utf32 =
            markedText(QStringLiteral("[config]\r\nuser=a\r\n"), QStringConverter::Utf32LE);
        QTest::newRow("UTF-32LE mark: never rewritten")
            << utf32 << Accesses{{"config", "user", "-"}} << Accesses{{"config", "user", "b"}} << false
            << utf32;

        // Only the first of several sections with the same name counts, and names match without
        // regard to case. The pwd in the later one is not found, so the write adds a new line to
        // the first section and leaves OLD where it is.
        QTest::newRow("repeated section, key only in the later one")
            << QByteArray("[config]\r\nuser=a\r\n\r\n[other]\r\nx=1\r\n[CONFIG]\r\npwd=OLD\r\n")
            << Accesses{{"config", "user", "a"}, {"config", "pwd", "-"}} << Accesses{{"config", "pwd", "NEW"}}
            << true
            << QByteArray("[config]\r\nuser=a\r\npwd=NEW\r\n\r\n[other]\r\nx=1\r\n[CONFIG]\r\npwd=OLD\r\n");
        QTest::newRow("repeated section, key in both")
            << QByteArray("[config]\r\nuser=a\r\n[config]\r\nuser=b\r\n") << Accesses{{"config", "user", "a"}}
            << Accesses{{"config", "user", "c"}} << true
            << QByteArray("[config]\r\nuser=c\r\n[config]\r\nuser=b\r\n");

        // A CR on its own ends a line too; otherwise the whole file would be one line and no key
        // would be found.
        QTest::newRow("CR-only line ends")
            << QByteArray("[config]\ruser=bob\rcodetime=5\r")
            << Accesses{{"config", "user", "bob"}, {"config", "codetime", "5"}}
            << Accesses{{"config", "codetime", "6"}, {"config", "pwd", "AB"}} << true
            << QByteArray("[config]\r\nuser=bob\r\ncodetime=6\r\npwd=AB\r\n");
        // The last line has no line end, yet its key must be found, and the rewrite gives it one.
        QTest::newRow("mixed line ends, none after the last line")
            << QByteArray("[config]\r\na=1\nb=2\rc=3")
            << Accesses{{"config", "a", "1"}, {"config", "b", "2"}, {"config", "c", "3"}}
            << Accesses{{"config", "c", "4"}} << true << QByteArray("[config]\r\na=1\r\nb=2\r\nc=4\r\n");

        // Section and key are trimmed before the search and before they are stored, so " pwd " is
        // written as pwd.
        QTest::newRow("blanks around names passed in")
            << QByteArray("[config]\r\nuser=a\r\n") << Accesses{{" config ", "\tuser ", "a"}}
            << Accesses{{" CONFIG", "user  ", "b"}, {" config ", " pwd ", "AB"}} << true
            << QByteArray("[config]\r\nuser=b\r\npwd=AB\r\n");
        QTest::newRow("blanks around names of a new section")
            << QByteArray() << Accesses{{" new ", " k ", "-"}} << Accesses{{" new ", " k ", "v"}} << true
            << QByteArray("[new]\r\nk=v\r\n");
    }

    void otherEditorsFiles() {
        QFETCH(QByteArray, before);
        QFETCH(Accesses, reads);
        QFETCH(Accesses, writes);
        QFETCH(bool, rewritable);
        QFETCH(QByteArray, after);
        writeBytes(path(), before);
        qv::IniFile ini(path());
        // The reads come before any write, since they describe the file as it was found.
        for (const Access &r : reads)
            QCOMPARE(ini.readString(r.section, r.key, "-"), r.value);
        for (const Access &w : writes) {
            // A refused write has to report false and set the error text; after a successful one
            // the text must be empty.
            QCOMPARE(ini.writeString(w.section, w.key, w.value), rewritable);
            QCOMPARE(ini.errorString(),
                     rewritable ? QString()
                                : QStringLiteral("Unable to write to ") + QDir::toNativeSeparators(path()));
        }
        QCOMPARE(readBytes(path()), after);
        if (rewritable)
            for (const Access &w : writes)
                QCOMPARE(ini.readString(w.section, w.key, "-"), w.value);

        // The same writes, each run of one section in a single rewrite: the same bytes.
        writeBytes(path(), before);
        // The header has no increment because the inner loop moves i past the whole run. Sections
        // are compared as spelt: the three UTF-16 writes form one run, but " CONFIG" and " config
        // " form two.
        for (qsizetype i = 0; i < writes.size();) {
            QList<std::pair<QString, QString>> run;
            const QString section = writes.at(i).section;
            for (; i < writes.size() && writes.at(i).section == section; ++i)
                run << std::pair(writes.at(i).key, writes.at(i).value);
            QCOMPARE(ini.writeStrings(section, run), rewritable);
        }
        QCOMPARE(readBytes(path()), after);
    }

    void writeKeepsUndecodableBytes() {
        // FF cannot begin a GBK character, so decoding and encoding this line again would lose it.
        // FF FE is no mark here either, as it does not stand at the start of the file.
        const QByteArray odd = "junk \xff\xfe\x80 line";
        writeBytes(path(), "[a]\r\n" + odd + "\r\nk=1\r\n");
        qv::IniFile ini(path());
        QVERIFY(ini.writeInteger("a", "k", 2));
        // Only the digit after k= may differ; the odd line must come back byte for byte.
        QCOMPARE(readBytes(path()), "[a]\r\n" + odd + "\r\nk=2\r\n");
    }

    void writeCreatesFileAndReadsBack() {
        qv::IniFile ini(path());
        QVERIFY(ini.writeString("config", "getkey", "验证码，code"));
        QVERIFY(ini.writeBool("config", "repwd", true));
        QVERIFY(ini.writeBool("config", "autologin", false));
        QVERIFY(ini.writeInteger("config", "codetype", -1));
        // A file that does not exist yet is created as GBK without a mark, and bools are stored as
        // 1 and 0. The literal is split after \xac, or the c of code would be read as another hex
        // digit.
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
        // CR and LF each turn into one blank, hence the two blanks. Written as they are, they
        // would start a second line that reads as a key named b.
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
        // The second failure goes through writeBool() and must give the same error text as
        // writeString().
        QVERIFY(!ini.writeBool("config", "first", true));
        QCOMPARE(ini.errorString(), QStringLiteral("Unable to write to ") + QDir::toNativeSeparators(target));
        // A path that cannot be opened is treated on reading like a missing file: the default
        // comes back.
        QCOMPARE(ini.readString("config", "user", "d"), QStringLiteral("d"));
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_IniFile.moc"
