/*
 * Packs small archives, unpacks them with qv::zip::extract and compares the result and the folder
 * on disk with what is expected. Good archives must give the right names, contents and run
 * permission; unsafe names, links, oversized content and non-archives must be refused. A helper
 * gives each archive its own empty target folder, so a refusal can be checked by finding that
 * folder still empty. Archives are read by path and also from devices the caller has opened.
 */
#include "TestFiles.h"
#include "ZipWriter.h"
#include "core/platform/GbkCodec.h"
#include "core/platform/ZipArchive.h"
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

class TestZipArchive : public QObject {
    Q_OBJECT

    QTemporaryDir tmp;
    // Numbers archive and folder alike, so a3.zip belongs to out3. It is never reset, because the
    // temporary folder lasts for the whole run.
    int serial = 0;

    // A fresh archive and an empty staging folder beside it.
    QPair<QString, QString> make(const QList<testzip::Entry> &entries) {
        // Only this line counts up; the folder name below must come after it to get the same
        // number.
        const QString zip = tmp.filePath(QStringLiteral("a%1.zip").arg(++serial));
        const QString dest = tmp.filePath(QStringLiteral("out%1").arg(serial));
        QDir().mkpath(dest);
        // QVERIFY returns without a value and so cannot be used in a function that returns one;
        // qFatal stops the run instead.
        if (!testzip::write(zip, entries)) qFatal("cannot write the test archive");
        return {zip, dest};
    }

  private slots:
    void unpacksFoldersAndFiles() {
        const auto [zip, dest] =
            make({testzip::file("Quorvane", "new client", 0100755),
                  testzip::Entry{"lib/", {}, 040755, false, false}, testzip::file("lib/data.txt", "data"),
                  testzip::file("readme.txt", "r")});
        const auto r = qv::zip::extract(zip, dest);
        QVERIFY2(r.ok, qPrintable(r.error));
        // Files only, in archive order: the lib/ entry creates a folder but is not listed.
        QCOMPARE(r.files, (QStringList{"Quorvane", "lib/data.txt", "readme.txt"}));
        QCOMPARE(testfiles::readBytes(dest + "/lib/data.txt"), QByteArray("data"));
        // A program stays runnable; a data file does not become one.
        QVERIFY(QFileInfo(dest + "/Quorvane").permissions() & QFile::ExeOwner);
        QVERIFY(!(QFileInfo(dest + "/readme.txt").permissions() & QFile::ExeOwner));
    }

    void namesByTheirEncoding() {
        const QString name = QStringLiteral("说明.txt");
        // The fourth field is true for the UTF-8 name and false for the GBK one, and both must
        // come out as the right text. The second entry carries mode 0 and must still be readable
        // afterwards.
        const auto [zip, dest] =
            make({testzip::Entry{name.toUtf8(), "u", 0100644, true, true},
                  testzip::Entry{qv::toGbk(QStringLiteral("升级.txt")), "g", 0, false, true}});
        const auto r = qv::zip::extract(zip, dest);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(testfiles::readBytes(dest + "/" + name), QByteArray("u"));
        QCOMPARE(testfiles::readBytes(dest + QStringLiteral("/升级.txt")), QByteArray("g"));
    }

