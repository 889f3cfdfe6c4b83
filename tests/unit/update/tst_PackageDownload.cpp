/*
 * Runs TDownIdHttp against a scripted local HTTP server and judges a download by its final iStat
 * and by the files left in a temporary directory. Across these cases 2 is a package accepted and
 * put in place, 0 a fetch that failed with nothing replaced, and 255 a package that arrived but
 * was refused. No start call exists: once constructed, the downloader works as soon as the event
 * loop turns, which happens in runToEnd. Server routes, the version threshold and the unpack
 * limits therefore have to be set before runToEnd is called, and the files are inspected after it.
 */
#include "ScriptedServer.h"
#include "TestFiles.h"
#include "TestSigningKey.h"
#include "UpdatePackages.h"
#include "core/update/Crc32.h"
#include "core/update/PackageDownload.h"
#include "core/update/PackageSignature.h"
#include "core/update/UpdateCheck.h"
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <zlib.h>

using qvtest::ScriptedResponse;
using qvtest::ScriptedServer;

// A slot ending in _data supplies the rows for the slot of the same name without that ending.
// QFETCH finds a column by its name and type, so a renamed or retyped column has to change in
// both.
class TestPackageDownload : public QObject {
    Q_OBJECT

    // Runs one download to its end.
    static void runToEnd(TDownIdHttp &d) {
        // The spy is attached to a downloader that already exists, so it sees finished only when
        // that signal comes from a later turn of the event loop and not from the constructor.
        QSignalSpy done(&d, &TDownIdHttp::finished);
        // wait() is true only for a signal that arrives while it waits; the size test also accepts
        // one already recorded. A failed check in this helper returns from the helper alone, and
        // the calling test goes on to its own checks.
        QVERIFY(done.wait(15000) || done.size() == 1);
        QCOMPARE(done.size(), 1);
    }

