/*
 * Runs the updater against throwaway program folders and checks what it leaves behind: the
 * outcome, the files in the folder and the programs it asked to start. An updater test builds an
 * Install, declares a ScriptedPlatform and then calls runUpdater with the options Install gives
 * it. The platform is not passed in, yet its flags steer the run and its started list is checked,
 * so it has to exist before the call. Slots ending in _data supply the rows for the slot of the
 * same name. The last test leaves the scripted platform out and runs the built updater as a
 * process of its own.
 */
#include "RecordingPlatform.h"
#include "TestFiles.h"
#include "TestSigningKey.h"
#include "UpdatePackages.h"
#include "core/update/PackageSignature.h"
#include "core/update/UpdateCheck.h"
#include "core/update/Updater.h"
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using qv::update::UpdaterOutcome;

// A platform on which the client keeps running, or the first start fails.
class ScriptedPlatform : public RecordingPlatform {
  public:
    // Given for whatever name is asked and never changed by the class, so a wait for the client to
    // close can only end by its time limit.
    bool running = false;
    // Starts still to fail, counted down per attempt: with 1 the first start fails and the second
    // succeeds.
    int failStarts = 0;
    bool isExeRunning(const QString &) override { return running; }
    bool startDetached(const QString &program, const QStringList &args, const QString &dir) override {
        // Recorded before the result is decided, so failed attempts count in the started list too.
        RecordingPlatform::startDetached(program, args, dir);
        if (failStarts > 0) {
            --failStarts;
            return false;
        }
        return true;
    }
};

class TestUpdater : public QObject {
    Q_OBJECT

    // An installed program folder: the client, a data file, the hand-over note and a signed package.
    struct Install {
        // The program folder lies one level below this one, so a file that escapes with "../"
        // still lands inside the temporary folder, where a test can look for it.
        QTemporaryDir root;
        QString dir;
        // A null comment selects the default signature; an empty but non-null one would be signed
        // as it stands. With sign false no .minisig file is written at all.
        explicit Install(const QList<testzip::Entry> &package, bool sign = true,
                         const QString &comment = QString()) {
            dir = root.filePath("app");
            QDir().mkpath(dir + "/data");
            testfiles::writeBytes(dir + "/Quorvane", "old client");
            testfiles::writeBytes(dir + "/data/keep.txt", "user data");
            testfiles::writeBytes(dir + "/uplog.txt", "Quorvane\r\n");
            const QByteArray zip = testpkg::zip(package);
            testfiles::writeBytes(dir + "/update.zip", zip);
            if (sign)
                testfiles::writeBytes(dir + "/update.zip.minisig",
                                      comment.isNull() ? testpkg::signature(zip)
                                                       : testpkg::signatureWithComment(zip, comment));
        }
        QByteArray read(const QString &rel) const { return testfiles::readBytes(dir + "/" + rel); }
        bool has(const QString &rel) const { return QFileInfo::exists(dir + "/" + rel); }
        QStringList entries() const {
            // Hidden entries are listed as well, otherwise a leftover .update-staging or
            // .update-backup would go unnoticed.
            QStringList e = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
            e.sort();
            return e;
        }
        // Leaves clientVersion at its default; a test that depends on the running version sets it
        // on the returned copy. The short wait keeps the test with a client that never closes
        // quick.
        qv::update::UpdaterOptions options() const {
            qv::update::UpdaterOptions o;
            o.dir = dir;
            o.publicKey = testkey::testOnlyPublicKey();
            o.waitMs = 300;
            o.pollMs = 20;
            return o;
        }
    };

    static QList<testzip::Entry> newVersion() {
        // One entry replaces an existing file and one is new, so a rollback has to restore the
        // first and delete the second. The octal mode is a regular file with rwxr-xr-x, which
        // keeps the client executable.
        return {testzip::file("Quorvane", "new client", 0100755), testzip::file("data/new.txt", "new data")};
    }

  private slots:
    // Validly signed, but not as a newer release of update.zip: nothing is installed, the old client runs.
    void refusesWhatTheSignatureDoesNotVouchFor_data() {
        QTest::addColumn<QString>("comment");
        QTest::addColumn<QString>("clientVersion");
        QTest::newRow("an old release") << qv::update::signedForComment("update.zip", "0.1", 1) << "1.0";
        // Equal versions are refused too: 1.0 over 1.0 is not newer.
        QTest::newRow("the running release") << qv::update::signedForComment("update.zip", "1.0", 1) << "1.0";
        QTest::newRow("older than the running client")
            << qv::update::signedForComment("update.zip", "2.0", 1) << "2.1";
        // Version 2.0 is newer than 1.0 here, so the file name alone has to cause the refusal.
        QTest::newRow("the updater's package") << qv::update::signedForComment("up.zip", "2.0", 1) << "1.0";
        QTest::newRow("no version") << "timestamp:1\tfile:update.zip"
                                    << "1.0";
    }
    void refusesWhatTheSignatureDoesNotVouchFor() {
        QFETCH(QString, comment);
        QFETCH(QString, clientVersion);
        Install in(newVersion(), true, comment);
        ScriptedPlatform platform;
        QStringList log;
        auto o = in.options();
        o.clientVersion = clientVersion;
        QCOMPARE(qv::update::runUpdater(o, &log), UpdaterOutcome::Refused);
        QCOMPARE(in.read("Quorvane"), QByteArray("old client"));
        QVERIFY(!in.has("data/new.txt"));
        // A refusal still ends with one start of the old client, so the user is not left without a
        // program.
        QCOMPARE(platform.started, QStringList{in.dir + "/Quorvane"});
        QVERIFY2(log.join('\n').contains("update.zip refused"), qPrintable(log.join('\n')));
    }