    void refusesUnsafeNames_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("parent") << QByteArray("../evil.txt");
        // From out5, lib goes down one level and the two parents go up two, which ends beside out5
        // and not in it.
        QTest::newRow("parent inside") << QByteArray("lib/../../evil.txt");
        QTest::newRow("absolute") << QByteArray("/tmp/evil.txt");
        QTest::newRow("drive letter") << QByteArray("C:/evil.txt");
        // Without a slash after the colon, Windows takes the name relative to the current folder
        // of that drive.
        QTest::newRow("drive relative") << QByteArray("C:evil.txt");
        // On Linux a backslash is an ordinary character, on Windows it separates folders; the name
        // is refused on both.
        QTest::newRow("backslash") << QByteArray("..\\evil.txt");
        QTest::newRow("dot segment") << QByteArray("./evil.txt");
        QTest::newRow("empty segment") << QByteArray("lib//evil.txt");
    }
    void refusesUnsafeNames() {
        QFETCH(QByteArray, name);
        // The good file comes first on purpose: an extractor that checked each name just before
        // writing it would leave good.txt behind.
        const auto [zip, dest] = make({testzip::file("good.txt", "g"), testzip::file(name, "evil")});
        const auto r = qv::zip::extract(zip, dest);
        QVERIFY(!r.ok);
        QVERIFY(r.error.contains(QLatin1String("unsafe")));
        // Names are checked before anything is written.
        QVERIFY(QDir(dest).isEmpty());
        QVERIFY(!QFileInfo::exists(tmp.filePath("evil.txt")));
    }

    void refusesLinks() {
        // If the link were created, the second entry would be written through it into /etc.
        const auto [zip, dest] = make({testzip::link("lib", "/etc"), testzip::file("lib/passwd", "x")});
        const auto r = qv::zip::extract(zip, dest);
        QVERIFY(!r.ok);
        QVERIFY(r.error.contains(QLatin1String("link")));
        QVERIFY(QDir(dest).isEmpty());
    }

    void capsEntriesAndSize() {
        // A bomb: a few kilobytes that unpack to 4 MiB.
        const auto [zip, dest] = make({testzip::file("bomb.bin", QByteArray(4 << 20, '\0'))});
        // Shows that the packed size gives no warning; the limit has to apply to the unpacked
        // bytes.
        QVERIFY(QFileInfo(zip).size() < 64 * 1024);
        qv::zip::Limits small;
        small.maxTotalBytes = 1 << 20;
        const auto r = qv::zip::extract(zip, dest, small);
        QVERIFY(!r.ok);
        QVERIFY(r.error.contains(QLatin1String("too large")));
        // A partial file may remain, but not one above the limit. If there is none, size() is 0
        // and the check holds too.
        QVERIFY(QFileInfo(dest + "/bomb.bin").size() <= small.maxTotalBytes);

        QList<testzip::Entry> many;
        for (int i = 0; i < 6; ++i)
            many << testzip::file(QByteArray("f") + QByteArray::number(i), "x");
        const auto [zip2, dest2] = make(many);
        qv::zip::Limits five;
        five.maxEntries = 5;
        // Six entries against a cap of five. The same archive passes with the default limits, so
        // the cap is what refused it.
        QVERIFY(!qv::zip::extract(zip2, dest2, five).ok);
        QVERIFY(qv::zip::extract(zip2, dest2).ok);
    }

    // From an open device the archive is read from that device alone: the file may be gone by name.
    void unpacksFromAnOpenDevice() {
        const auto [zip, dest] = make(
            {testzip::file("Quorvane", "checked client", 0100755), testzip::file("lib/data.txt", "data")});
        QFile open(zip);
        QVERIFY(open.open(QIODevice::ReadOnly));
        // On Unix an open file stays readable after its name is removed. The new file under that
        // name holds other bytes, so an extractor that opened the path again would fail here.
        QVERIFY(QFile::remove(zip));
        testfiles::writeBytes(zip, "something else");
        const auto r = qv::zip::extract(open, dest);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.files, (QStringList{"Quorvane", "lib/data.txt"}));
        QCOMPARE(testfiles::readBytes(dest + "/Quorvane"), QByteArray("checked client"));
        QVERIFY(open.isOpen()); // still the caller's

        QBuffer buffer;
        // Only the archive's bytes are taken over, so this one has no file name to fall back on.
        buffer.setData(testfiles::readBytes(make({testzip::file("a.txt", "in memory")}).first));
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        const QString memDest = tmp.filePath("mem");
        QDir().mkpath(memDest);
        QVERIFY(qv::zip::extract(buffer, memDest).ok);
        QCOMPARE(testfiles::readBytes(memDest + "/a.txt"), QByteArray("in memory"));

        QBuffer junk;
        junk.setData(QByteArray(1000, 'x'));
        QVERIFY(junk.open(QIODevice::ReadOnly));
        QVERIFY(!qv::zip::extract(junk, memDest).ok);
        // Never opened, so it must be refused; extract leaves opening to the caller.
        QBuffer closed;
        QVERIFY(!qv::zip::extract(closed, memDest).ok);
    }

    void refusesWhatIsNoArchive() {
        const QString path = tmp.filePath("plain.zip");
        testfiles::writeBytes(path, QByteArray(1000, 'x'));
        QVERIFY(!qv::zip::extract(path, tmp.path()).ok);
    }
};

QTEST_GUILESS_MAIN(TestZipArchive)
#include "tst_ZipArchive.moc"