  private slots:
    // Holds FileCrc32 against three references: zlib over the same bytes, a published check value,
    // and a file that does not exist.
    void fileCrc32() {
        QTemporaryDir dir;
        const QByteArray data = testpkg::bytes(5000);
        testfiles::writeBytes(dir.filePath("f"), data);
        QCOMPARE(FileCrc32(dir.filePath("f")),
                 quint32(crc32(0, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size()))));
        testfiles::writeBytes(dir.filePath("check"), "123456789");
        QCOMPARE(FileCrc32(dir.filePath("check")), quint32(0xCBF43926)); // the standard check value
        // A missing file gives 0, so 0 alone does not tell a failed read from a computed sum.
        QCOMPARE(FileCrc32(dir.filePath("missing")), quint32(0));
    }

    // What the client package's checks make of it: signature, CRC.
    void checks_data() {
        QTest::addColumn<QString>("sigKind"); // valid, missing, wrongkey, tampered
        QTest::addColumn<int>("crc");         // 0 none, 1 right, 2 wrong
        QTest::addColumn<int>("iStat");
        QTest::newRow("signed") << "valid" << 0 << 2;
        QTest::newRow("signed, CRC matches") << "valid" << 1 << 2;
        // The signature and the CRC have to hold together: a valid signature does not make up for
        // a sum that differs.
        QTest::newRow("CRC differs") << "valid" << 2 << 255;
        QTest::newRow("no signature") << "missing" << 0 << 255;
        QTest::newRow("other key") << "wrongkey" << 0 << 255;
        QTest::newRow("tampered") << "tampered" << 0 << 255;
    }
    void checks() {
        QFETCH(QString, sigKind);
        QFETCH(int, crc);
        QFETCH(int, iStat);
        const QByteArray pkg = testpkg::bytes(120000);
        ScriptedServer server;
        QVERIFY(server.listen());
        QByteArray served = pkg;
        // The signature is made over pkg before anything is altered, and served is a separate
        // value, so flipping a bit in it below leaves pkg and the signature as they were.
        QByteArray sig = testpkg::signature(pkg);
        // One flipped bit at offset 500 keeps the length the same, so only the content check can
        // notice it.
        if (sigKind == "tampered") served[500] = char(served[500] ^ 1);
        if (sigKind == "wrongkey") {
            // This key pair is generated on the spot, so its signature cannot verify against
            // testOnlyPublicKey(), which the downloader is given.
            const auto other = qv::minisign::generateKey();
            sig = qv::minisign::sign(other, pkg, QStringLiteral("other")).toUtf8();
        }
        server.route("/pkg/update.zip", ScriptedResponse::ok(served, "application/zip"));
        if (sigKind != "missing")
            server.route("/pkg/update.zip.minisig", ScriptedResponse::ok(sig, "text/plain"));
        QTemporaryDir dir;
        const QString save = dir.filePath("update.zip");
        // An older package is already in place, so success has to overwrite it and a refusal has
        // to remove it. Without it the absence checks below would also pass if nothing had been
        // touched.
        testfiles::writeBytes(save, "the old package");
        // 0 tells the downloader to compare no CRC, which is why the rows with crc 0 depend on the
        // signature alone.
        quint32 expected = 0;
        if (crc == 1)
            expected = quint32(crc32(0, reinterpret_cast<const Bytef *>(pkg.constData()), uInt(pkg.size())));
        if (crc == 2) expected = 0x12345678;
        // The arguments are the address, the path to save to, the expected CRC, the unpacking mode
        // and the public key. Mode 1 keeps the package as a file, 2 unpacks it, and 0 leaves the
        // choice to the extension.
        TDownIdHttp d(server.url("pkg/update.zip"), save, expected, 1, testkey::testOnlyPublicKey());
        runToEnd(d);
        QCOMPARE(int(d.iStat), iStat);
        if (iStat == 2) {
            QCOMPARE(testfiles::readBytes(save), pkg); // replaced
            // The signature stays beside the kept package, byte for byte as it was served.
            QCOMPARE(testfiles::readBytes(save + ".minisig"), sig);
            QCOMPARE(d.iallsize, qint64(pkg.size()));
        } else {
            // A refused package is not left for the updater to find.
            QVERIFY(!QFileInfo::exists(save));
            QVERIFY(!QFileInfo::exists(save + ".minisig"));
        }
    }

    // What the signature vouches for: a validly signed package for another file or an old release is no
    // update (anyone holding an old signed release could roll users back with it).
    void signedForThisFileAndANewerVersion_data() {
        QTest::addColumn<QString>("save");    // the file the client saves the package as
        QTest::addColumn<QString>("comment"); // the trusted comment it is signed with
        QTest::addColumn<QString>("newerThan");
        QTest::addColumn<int>("iStat");
        // Writes the trusted comment with the program's own signedForComment. The rows that spell
        // the comment out by hand do so to drop an item or to change the separator.
        const auto c = [](const char *file, const char *version) {
            return qv::update::signedForComment(QString::fromLatin1(file), QString::fromLatin1(version), 1);
        };
        QTest::newRow("newer release") << "update.zip" << c("update.zip", "2.0") << "1.0" << 2;
        QTest::newRow("a minor step newer") << "update.zip" << c("update.zip", "1.0.1") << "1.0" << 2;
        // Version parts compare as numbers: 10 is greater than 9, although as text "1.10" would
        // sort before "1.9".
        QTest::newRow("ten after nine") << "update.zip" << c("update.zip", "1.10") << "1.9" << 2;
        QTest::newRow("blank-separated items") << "update.zip"
                                               << "file:update.zip version:2.0"
                                               << "1.0" << 2;
        // The signature itself is good in the rows ending in 255; what refuses them is the signed
        // comment.
        QTest::newRow("an old release") << "update.zip" << c("update.zip", "0.1") << "1.0" << 255;
        QTest::newRow("the running release") << "update.zip" << c("update.zip", "1.0") << "1.0" << 255;
        // A part that is not written counts as 0, so 1.0.0 equals 1.0 and is not newer, while
        // 1.0.1 above wins by its third part.
        QTest::newRow("the running release, written longer")
            << "update.zip" << c("update.zip", "1.0.0") << "1.0" << 255;
        QTest::newRow("no version (minisign's own comment)") << "update.zip"
                                                             << "timestamp:1\tfile:update.zip"
                                                             << "1.0" << 255;
        // 9.0 would be new enough, but a comment that names no file cannot vouch for this one.
        QTest::newRow("no file") << "update.zip"
                                 << "version:9.0"
                                 << "1.0" << 255;
        // A suffix makes the whole version unreadable; it is not cut down to 2.0 and accepted.
        QTest::newRow("not a version") << "update.zip" << c("update.zip", "2.0-beta") << "1.0" << 255;
        // This row and the next swap the two packages: a signature naming one of them does not
        // serve for the other, in either direction.
        QTest::newRow("the updater's package") << "update.zip" << c("up.zip", "2.0") << "1.0" << 255;
        QTest::newRow("the client's package as updater") << "up.zip" << c("update.zip", "2.0") << "" << 255;
        // File names are compared with their case, even though the letters are otherwise the same.
        QTest::newRow("file named in another case") << "update.zip" << c("Update.zip", "2.0") << "1.0" << 255;
    }
    void signedForThisFileAndANewerVersion() {
        QFETCH(QString, save);
        QFETCH(QString, comment);
        QFETCH(QString, newerThan);
        QFETCH(int, iStat);
        // What is saved as up.zip is unpacked in mode 2 below and so has to be a real archive; for
        // mode 1 arbitrary bytes will do.
        const QByteArray pkg = save == "up.zip"
                                   ? testpkg::zip({testzip::file("update", "new updater", 0100755)})
                                   : testpkg::bytes(2000);
        ScriptedServer server;
        QVERIFY(server.listen());
        // The address ends in "pkg", a name no row signs for. The accepted rows thus show that the
        // signed file name is compared with the name the package is saved under, not with the one
        // in the address.
        server.route("/pkg", ScriptedResponse::ok(pkg));
        server.route("/pkg.minisig", ScriptedResponse::ok(testpkg::signatureWithComment(pkg, comment)));
        QTemporaryDir dir;
        TDownIdHttp d(server.url("pkg"), dir.filePath(save), 0, save == "up.zip" ? 2 : 1,
                      testkey::testOnlyPublicKey());
        // Replaces the default threshold, which is the client's own version, and has to come
        // before the event loop turns.
        d.setNewerThan(newerThan);
        runToEnd(d);
        QVERIFY2(int(d.iStat) == iStat, qPrintable(d.error));
        if (iStat == 255) {
            QVERIFY(!QFileInfo::exists(dir.filePath(save)));
            // "update" is the entry inside the archive served for up.zip, so its absence shows
            // that a refused package leaves nothing unpacked.
            QVERIFY(!QFileInfo::exists(dir.filePath("update")));
        }
    }

    // By default the package must be newer than this client.
    void defaultIsNewerThanThisClient() {
        const QByteArray pkg = testpkg::bytes(2000);
        ScriptedServer server;
        QVERIFY(server.listen());
        server.route("/update.zip", ScriptedResponse::ok(pkg));
        server.route("/update.zip.minisig",
                     ScriptedResponse::ok(testpkg::signature(pkg, "update.zip", "1.0")));
        QTemporaryDir dir;
        TDownIdHttp d(server.url("update.zip"), dir.filePath("update.zip"), 0, 1,
                      testkey::testOnlyPublicKey());
        // The threshold equals the version the package is signed for. Newer means strictly newer,
        // so 1.0 against 1.0 is refused with 255.
        QCOMPARE(d.newerThan(), QStringLiteral("1.0"));
        runToEnd(d);
        QCOMPARE(int(d.iStat), 255);
    }

    // The signature's address is the package's with ".minisig" added to its path, the query kept.
    void signatureBesideAnAddressWithAQuery() {
        const QByteArray pkg = testpkg::bytes(2000);
        ScriptedServer server;
        QVERIFY(server.listen());
        // Routes are plain paths; the query in the requested address does not keep them from
        // matching.
        server.route("/dl/update.zip", ScriptedResponse::ok(pkg));
        server.route("/dl/update.zip.minisig", ScriptedResponse::ok(testpkg::signature(pkg)));
        QTemporaryDir dir;
        TDownIdHttp d(server.url("dl/update.zip?token=a%2Fb&v=2"), dir.filePath("update.zip"), 0, 1,
                      testkey::testOnlyPublicKey());
        runToEnd(d);
        QVERIFY2(d.iStat == 2, qPrintable(d.error));
        const auto sigs = server.requestsTo("/dl/update.zip.minisig");
        QCOMPARE(sigs.size(), 1);
        // The raw target is compared, so a %2F decoded to a slash, or a query placed before
        // ".minisig", would fail here.
        QCOMPARE(sigs.at(0).target, QByteArray("/dl/update.zip.minisig?token=a%2Fb&v=2"));
    }

    // An empty public key does not switch the signature check off: even a correctly signed package
    // is refused.
    void noKeySettingRefusesEverything() {
        const QByteArray pkg = testpkg::bytes(2000);
        ScriptedServer server;
        QVERIFY(server.listen());
        server.route("/u.zip", ScriptedResponse::ok(pkg));
        server.route("/u.zip.minisig", ScriptedResponse::ok(testpkg::signature(pkg)));
        QTemporaryDir dir;
        TDownIdHttp d(server.url("u.zip"), dir.filePath("update.zip"), 0, 1, QString());
        runToEnd(d);
        QCOMPARE(int(d.iStat), 255);
    }

    void failuresLeaveTheOldFile_data() {
        QTest::addColumn<ScriptedResponse>("response");
        QTest::newRow("404") << ScriptedResponse::withStatus(404, "<html>not found</html>");
        QTest::newRow("500") << ScriptedResponse::withStatus(500, "<html>error</html>");
        // Only 20000 of the 50000 bytes are sent, and a partial body must not count as a package.
        QTest::newRow("cut short") << ScriptedResponse::truncated(testpkg::bytes(50000), 20000);
    }
    void failuresLeaveTheOldFile() {
        QFETCH(ScriptedResponse, response);
        ScriptedServer server;
        QVERIFY(server.listen());
        server.route("/update.zip", response);
        QTemporaryDir dir;
        const QString save = dir.filePath("update.zip");
        testfiles::writeBytes(save, "old");
        TDownIdHttp d(server.url("update.zip"), save, 0, 1, testkey::testOnlyPublicKey());
        runToEnd(d);
        // A failed fetch ends in 0 and keeps the old file, whereas a refused package ends in 255
        // and the file at the save path is removed, as checks() shows.
        QCOMPARE(int(d.iStat), 0);
        QCOMPARE(testfiles::readBytes(save), QByteArray("old"));
    }

    // Addresses that are empty or neither http nor https end as a failed fetch and not as a
    // refusal.
    void addresses_data() {
        QTest::addColumn<QString>("url");
        QTest::newRow("empty") << QString();
        QTest::newRow("ftp") << QStringLiteral("ftp://127.0.0.1/update.zip");
        QTest::newRow("file") << QStringLiteral("file:///etc/passwd");
    }
    void addresses() {
        QFETCH(QString, url);
        QTemporaryDir dir;
        TDownIdHttp d(url, dir.filePath("update.zip"), 0, 1, testkey::testOnlyPublicKey());
        // finished has to come even though nothing can be fetched, or whoever waits for it would
        // hang.
        runToEnd(d);
        QCOMPARE(int(d.iStat), 0);
        QVERIFY(!QFileInfo::exists(dir.filePath("update.zip")));
    }

    void followsRedirects() {
        const QByteArray pkg = testpkg::bytes(3000);
        ScriptedServer server;
        QVERIFY(server.listen());
        server.route("/update.zip", ScriptedResponse::withStatus(302).withHeader(
                                        "Location", server.url("files/v2.zip").toLatin1()));
        server.route("/files/v2.zip", ScriptedResponse::ok(pkg));
        // The signature is looked for beside the address first asked for, not beside the
        // redirect's target: /files/v2.zip.minisig has no route, and the download still succeeds.
        server.route("/update.zip.minisig", ScriptedResponse::ok(testpkg::signature(pkg)));
        QTemporaryDir dir;
        TDownIdHttp d(server.url("update.zip"), dir.filePath("update.zip"), 0, 1,
                      testkey::testOnlyPublicKey());
        runToEnd(d);
        QCOMPARE(int(d.iStat), 2);
        QCOMPARE(testfiles::readBytes(dir.filePath("update.zip")), pkg);
    }

    // Serves the same package twice, first with its size known and then in chunks, where no total
    // is announced.
    void progressOnlyWithASize() {
        const QByteArray pkg = testpkg::bytes(300000);
        const QByteArray sig = testpkg::signature(pkg);
        {
            ScriptedServer server;
            QVERIFY(server.listen());
            server.route("/update.zip", ScriptedResponse::ok(pkg));
            server.route("/update.zip.minisig", ScriptedResponse::ok(sig));
            QTemporaryDir dir;
            TDownIdHttp d(server.url("update.zip"), dir.filePath("update.zip"), 0, 1,
                          testkey::testOnlyPublicKey());
            QSignalSpy progress(&d, &TDownIdHttp::progress);
            runToEnd(d);
            QCOMPARE(int(d.iStat), 2);
            QVERIFY(!progress.isEmpty());
            // The signal's first argument is a percentage, and the last one sent is 100.
            QCOMPARE(progress.last().at(0).toInt(), 100);
        }
        testpkg::ChunkedServer chunked(pkg, sig);
        QVERIFY(chunked.listen(QHostAddress::LocalHost));
        QTemporaryDir dir;
        TDownIdHttp d(chunked.url("update.zip"), dir.filePath("update.zip"), 0, 1,
                      testkey::testOnlyPublicKey());
        QSignalSpy progress(&d, &TDownIdHttp::progress);
        runToEnd(d);
        QCOMPARE(int(d.iStat), 2); // completes all the same
        // 0 means the total is unknown. No percentage can be worked out from it, so no progress
        // signal is sent, yet the package is complete.
        QCOMPARE(d.iallsize, qint64(0));
        QVERIFY(progress.isEmpty());
        QCOMPARE(testfiles::readBytes(dir.filePath("update.zip")), pkg);
    }

    void unpacksASignedArchive() {
        const QByteArray zip = testpkg::zip(
            {testzip::file("update", "new updater", 0100755), testzip::file("tools/helper.txt", "help")});
        ScriptedServer server;
        QVERIFY(server.listen());
        server.route("/up.zip", ScriptedResponse::ok(zip));
        // Signed as up.zip because the signed name has to match the name the package is saved
        // under.
        server.route("/up.zip.minisig", ScriptedResponse::ok(testpkg::signature(zip, "up.zip")));
        QTemporaryDir dir;
        // The unpacked "update" has to replace this existing file, while tools/ does not exist yet
        // and has to be created.
        testfiles::writeBytes(dir.filePath("update"), "old updater");
        TDownIdHttp d(server.url("up.zip"), dir.filePath("up.zip"), 0, 0, testkey::testOnlyPublicKey());
        runToEnd(d);
        QCOMPARE(int(d.iStat), 2);
        QCOMPARE(d.bUnZip, 2); // decided by the extension
        QCOMPARE(testfiles::readBytes(dir.filePath("update")), QByteArray("new updater"));
        QCOMPARE(testfiles::readBytes(dir.filePath("tools/helper.txt")), QByteArray("help"));
        // An unpacked archive is removed together with its signature, unlike a package kept in
        // mode 1.
        QVERIFY(!QFileInfo::exists(dir.filePath("up.zip")));
        QVERIFY(!QFileInfo::exists(dir.filePath("up.zip.minisig")));
        // Nothing of the unpacking is left behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{"tools", "update"}));
    }

    void refusesAMaliciousArchive_data() {
        QTest::addColumn<QByteArray>("zip");
        // The harmless entry comes first, so an unpacker that wrote files as it met them would
        // have replaced "update" before reaching the entry that is refused.
        QTest::newRow("parent") << testpkg::zip(
            {testzip::file("update", "u"), testzip::file("../evil", "x")});
        QTest::newRow("absolute") << testpkg::zip({testzip::file("/tmp/evil", "x")});
        // Unpacking this would turn "update" into a symbolic link to a program outside the
        // directory.
        QTest::newRow("link") << testpkg::zip({testzip::link("update", "/bin/sh")});
        // 3 << 20 is 3145728 zero bytes, above the limit of 1 << 20, or 1048576, set below.
        QTest::newRow("bomb") << testpkg::zip({testzip::file("update", QByteArray(3 << 20, '\0'))});
    }
    void refusesAMaliciousArchive() {
        QFETCH(QByteArray, zip);
        ScriptedServer server;
        QVERIFY(server.listen());
        server.route("/up.zip", ScriptedResponse::ok(zip));
        server.route("/up.zip.minisig",
                     ScriptedResponse::ok(testpkg::signature(zip, "up.zip"))); // signed, still refused
        // The application directory sits one level down, so a file written through "../evil" would
        // land in parent, where the last check would see it.
        QTemporaryDir parent;
        const QString dir = parent.filePath("app");
        QDir().mkpath(dir);
        testfiles::writeBytes(dir + "/update", "old updater");
        TDownIdHttp d(server.url("up.zip"), dir + "/up.zip", 0, 2, testkey::testOnlyPublicKey());
        qv::zip::Limits limits;
        limits.maxTotalBytes = 1 << 20;
        // The limits have to be set before runToEnd, since unpacking takes place while it waits.
        d.setUnpackLimits(limits);
        runToEnd(d);
        QCOMPARE(int(d.iStat), 255);
        // The refusal covers the archive as a whole: the installed updater keeps its old content,
        // and the checks after this find no new file in the directory or above it.
        QCOMPARE(testfiles::readBytes(dir + "/update"), QByteArray("old updater"));
        QCOMPARE(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"update"});
        QCOMPARE(QDir(parent.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"app"});
    }
};

// Runs the tests under a QCoreApplication, which gives the network code its event loop without
// needing a display. The moc include after it is needed because the Q_OBJECT class is defined in a
// .cpp file.
QTEST_GUILESS_MAIN(TestPackageDownload)
#include "tst_PackageDownload.moc"
