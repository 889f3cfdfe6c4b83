/*
 * Checks the free functions of the shell layer: cutting names and paths, file sizes, the version
 * stored in a Windows program, folder lookup, shortcuts and the info box. Many tests take their
 * rows from a function of the same name plus _data. For the version tests buildPe assembles a
 * small executable image in memory from a PeLayout, which reaches the reader either through a file
 * on disk or directly as a buffer. Tests that depend on the user's environment replace it first,
 * with a RecordingPlatform, a RecordingPrompts or a ScopedEnv that lives as long as the test
 * function.
 */
#include "RecordingPlatform.h"
#include "RecordingPrompts.h"
#include "TestFiles.h"
#include "core/platform/FileVersion.h"
#include "core/platform/Platform.h"
#include "core/shell/AppGlobals.h"
#include "core/shell/ShellHelpers.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <memory>

namespace {

// A minimal Windows executable image: headers, one ".rsrc" section and a resource tree
// type -> name -> language -> data entry -> VS_VERSION_INFO. Every field the reader relies on can be
// spoiled on its own.
struct PeLayout {
    bool pe32plus = false;
    // The high word is the major and the low word the minor version, so the default reads as 5.3
    // and can't be mistaken for the "1.0" given when no version is found.
    quint32 fileVersionMS = 0x00050003;
    quint32 fileVersionLS = 0x00000000;
    quint32 resourceType = 16; // RT_VERSION
    bool withResourceDir = true;
    bool namedDecoyFirst = false; // a named type entry before the real one, leading to version 9.9
    quint32 signature = 0xFEEF04BD;
    QString key = QStringLiteral("VS_VERSION_INFO");
    // Only the number stored in the block's header; versionBlock writes the full 52 bytes whatever
    // it says.
    quint32 valueLength = 52;
    // Added to the size in the data entry alone, so the entry can claim more bytes than the block
    // has.
    quint32 extraDataSize = 0;
    bool nameDirLoopsToRoot = false;
    // The resource directory has index 2, so a count below 3 excludes it even though buildPe still
    // writes its entry.
    quint32 dataDirCount = 16;
    // 0 keeps the magic that matches pe32plus; another value is written in its place.
    quint32 magicOverride = 0;
    // Only the pointer at 0x3C takes this value. The PE header itself stays at 0x40, so a
    // different offset sends the reader elsewhere.
    quint32 peOffset = 0x40;
    quint32 sectionCount = 1;
};

// Writes the low 16 bits of v in little-endian order and drops the rest, so 0x20B becomes 0B 02. A
// write past the end lengthens the array with zero bytes, which lets the builders set fields by
// offset without sizing the buffer first.
void put16(QByteArray &b, int off, quint32 v) {
    if (b.size() < off + 2) b.resize(off + 2, '\0');
    b[off] = char(v & 0xFF);
    b[off + 1] = char((v >> 8) & 0xFF);
}

// Low half first, so 0x00050003 is stored as 03 00 05 00.
void put32(QByteArray &b, int off, quint32 v) {
    put16(b, off, v & 0xFFFF);
    put16(b, off + 2, v >> 16);
}

// The section's address in memory differs from its place in the file, so the reader has to
// convert. In the default layout the version block has RVA 0x1058 and lies at 0x1058 - 0x1000 +
// 0x200 = 0x258 in the file.
constexpr quint32 kRsrcRva = 0x1000;
constexpr int kRsrcFileOffset = 0x200;

// The three 16-bit header fields stand at the front but are written last, because the total length
// is known only when the rest is in place.
QByteArray versionBlock(const PeLayout &s, quint32 ms, quint32 ls) {
    QByteArray v;
    int off = 6;
    for (const QChar c : s.key) {
        put16(v, off, c.unicode());
        off += 2;
    }
    put16(v, off, 0);
    // Skips the terminator and rounds up to a multiple of 4. The default key has 15 characters and
    // ends at 6 + 30 = 36, so the fixed part starts at (36 + 5) & ~3 = 40 and the whole block has
    // 92 bytes.
    off = (off + 2 + 3) & ~3;
    put32(v, off, s.signature);
    put32(v, off + 4, 0x00010000);
    put32(v, off + 8, ms);
    put32(v, off + 12, ls);
    put32(v, off + 16, ms);
    put32(v, off + 20, ls);
    put32(v, off + 48, 0); // the rest of the 52 bytes
    put16(v, 0, quint32(v.size()));
    put16(v, 2, s.valueLength);
    put16(v, 4, 0);
    return v;
}

// name dir, language dir, data entry and version block, appended at the end of r; returns the name dir.
int appendChain(QByteArray &r, const PeLayout &s, quint32 ms, quint32 ls) {
    // Offsets count from the start of r, which is also the start of the section. A directory with
    // one entry takes 16 + 8 = 24 bytes and a data entry 16, so with nameDir at 24 the others
    // follow at 48, 72 and 88.
    const int nameDir = int(r.size());
    const int langDir = nameDir + 24;
    const int dataEntry = langDir + 24;
    const int version = dataEntry + 16;
    put16(r, nameDir + 14, 1);
    put32(r, nameDir + 16, 1);
    // The top bit marks the target as another directory. With target 0 the entry leads back to the
    // root, and following it without a limit would never reach any data.
    put32(r, nameDir + 20, 0x80000000u | quint32(s.nameDirLoopsToRoot ? 0 : langDir));
    put16(r, langDir + 14, 1);
    put32(r, langDir + 16, 0x804);
    put32(r, langDir + 20, quint32(dataEntry));
    const QByteArray block = versionBlock(s, ms, ls);
    // Directory entries hold offsets within the section, but a data entry holds an RVA, so the
    // section's address is added.
    put32(r, dataEntry, kRsrcRva + quint32(version));
    put32(r, dataEntry + 4, quint32(block.size()) + s.extraDataSize);
    // Completes the 16 bytes of the data entry, of which only the first 8 were written, so that
    // the block starts exactly at the address stored above.
    r.resize(version);
    r.append(block);
    return nameDir;
}

// Builds the resource section first, because its size goes into the headers, then fills a header
// area of 0x200 bytes and joins the two. The default layout gives 24 + 64 + 92 = 180 bytes of
// resources and an image of 692 bytes.
QByteArray buildPe(const PeLayout &s) {
    QByteArray rsrc;
    const int entries = s.namedDecoyFirst ? 2 : 1;
    rsrc.resize(16 + 8 * entries, '\0');
    // The directory counts named and numbered entries separately, and named ones come first in the
    // list. With a decoy the real type therefore moves from offset 16 to 24.
    put16(rsrc, 12, s.namedDecoyFirst ? 1 : 0);
    put16(rsrc, 14, 1);
    // The root must have its final size before this call, since appendChain places its structures
    // at the current end of rsrc.
    const int real = appendChain(rsrc, s, s.fileVersionMS, s.fileVersionLS);
    int e = 16;
    if (s.namedDecoyFirst) {
        const int decoy = appendChain(rsrc, s, 0x00090009, 0);
        put32(rsrc, e, 0x80000000u | 16); // a name (its string is never read) whose low bits look like 16
        put32(rsrc, e + 4, 0x80000000u | quint32(decoy));
        e += 8;
    }
    put32(rsrc, e, s.resourceType);
    put32(rsrc, e + 4, 0x80000000u | quint32(real));

    QByteArray pe(kRsrcFileOffset, '\0');
    pe[0] = 'M';
    pe[1] = 'Z';
    put32(pe, 0x3C, s.peOffset);
    const int peOff = 0x40;
    pe[peOff] = 'P';
    pe[peOff + 1] = 'E';
    const int coff = peOff + 4;
    const int optSize = s.pe32plus ? 240 : 224;
    put16(pe, coff, s.pe32plus ? 0x8664 : 0x14C);
    put16(pe, coff + 2, s.sectionCount);
    put16(pe, coff + 16, quint32(optSize));
    const int opt = coff + 20;
    put16(pe, opt, s.magicOverride ? s.magicOverride : (s.pe32plus ? 0x20B : 0x10B));
    // Place of the directory count in the optional header. The entries follow it with 8 bytes
    // each, so the resource entry at index 2 starts 4 + 16 bytes further on.
    const int countOff = s.pe32plus ? 108 : 92;
    put32(pe, opt + countOff, s.dataDirCount);
    // Without the entry both fields stay zero, while the section and its contents remain in the
    // image.
    if (s.withResourceDir) {
        put32(pe, opt + countOff + 4 + 16, kRsrcRva);
        put32(pe, opt + countOff + 4 + 20, quint32(rsrc.size()));
    }
    // The section table follows the optional header directly: 0x58 + 224 = 0x138, or 0x148 for
    // PE32+. Its single header of 40 bytes still ends below 0x200.
    const int sec = opt + optSize;
    pe.replace(sec, 6, ".rsrc\0", 6);
    put32(pe, sec + 8, quint32(rsrc.size()));
    put32(pe, sec + 12, kRsrcRva);
    put32(pe, sec + 16, quint32(rsrc.size()));
    put32(pe, sec + 20, kRsrcFileOffset);
    // put16 and put32 lengthen the array when a write goes past its end, and that would move the
    // section away from the file offset stored in its header.
    Q_ASSERT(pe.size() == kRsrcFileOffset);
    return pe + rsrc;
}

// Gives "1.0" when the reader finds no version, the same text the tests expect from ReadFileVer in
// that case.
QString versionOf(const QByteArray &image) {
    const auto v = qv::readPeFileVersion(reinterpret_cast<const uchar *>(image.constData()), image.size());
    return v ? QStringLiteral("%1.%2").arg(v->major()).arg(v->minor()) : QStringLiteral("1.0");
}

// The fixed seed gives the same bytes on every run, so a failing row can be repeated.
QByteArray randomBytes(int n, quint32 seed) {
    QRandomGenerator g(seed);
    QByteArray b(n, '\0');
    for (char &c : b)
        c = char(g.bounded(256));
    return b;
}

} // namespace