    // What is unpacked is the file that was checked: a package put in its place after the check is not.
    void unpacksTheFileItChecked() {
        Install in(newVersion());
        const QString swapped = in.root.filePath("swapped.zip");
        testfiles::writeBytes(swapped, testpkg::zip({testzip::file("Quorvane", "evil client", 0100755)}));
        ScriptedPlatform platform;
        QStringList log;
        auto o = in.options();
        int checks = 0;
        // Called by runUpdater between check and unpacking. The old package is removed first
        // because QFile::rename does not overwrite. A failing QVERIFY leaves only the lambda,
        // though the test still counts as failed.
        o.checked = [&] {
            ++checks;
            QFile::remove(in.dir + "/update.zip");
            QVERIFY(QFile::rename(swapped, in.dir + "/update.zip"));
        };
        QCOMPARE(qv::update::runUpdater(o, &log), UpdaterOutcome::Installed);
        // Proves the swap took place; without it the test could pass with the package untouched.
        QCOMPARE(checks, 1);
        QCOMPARE(in.read("Quorvane"), QByteArray("new client"));
    }

    void installsAndStartsTheClient() {
        Install in(newVersion());
        ScriptedPlatform platform;
        QStringList log;
        QCOMPARE(qv::update::runUpdater(in.options(), &log), UpdaterOutcome::Installed);
        QCOMPARE(in.read("Quorvane"), QByteArray("new client"));
        QCOMPARE(in.read("data/new.txt"), QByteArray("new data"));
        QCOMPARE(in.read("data/keep.txt"), QByteArray("user data"));
        QCOMPARE(platform.started, QStringList{in.dir + "/Quorvane"});
        // Package, note, staging and backups are gone once the new client runs.
        QCOMPARE(in.entries(), (QStringList{"Quorvane", "data"}));
        QVERIFY(!log.isEmpty());
    }

    void rollsBackWhenFilesCannotBeWritten() {
        // A folder stands where the package puts a file: the second file cannot be written.
        Install in({testzip::file("Quorvane", "new client", 0100755), testzip::file("data", "a file")});
        ScriptedPlatform platform;
        QCOMPARE(qv::update::runUpdater(in.options(), nullptr), UpdaterOutcome::RolledBack);
        QCOMPARE(in.read("Quorvane"), QByteArray("old client"));
        QCOMPARE(in.read("data/keep.txt"), QByteArray("user data"));
        QVERIFY(!in.has("data/new.txt"));
        QVERIFY(!in.has(".update-staging"));
        QVERIFY(!in.has(".update-backup"));
        QCOMPARE(platform.started, QStringList{in.dir + "/Quorvane"}); // the old client again
    }

    void rollsBackWhenTheNewClientDoesNotStart() {
        Install in(newVersion());
        ScriptedPlatform platform;
        platform.failStarts = 1;
        QCOMPARE(qv::update::runUpdater(in.options(), nullptr), UpdaterOutcome::RolledBack);
        QCOMPARE(in.read("Quorvane"), QByteArray("old client"));
        QVERIFY(!in.has("data/new.txt"));
        // Both attempts are recorded: the new client, which fails, and then the restored old one.
        QCOMPARE(platform.started.size(), 2);
    }

    void refusesBadPackages_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("unsigned") << "unsigned";
        QTest::newRow("tampered") << "tampered";
        QTest::newRow("no key") << "nokey";
        QTest::newRow("unsafe names") << "unsafe";
        QTest::newRow("link") << "link";
    }
    void refusesBadPackages() {
        QFETCH(QString, how);
        QList<testzip::Entry> pkg = newVersion();
        // Added before Install signs the package, so the signature is valid and the refusal has to
        // come from the entry itself. The same holds for the link.
        if (how == "unsafe") pkg << testzip::file("../outside.txt", "x");
        if (how == "link") pkg << testzip::link("data/evil", "/etc/passwd");
        Install in(pkg, how != "unsigned");
        // Appends one byte after signing, so the signature on disk no longer matches the package.
        if (how == "tampered") testfiles::writeBytes(in.dir + "/update.zip", in.read("update.zip") + "x");
        ScriptedPlatform platform;
        auto o = in.options();
        if (how == "nokey") o.publicKey.clear();
        QCOMPARE(qv::update::runUpdater(o, nullptr), UpdaterOutcome::Refused);
        QCOMPARE(in.read("Quorvane"), QByteArray("old client"));
        // The package also holds harmless entries; one bad entry must keep those out as well.
        QVERIFY(!in.has("data/new.txt"));
        QVERIFY(!QFileInfo::exists(in.root.filePath("outside.txt")));
        QVERIFY(!in.has(".update-staging"));
        QCOMPARE(platform.started, QStringList{in.dir + "/Quorvane"});
    }

    void handOverNote_data() {
        QTest::addColumn<QByteArray>("note");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << QByteArray("Quorvane\r\n") << "Quorvane";
        QTest::newRow("windows") << QByteArray("Quorvane.exe\r\n") << "Quorvane.exe";
        QTest::newRow("GBK") << QByteArray("\xc9\xfd\xbc\xb6.exe\r\n") << QStringLiteral("升级.exe");
        // An empty name means the note is rejected. Only a bare file name is accepted, so a note
        // cannot point outside the program folder.
        QTest::newRow("folder") << QByteArray("../bin/sh\r\n") << "";
        QTest::newRow("absolute") << QByteArray("/bin/sh\r\n") << "";
        QTest::newRow("drive") << QByteArray("C:\\evil.exe\r\n") << "";
        QTest::newRow("empty") << QByteArray("\r\n") << "";
    }
    void handOverNote() {
        QFETCH(QByteArray, note);
        QFETCH(QString, name);
        QCOMPARE(qv::update::clientNameFromUpLog(note), name);
    }

    void nothingWithoutANote() {
        Install in(newVersion());
        QFile::remove(in.dir + "/uplog.txt");
        ScriptedPlatform platform;
        QCOMPARE(qv::update::runUpdater(in.options(), nullptr), UpdaterOutcome::NoHandOver);
        // Unlike a refusal, a missing note starts nothing, not even the old client.
        QVERIFY(platform.started.isEmpty());
        QCOMPARE(in.read("Quorvane"), QByteArray("old client"));
    }

    void waitsForTheClientBounded() {
        Install in(newVersion());
        ScriptedPlatform platform;
        platform.running = true;
        QCOMPARE(qv::update::runUpdater(in.options(), nullptr), UpdaterOutcome::ClientRunning);
        QCOMPARE(in.read("Quorvane"), QByteArray("old client"));
        // The client is still open, so a second one must not be started.
        QVERIFY(platform.started.isEmpty());
    }

    // The real program, on a folder of its own, with a client that tells it ran.
    void theUpdaterProgram() {
        const QString bin = qEnvironmentVariable("QV_TEST_BIN_DIR");
        const QString updater = QDir(bin).filePath(qv::update::updaterFileName());
        if (!QFileInfo(updater).isExecutable()) QSKIP("the updater program is not built");
        QTemporaryDir root;
        const QString dir = root.filePath("app");
        QDir().mkpath(dir);
        // The updater gets no arguments and no working directory, so it works on the folder its
        // own copy lies in.
        QVERIFY(QFile::copy(updater, dir + "/" + qv::update::updaterFileName()));
        testfiles::writeBytes(dir + "/quorvane.ini",
                              "[program]\r\nupdateKey=" + testkey::testOnlyPublicKey().toLatin1() + "\r\n");
        // Old and new script write different words beside themselves, whatever the working
        // directory, so ran.txt tells which one ran.
        testfiles::writeBytes(dir + "/client.sh", "#!/bin/sh\necho old > \"$(dirname \"$0\")/ran.txt\"\n");
        const QByteArray zip = testpkg::zip(
            {testzip::file("client.sh", "#!/bin/sh\necho new > \"$(dirname \"$0\")/ran.txt\"\n", 0100755)});
        testfiles::writeBytes(dir + "/update.zip", zip);
        testfiles::writeBytes(dir + "/update.zip.minisig", testpkg::signature(zip));
        testfiles::writeBytes(dir + "/uplog.txt", "client.sh\r\n");
        QProcess p;
        p.start(dir + "/" + qv::update::updaterFileName(), {});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        // The client runs on its own and may write after the updater has exited, hence the polling
        // for up to 10 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(testfiles::readBytes(dir + "/ran.txt"), QByteArray("new\n"), 10000);
        QVERIFY(testfiles::readBytes(dir + "/update.log").contains("new client started"));
        QVERIFY(!QFileInfo::exists(dir + "/update.zip"));
    }
};

QTEST_GUILESS_MAIN(TestUpdater)
#include "tst_Updater.moc"