class TestShellHelpers : public QObject {
    Q_OBJECT
  private slots:
    void cutAtLast_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QChar>("ch");
        QTest::addColumn<QString>("expected");
        QTest::newRow("two dots") << "abc.def.exe" << QChar('.') << "abc.def";
        QTest::newRow("absent") << "Quorvane" << QChar('.') << "Quorvane";
        // The cut may leave nothing: a name that begins with its only dot has an empty stem.
        QTest::newRow("only extension") << ".exe" << QChar('.') << "";
        QTest::newRow("trailing") << "a." << QChar('.') << "a";
        QTest::newRow("empty") << "" << QChar('.') << "";
        QTest::newRow("chinese") << QStringLiteral("验证码.客户端.exe") << QChar('.')
                                 << QStringLiteral("验证码.客户端");
        QTest::newRow("other char") << "a|b|c" << QChar('|') << "a|b";
    }
    void cutAtLast() {
        QFETCH(QString, text);
        QFETCH(QChar, ch);
        QFETCH(QString, expected);
        QCOMPARE(CutAtLast(text, ch), expected);
    }

    void tailAfterLast_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QChar>("ch");
        QTest::addColumn<QString>("def");
        QTest::addColumn<QString>("expected");
        QTest::newRow("last part") << "a.b.c" << QChar('.') << "x"
                                   << "c";
        // The default stands in only when the character is absent. In "abc." below it is present
        // with nothing after it, so the result is empty and not "x".
        QTest::newRow("absent gives default") << "abc" << QChar('.') << "x"
                                              << "x";
        QTest::newRow("trailing gives empty") << "abc." << QChar('.') << "x"
                                              << "";
        QTest::newRow("empty text") << "" << QChar('.') << "d"
                                    << "d";
        QTest::newRow("url") << "http://h/down/update.zip" << QChar('/') << ""
                             << "update.zip";
        QTest::newRow("leading") << ".ini" << QChar('.') << ""
                                 << "ini";
    }
    void tailAfterLast() {
        QFETCH(QString, text);
        QFETCH(QChar, ch);
        QFETCH(QString, def);
        QFETCH(QString, expected);
        QCOMPARE(TailAfterLast(text, ch, def), expected);
    }

    // Empty and blank paths come back unchanged, because a separator added to an empty path would
    // turn an unknown folder into the root. The other rows gain the native separator unless they
    // already end in it or in a forward slash.
    void ensureDirSlash_data() {
        const QString sep = QDir::separator();
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("blank stays as is") << "   "
                                           << "   ";
        QTest::newRow("appended") << "/home/u/Desktop"
                                  << "/home/u/Desktop" + sep;
        QTest::newRow("already there") << "/home/u/Desktop" + sep << "/home/u/Desktop" + sep;
        QTest::newRow("forward slash counts") << "/home/u/"
                                              << "/home/u/";
        QTest::newRow("trailing blank is a character") << "/tmp "
                                                       << "/tmp " + sep;
        QTest::newRow("single name") << "d"
                                     << "d" + sep;
    }
    void ensureDirSlash() {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(EnsureDirSlash(path), expected);
    }

    // The code is compared as text and not as a number: " 1" and "00" give an empty result
    // although they would parse as 1 and 0.
    void proTypeText_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("expected");
        QTest::newRow("0") << "0" << QStringLiteral("收短信");
        QTest::newRow("1") << "1" << QStringLiteral("发短信");
        QTest::newRow("2") << "2" << QStringLiteral("收发短信");
        QTest::newRow("3") << "3"
                           << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("padded") << " 1"
                                << "";
        QTest::newRow("00") << "00"
                            << "";
        QTest::newRow("-1") << "-1"
                            << "";
    }
    void proTypeText() {
        QFETCH(QString, code);
        QFETCH(QString, expected);
        QCOMPARE(ProTypeText(code), expected);
    }

    void readFileSize_data() {
        QTest::addColumn<int>("bytes");
        QTest::newRow("empty") << 0;
        QTest::newRow("one") << 1;
        QTest::newRow("update threshold") << 102400;
    }
    void readFileSize() {
        QFETCH(int, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("update.zip"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(bytes, 'x'));
        // Closing writes out QFile's buffer; before that the size on disk could still be too
        // small.
        f.close();
        QCOMPARE(ReadFileSize(path), qint64(bytes));
    }
    // A failure gives 0, just as an empty file does, so a caller can't tell the two apart by the
    // size.
    void readFileSizeUnreadable() {
        QTemporaryDir dir;
        QCOMPARE(ReadFileSize(dir.filePath(QStringLiteral("missing.zip"))), qint64(0));
        QCOMPARE(ReadFileSize(dir.path()), qint64(0)); // a folder is no file
        QCOMPARE(ReadFileSize(QString()), qint64(0));
    }

    // The folder is expected in native form with a separator at its end. For a program in the root
    // that separator is the root itself and must not be doubled.
    void appDirAndFileNameFromPlatform_data() {
        QTest::addColumn<QString>("exe");
        QTest::addColumn<QString>("dir");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("appName");
        const QString sep = QDir::separator();
        const QString base = QDir::toNativeSeparators(QStringLiteral("/opt/quorvane"));
        QTest::newRow("plain") << "/opt/quorvane/Quorvane" << base + sep << "Quorvane"
                               << "Quorvane";
        QTest::newRow("two dots") << "/opt/quorvane/abc.def.exe" << base + sep << "abc.def.exe"
                                  << "abc.def";
        QTest::newRow("only extension") << "/opt/quorvane/.exe" << base + sep << ".exe"
                                        << "";
        QTest::newRow("root") << "/Quorvane" << QDir::toNativeSeparators(QStringLiteral("/")) << "Quorvane"
                              << "Quorvane";
    }
    void appDirAndFileNameFromPlatform() {
        QFETCH(QString, exe);
        QFETCH(QString, dir);
        QFETCH(QString, file);
        QFETCH(QString, appName);
        // The helpers take the program's path from this object, so it has to exist and hold
        // exePath before they are called.
        RecordingPlatform platform;
        platform.exePath = exe;
        QCOMPARE(GetAppDir(), dir);
        QCOMPARE(GetAppFileName(), file);
        QCOMPARE(CutAtLast(GetAppFileName(), QChar('.')), appName);
    }
    void appDirOfThisProgram() {
        QCOMPARE(GetAppDir(),
                 QDir::toNativeSeparators(QCoreApplication::applicationDirPath()) + QDir::separator());
        QCOMPARE(GetAppFileName(), QFileInfo(QCoreApplication::applicationFilePath()).fileName());
        // Joined without anything in between, since GetAppDir already ends in a separator.
        QVERIFY(QFileInfo::exists(GetAppDir() + GetAppFileName()));
    }

    // Each row with a spoiled image starts from a fresh layout and changes a single field, so its
    // "1.0" can be put down to that field.
    void readFileVer_data() {
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<QString>("expected");
        PeLayout s;
        QTest::newRow("pe32 5.3") << buildPe(s) << "5.3";
        s = {};
        s.pe32plus = true;
        // The largest major version; read as a signed 16-bit number it would come out as -1.
        s.fileVersionMS = 0xFFFF0001;
        QTest::newRow("pe32+ 65535.1") << buildPe(s) << "65535.1";
        s = {};
        s.fileVersionMS = 0;
        QTest::newRow("0.0") << buildPe(s) << "0.0";
        s = {};
        s.fileVersionMS = 0x00020007;
        s.fileVersionLS = 0x00090009;
        QTest::newRow("least significant word ignored") << buildPe(s) << "2.7";
        s = {};
        // A reader that masked off the top bit of the type field would take the decoy for type 16
        // and return 9.9.
        s.namedDecoyFirst = true;
        QTest::newRow("named entry skipped") << buildPe(s) << "5.3";

        s = {};
        s.withResourceDir = false;
        QTest::newRow("no resources") << buildPe(s) << "1.0";
        s = {};
        s.resourceType = 3; // icons only
        QTest::newRow("no version resource") << buildPe(s) << "1.0";
        s = {};
        s.signature = 0x12345678;
        QTest::newRow("bad signature") << buildPe(s) << "1.0";
        s = {};
        s.key = QStringLiteral("VS_VERSION_INFX");
        QTest::newRow("wrong key") << buildPe(s) << "1.0";
        s = {};
        s.valueLength = 10;
        QTest::newRow("value too short") << buildPe(s) << "1.0";
        s = {};
        // The entry then claims 92 + 4096 = 4188 bytes in a section of 180.
        s.extraDataSize = 4096;
        QTest::newRow("data beyond section") << buildPe(s) << "1.0";
        s = {};
        // The size becomes 92 + 0xFFFFFF00 = 0xFFFFFF5C. Added to the block's RVA 0x1058 in 32
        // bits it wraps to 0xFB4, so an end check made on that sum would let it through.
        s.extraDataSize = 0xFFFFFF00u;
        QTest::newRow("data size wraps") << buildPe(s) << "1.0";
        s = {};
        s.nameDirLoopsToRoot = true;
        QTest::newRow("directory loop") << buildPe(s) << "1.0";
        s = {};
        s.dataDirCount = 2;
        QTest::newRow("too few data directories") << buildPe(s) << "1.0";
        s = {};
        s.magicOverride = 0x107;
        QTest::newRow("unknown optional header") << buildPe(s) << "1.0";
        s = {};
        s.peOffset = 0x7FFFFFF0;
        QTest::newRow("header offset beyond file") << buildPe(s) << "1.0";
        s = {};
        s.sectionCount = 0;
        QTest::newRow("no sections") << buildPe(s) << "1.0";
        s = {};
        // 65535 section headers of 40 bytes would take about 2.6 MB, while the image has 692
        // bytes.
        s.sectionCount = 0xFFFF;
        QTest::newRow("section table beyond file") << buildPe(s) << "1.0";

        QTest::newRow("empty") << QByteArray() << "1.0";
        QTest::newRow("MZ only") << QByteArray("MZ") << "1.0";
        QTest::newRow("garbage") << randomBytes(4096, 7) << "1.0";
        QTest::newRow("MZ and garbage") << QByteArray("MZ") + randomBytes(8192, 11) << "1.0";
        QTest::newRow("elf") << QByteArray("\x7f"
                                           "ELF\x02\x01\x01") +
                                    QByteArray(1024, '\0')
                             << "1.0";
    }
    void readFileVer() {
        QFETCH(QByteArray, image);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("update.exe"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(image);
        f.close();
        QCOMPARE(ReadFileVer(path), expected);
    }

    // The version block is the last structure of the image, so every shorter file lacks a byte the reader
    // needs: each must give "1.0", none may read past its end.
    void readFileVerTruncated() {
        PeLayout s;
        s.fileVersionMS = 0x00030004;
        const QByteArray full = buildPe(s);
        // Shows that the complete image can be read. Without this check the loop below would also
        // pass for an image that is unreadable at its full length.
        QCOMPARE(versionOf(full), QStringLiteral("3.4"));
        for (int n = 0; n < full.size(); ++n) {
            // A heap copy of exactly n bytes, so that a read past its end is caught by the sanitizers.
            std::unique_ptr<uchar[]> copy(new uchar[size_t(qMax(n, 1))]);
            memcpy(copy.get(), full.constData(), size_t(n));
            // Called directly and not through versionOf, because here an empty result must stay
            // distinct from a version that happens to be 1.0.
            const auto v = qv::readPeFileVersion(copy.get(), n);
            QVERIFY2(!v, qPrintable(QStringLiteral("read a version from the first %1 bytes").arg(n)));
        }
    }

    void readFileVerWithoutPe() {
        QTemporaryDir dir;
        QCOMPARE(ReadFileVer(dir.filePath(QStringLiteral("missing.exe"))), QStringLiteral("1.0"));
        QCOMPARE(ReadFileVer(dir.path()), QStringLiteral("1.0"));
        QCOMPARE(ReadFileVer(QString()), QStringLiteral("1.0"));
        QCOMPARE(ReadFileVer(QCoreApplication::applicationFilePath()),
                 QStringLiteral("1.0")); // this ELF program
    }

    // The desktop folder comes from user-dirs.dirs in the XDG config folder, with $HOME replaced
    // by its current value. The folder named there is not created, so the lookup returns a path
    // without asking whether it exists.
    void shellFolderFollowsUserDirs() {
        QTemporaryDir home;
        // Declared after the temporary directory and therefore destroyed before it: the variables
        // have their old values back by the time the folder is removed.
        const ScopedEnv env(home.path());
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("config")));
        QFile dirs(home.filePath(QStringLiteral("config/user-dirs.dirs")));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DESKTOP_DIR=\"$HOME/Arbeitsfläche\"\n");
        dirs.close();
        QCOMPARE(ReadShellFolder(QStringLiteral("Desktop")),
                 QDir::toNativeSeparators(home.filePath(QStringLiteral("Arbeitsfläche"))));
        QCOMPARE(ReadShellFolder(QStringLiteral("Personal")), QString());
    }

    void desktopLinkInTempHome_data() {
        QTest::addColumn<QString>("linkName");
        QTest::newRow("lower case") << "Quorvane.lnk";
        QTest::newRow("upper case") << "Quorvane.LNK";
    }
    // The first-run shortcut as the main window makes it: desktop folder, separator, name + ".lnk".
    void desktopLinkInTempHome() {
        QFETCH(QString, linkName);
        QTemporaryDir home;
        const ScopedEnv env(home.path());
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("Desktop")));
        QString desktop = ReadShellFolder(QStringLiteral("Desktop"));
        QCOMPARE(desktop, QDir::toNativeSeparators(home.filePath(QStringLiteral("Desktop"))));
        desktop = EnsureDirSlash(desktop);

        const QString appDir = home.filePath(QStringLiteral("My App$1 100%"));
        const QString target = appDir + QStringLiteral("/Quor\"vane");
        QVERIFY(MakeLinkFile(target, QStringLiteral("--a \"b c\""), desktop + linkName,
                             QStringLiteral("Quorvane")));

        // The .lnk ending, in either case, is replaced by .desktop, and no file may appear under
        // the requested name.
        const QString written = home.filePath(QStringLiteral("Desktop/Quorvane.desktop"));
        QVERIFY(QFileInfo::exists(written));
        QVERIFY(!QFileInfo::exists(desktop + linkName));
        QVERIFY(QFileInfo(written).permissions() & QFile::ExeOwner);
        const QStringList lines = QString::fromUtf8(testfiles::readBytes(written)).split(QLatin1Char('\n'));
        QCOMPARE(lines.value(0), QStringLiteral("[Desktop Entry]"));
        QVERIFY(lines.contains(QStringLiteral("Type=Application")));
        QVERIFY(lines.contains(QStringLiteral("Name=Quorvane")));
        // Quoted, with $ and " escaped for the shell-like quoting, % doubled, then backslashes doubled.
        QString escapedDir = appDir;
        // The four backslashes in the literal are two in the file: $ first becomes \$, then the
        // backslash is doubled, which gives \\$1 100%%.
        escapedDir.replace(QStringLiteral("$1 100%"), QStringLiteral("\\\\$1 100%%"));
        const QString exec =
            QStringLiteral("Exec=\"") + escapedDir + QStringLiteral("/Quor\\\\\"vane\" \"--a\" \"b c\"");
        QVERIFY2(lines.contains(exec),
                 qPrintable(exec + QStringLiteral(" not in ") + lines.join(QLatin1Char('|'))));
        // Path holds the folder as it is; the quoting and the doubled % apply to Exec.
        QVERIFY(lines.contains(QStringLiteral("Path=") + appDir));
    }

    void linkRefused_data() {
        QTest::addColumn<QString>("linkName");
        QTest::newRow("other extension") << "Desktop/Quorvane.txt";
        QTest::newRow("no extension") << "Desktop/Quorvane";
        QTest::newRow("desktop folder missing") << "NoDesktop/Quorvane.lnk";
    }
    void linkRefused() {
        QFETCH(QString, linkName);
        QTemporaryDir home;
        const ScopedEnv env(home.path());
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("Desktop")));
        QVERIFY(!MakeLinkFile(QStringLiteral("/opt/q/Quorvane"), QString(), home.filePath(linkName),
                              QStringLiteral("Quorvane")));
        // A refusal leaves nothing behind: no file under another name, and the missing folder is
        // not created either.
        QCOMPARE(QDir(home.filePath(QStringLiteral("Desktop"))).entryList(QDir::Files), QStringList());
        QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral("NoDesktop"))));
    }
    // An unknown desktop folder gives an empty name: the link must not land in the current directory.
    void relativeLinkRefused() {
        QTemporaryDir cwd;
        const QString old = QDir::currentPath();
        QDir::setCurrent(cwd.path());
        const bool made = MakeLinkFile(QStringLiteral("/opt/q/Quorvane"), QString(),
                                       QStringLiteral("Quorvane.lnk"), QStringLiteral("Quorvane"));
        // The current directory belongs to the whole process, and a failing check leaves the
        // function at once. Restoring it before the first check keeps later tests out of a deleted
        // folder.
        QDir::setCurrent(old);
        QVERIFY(!made);
        QCOMPARE(QDir(cwd.path()).entryList(QDir::Files), QStringList());
    }
    void linkGoesThroughPlatform() {
        RecordingPlatform platform;
        QVERIFY(MakeLinkFile(QStringLiteral("/opt/q/Quorvane"), QString(), QStringLiteral("/d/Quorvane.lnk"),
                             QStringLiteral("Quorvane")));
        QVERIFY(!MakeLinkFile(QStringLiteral("/opt/q/Quorvane"), QString(), QStringLiteral("/d/Quorvane.url"),
                              QStringLiteral("Quorvane")));
        // The record joins target, arguments, link path and name with '|', so the two bars in a
        // row are the empty arguments. One entry after two calls shows that the .url name was
        // turned down before it reached the platform.
        QCOMPARE(platform.links, QStringList{QStringLiteral("/opt/q/Quorvane||/d/Quorvane.lnk|Quorvane")});
    }

    // Without a plug-in loader the text still reaches the user, in the box the loader itself falls back to.
    void showInfoWithoutLoader() {
        RecordingPrompts prompts;
        // A precondition: with a loader present the call would not test the fallback.
        QVERIFY(!qv::app().plugin);
        ShowInfo(QStringLiteral("释放号码成功！"), true, 1000);
        QCOMPARE(prompts.entries.size(), 1);
        QCOMPARE(prompts.entries[0].kind, QStringLiteral("top1"));
        QCOMPARE(prompts.entries[0].caption, QStringLiteral("提示"));
        QCOMPARE(prompts.entries[0].text, QStringLiteral("释放号码成功！"));
    }

  private:
    // Points HOME and the XDG config folder at a temporary home for the lifetime of the object.
    class ScopedEnv {
      public:
        // The initialisers read the old values before the body overwrites them, and the destructor
        // puts them back. The test functions above can use this class because member bodies are
        // compiled once the whole outer class is known.
        explicit ScopedEnv(const QString &home)
            : m_home(qgetenv("HOME")), m_config(qgetenv("XDG_CONFIG_HOME")) {
            qputenv("HOME", QFile::encodeName(home));
            qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/config")));
        }
        ~ScopedEnv() {
            qputenv("HOME", m_home);
            qputenv("XDG_CONFIG_HOME", m_config);
        }

      private:
        QByteArray m_home, m_config;
    };
};

// Creates a QCoreApplication without a GUI, which is enough for the application paths used above.
QTEST_GUILESS_MAIN(TestShellHelpers)
#include "tst_ShellHelpers.moc"
