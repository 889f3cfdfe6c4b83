/*
 * Drives UpdateRuns through offers of a client package and an updater package, and checks the
 * notices, the files left in the directory and the requests made. An offer goes in through
 * WMUpInfo, the packages and their ".minisig" signatures come from a local scripted server, and
 * the outcome returns through the upState signal. A run that starts sends notice 1, may send 2 for
 * progress, and closes with 5 on success or 4 on failure. Env holds the server, the directory and
 * the recorded notices for one test, so routes have to be set before the offer that needs them. A
 * failed address is remembered by the UpdateRuns object, which is why several tests make a second
 * offer to the same one.
 */
#include "ScriptedServer.h"
#include "TestFiles.h"
#include "TestSigningKey.h"
#include "UpdatePackages.h"
#include "core/platform/Installation.h"
#include "core/update/AutoUpdate.h"
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using qvtest::ScriptedResponse;
using qvtest::ScriptedServer;

// One update run after another against a scripted server, with the notices they send.
class TestAutoUpdate : public QObject {
    Q_OBJECT

    struct Env {
        ScriptedServer server;
        QTemporaryDir dir;
        // Built from dir.path(), so dir has to be declared above it. Members are destroyed in
        // reverse order, which also ends the runs before their directory and server go.
        UpdateRuns runs{dir.path(), testkey::testOnlyPublicKey()};
        QList<int> codes;
        QList<qint64> args;

        Env() {
            server.listen();
            QObject::connect(&runs, &UpdateRuns::upState, &runs, [this](int c, qint64 a) {
                codes << c;
                args << a;
            });
        }
        // Signed for the file the address names ("update.zip", "up.zip") and release 2.0 unless told.
        void serve(const QByteArray &path, const QByteArray &body, bool sign = true,
                   const QString &version = QStringLiteral("2.0")) {
            // The signature covers the body, the bare file name and the version, and is served at
            // the package's path plus ".minisig". For "/v2/update.zip" the signed name is
            // "update.zip". With sign false that second route is missing, so a request for the
            // signature finds nothing.
            server.route(path, ScriptedResponse::ok(body, "application/zip"));
            const QString file = QFileInfo(QString::fromLatin1(path)).fileName();
            if (sign)
                server.route(path + ".minisig",
                             ScriptedResponse::ok(testpkg::signature(body, file, version), "text/plain"));
        }
        QString url(const char *path) const { return server.url(QString::fromLatin1(path)); }
        // Waits for the run's last notice (4 or 5).
        bool ended() {
            // Looks at all the notices recorded so far, so after one finished run it returns at
            // once. A test that waits for a second run in the same Env must clear codes first.
            return QTest::qWaitFor([this] { return codes.contains(4) || codes.contains(5); }, 15000);
        }
        // The number of progress notices depends on how the bytes arrive, so they are dropped and
        // the rest can be compared as an exact sequence.
        QList<int> withoutProgress() const {
            QList<int> c;
            for (int x : codes)
                if (x != 2) c << x;
            return c;
        }
    };

    // An archive with one entry, "update". The octal mode 0100755 marks a regular file that may be
    // executed.
    static QByteArray updaterZip() { return testpkg::zip({testzip::file("update", "new updater", 0100755)}); }

  private slots:
    void bothPackages() {
        Env env;
        // 150000 bytes keep the package above the least size of 102400 that sizeCheck tests, so
        // size cannot be what decides here.
        const QByteArray client = testpkg::bytes(150000);
        env.serve("/update.zip", client);
        env.serve("/up.zip", updaterZip());
        env.runs.WMUpInfo({env.url("update.zip"), env.url("up.zip")});
        QVERIFY(env.ended());
        // Two packages still make one run: a single 1 and a single 5, with no closing notice
        // between the downloads.
        QCOMPARE(env.withoutProgress(), (QList<int>{1, 5}));
        // Checked on its own because withoutProgress() drops the 2s.
        QVERIFY(env.codes.contains(2));
        QCOMPARE(testfiles::readBytes(env.dir.filePath("update.zip")), client); // stays for the updater
        QVERIFY(QFileInfo::exists(env.dir.filePath("update.zip.minisig")));
        QCOMPARE(testfiles::readBytes(env.dir.filePath("update")), QByteArray("new updater"));
        // The updater archive is gone once its entry is unpacked, while the client archive and its
        // signature remain.
        QVERIFY(!QFileInfo::exists(env.dir.filePath("up.zip")));
    }

    void clientOnly() {
        Env env;
        env.serve("/update.zip", testpkg::bytes(150000));
        env.runs.WMUpInfo({env.url("update.zip"), QString()});
        QVERIFY(env.ended());
        QCOMPARE(env.withoutProgress(), (QList<int>{1, 5}));
        // An empty second address means no updater package, and the run still ends with 5.
        QCOMPARE(env.server.requestsTo("/up.zip").size(), 0);
    }

    // A build whose updates come from the package manager: an offer starts no run and fetches nothing; the
    // first one is told once, later ones not at all.
    void withoutSelfUpdateOnlyTellsOnce() {
        Env env;
        env.runs.setSelfUpdate(false);
        QSignalSpy told(&env.runs, &UpdateRuns::newerVersionOffered);
        QSignalSpy started(&env.runs, &UpdateRuns::runStarted);
        // The package is served in full and signed, so nothing but the switched-off self-update
        // can keep it from being fetched.
        env.serve("/update.zip", testpkg::bytes(150000));
        env.runs.WMUpInfo({env.url("update.zip"), QString()});
        env.runs.WMUpInfo({env.url("update.zip"), QString()});
        QCOMPARE(told.count(), 1);
        QCOMPARE(started.count(), 0);
        QVERIFY(!env.runs.running());
        QVERIFY(env.codes.isEmpty());
        QVERIFY(!QFileInfo::exists(env.dir.filePath("update.zip")));
    }

    // An installed program leaves its updates to the package manager even in a build that updates itself.
    void installedProgramDoesNotUpdateItself() {
        QTemporaryDir home;
        const auto installed = qv::install::detect(home.filePath("bin"), false, home.path(), home.path());
        // The address of a local is handed over here, so it is taken back with nullptr as soon as
        // the object is built. The installation has to be settled before the constructor runs,
        // since the assertion comes after it has been cleared again.
        qv::install::setSettled(&installed);
        UpdateRuns runs(home.path(), testkey::testOnlyPublicKey());
        qv::install::setSettled(nullptr);
        QVERIFY(!runs.selfUpdate());
        // The second detection differs from the first in three ways: this empty file exists, the
        // program directory is home itself, and the flag is true.
        testfiles::writeBytes(home.filePath("quorvane.portable"), "");
        const auto marked = qv::install::detect(home.path(), true, home.path(), home.path());
        qv::install::setSettled(&marked);
        UpdateRuns portableRuns(home.path(), testkey::testOnlyPublicKey());
        qv::install::setSettled(nullptr);
        // The expected value is asked for and not fixed at true, so the test also holds in a build
        // that leaves updates to the package manager.
        QCOMPARE(portableRuns.selfUpdate(), qv::install::selfUpdate());
    }

    void updaterOnlyStartsNothing() {
        Env env;
        env.runs.WMUpInfo({QString(), env.url("up.zip")});
        // Proving that nothing happens needs some time in the event loop, or a run started by
        // mistake would not have shown itself yet.
        QTest::qWait(100);
        QVERIFY(env.codes.isEmpty());
        QVERIFY(!env.runs.running());
        QCOMPARE(env.server.requestCount(), 0);
    }

    void sizeCheck_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("code");
        // The limit is 100 * 1024 = 102400 bytes and is inclusive: one byte less ends the run with
        // 4 although the signature is valid.
        QTest::newRow("102400 passes") << 102400 << 5;
        QTest::newRow("102399 fails") << 102399 << 4;
    }
    void sizeCheck() {
        QFETCH(int, size);
        QFETCH(int, code);
        Env env;
        env.serve("/update.zip", testpkg::bytes(size));
        env.runs.WMUpInfo({env.url("update.zip"), QString()});
        QVERIFY(env.ended());
        QCOMPARE(env.withoutProgress(), (QList<int>{1, code}));
    }

    // A download that fails or is refused ends the run with notice 4, and that package is not tried again.
    void failedRun_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("404") << "404";
        QTest::newRow("unsigned") << "unsigned";
        QTest::newRow("refused connection") << "refused";
    }
    void failedRun() {
        QFETCH(QString, how);
        Env env;
        // Kept in a variable because the refused case replaces it with another port, and the later
        // checks must ask about exactly the address that was offered.
        QString url = env.url("update.zip");
        if (how == "404") env.server.route("/update.zip", ScriptedResponse::withStatus(404, "<html></html>"));
        // The body is served without its signature, so the download itself can succeed and the run
        // still has to fail.
        if (how == "unsigned") env.serve("/update.zip", testpkg::bytes(150000), false);
        if (how == "refused")
            url = QStringLiteral("http://127.0.0.1:%1/update.zip").arg(ScriptedServer::refusedPort());
        env.runs.WMUpInfo({url, QString()});
        QVERIFY(env.ended());
        QCOMPARE(env.withoutProgress(), (QList<int>{1, 4}));
        QVERIFY(!env.runs.running());
        QVERIFY(env.runs.hasFailed(url));

        // The next check offers the same package: nothing happens.
        const int requests = env.server.requestCount();
        env.runs.WMUpInfo({url, QString()});
        QTest::qWait(100);
        QCOMPARE(env.withoutProgress(), (QList<int>{1, 4}));
        QCOMPARE(env.server.requestCount(), requests);

        // A newer package is tried.
        env.serve("/v2/update.zip", testpkg::bytes(150000));
        // Without this, ended() would see the 4 of the first run and return before the new run is
        // done.
        env.codes.clear();
        env.runs.WMUpInfo({env.url("v2/update.zip"), QString()});
        QVERIFY(env.ended());
        QCOMPARE(env.withoutProgress(), (QList<int>{1, 5}));
    }

    void updaterPackage_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("code");
        // A missing updater package does not stop the client update, but one that arrives and is
        // refused does. In all three rows neither "update" nor "up.zip" may remain.
        QTest::newRow("missing: the hand-over goes on") << "404" << 5;
        QTest::newRow("unsigned: refused") << "unsigned" << 4;
        QTest::newRow("unsafe archive: refused") << "unsafe" << 4;
    }
    void updaterPackage() {
        QFETCH(QString, how);
        QFETCH(int, code);
        Env env;
        env.serve("/update.zip", testpkg::bytes(150000));
        if (how == "404") env.server.route("/up.zip", ScriptedResponse::withStatus(404));
        if (how == "unsigned") env.serve("/up.zip", updaterZip(), false);
        // This archive is signed correctly, so the signature check passes and the entry name has
        // to cause the refusal: "../update" would land outside the target directory.
        if (how == "unsafe") env.serve("/up.zip", testpkg::zip({testzip::file("../update", "x")}));
        env.runs.WMUpInfo({env.url("update.zip"), env.url("up.zip")});
        QVERIFY(env.ended());
        QCOMPARE(env.withoutProgress(), (QList<int>{1, code}));
        QVERIFY(!QFileInfo::exists(env.dir.filePath("update")));
        QVERIFY(!QFileInfo::exists(env.dir.filePath("up.zip")));
    }

    // A package signed as an old (or the running) release fails the run like any refused package, and
    // its address is not fetched again.
    void oldReleaseFails_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("code");
        // The version is compared with the running release, 1.0, and must be greater: 1.0 itself
        // is refused and 1.1 is accepted.
        QTest::newRow("0.1") << "0.1" << 4;
        QTest::newRow("1.0, the running one") << "1.0" << 4;
        QTest::newRow("1.1") << "1.1" << 5;
    }
    void oldReleaseFails() {
        QFETCH(QString, version);
        QFETCH(int, code);
        Env env;
        // The version goes into the signature alone. Size, address and key are the same in all
        // rows, so the signed version decides the outcome.
        env.serve("/update.zip", testpkg::bytes(150000), true, version);
        env.runs.WMUpInfo({env.url("update.zip"), QString()});
        QVERIFY(env.ended());
        QCOMPARE(env.withoutProgress(), (QList<int>{1, code}));
        // The package file may stay only after an accepted run. A refused one has to be removed,
        // or the updater would find it in its place.
        QCOMPARE(QFileInfo::exists(env.dir.filePath("update.zip")), code == 5);
        if (code == 4) {
            const int requests = env.server.requestCount();
            env.runs.WMUpInfo({env.url("update.zip"), QString()});
            QTest::qWait(50);
            QCOMPARE(env.server.requestCount(), requests);
        }
    }

    // The updater package must be newer than the updater in place (a program without a version resource
    // counts as 1.0).
    void updaterPackageNewerThanTheUpdater_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("code");
        QTest::newRow("as old as the updater") << "1.0" << 4;
        QTest::newRow("newer") << "1.1" << 5;
    }
    void updaterPackageNewerThanTheUpdater() {
        QFETCH(QString, version);
        QFETCH(int, code);
        Env env;
        // Puts an updater in place before the run. A plain text file has no version resource, so
        // 1.0 is the version to beat.
        testfiles::writeBytes(env.dir.filePath(qv::update::updaterFileName()), "old updater");
        // The client package keeps the default 2.0 and passes in both rows, which leaves the
        // updater's version as the one difference.
        env.serve("/update.zip", testpkg::bytes(150000));
        env.serve("/up.zip", updaterZip(), true, version);
        env.runs.WMUpInfo({env.url("update.zip"), env.url("up.zip")});
        QVERIFY(env.ended());
        QCOMPARE(env.withoutProgress(), (QList<int>{1, code}));
        // A refused package must leave the old updater's bytes as they were, so the version has to
        // be settled before anything is written over it.
        QCOMPARE(testfiles::readBytes(env.dir.filePath(qv::update::updaterFileName())),
                 QByteArray(code == 5 ? "new updater" : "old updater"));
    }

    // Without an update key nothing could pass: nothing is fetched, and the user hears it once.
    void noKeyFetchesNothing_data() {
        QTest::addColumn<QString>("key");
        QTest::newRow("none") << QString();
        QTest::newRow("not a key") << "RWnotakey";
    }
    void noKeyFetchesNothing() {
        QFETCH(QString, key);
        ScriptedServer server;
        QVERIFY(server.listen());
        QTemporaryDir dir;
        // Env is not used here because it always passes a valid key.
        UpdateRuns runs(dir.path(), key);
        QList<int> codes;
        connect(&runs, &UpdateRuns::upState, &runs, [&](int c, qint64) { codes << c; });
        // Three different addresses, so the memory of failed addresses cannot explain why a single
        // notice arrives.
        for (const char *path : {"update.zip", "v2/update.zip", "v3/update.zip"})
            runs.WMUpInfo({server.url(QString::fromLatin1(path)), QString()});
        QTest::qWait(100);
        // Notice 4 comes without a 1 before it: no run was started.
        QCOMPARE(codes, QList<int>{4});
        QCOMPARE(server.requestCount(), 0);
        QVERIFY(!runs.running());
        QVERIFY(QDir(dir.path()).isEmpty());
    }

    void oneRunAtATime() {
        Env env;
        env.server.route("/update.zip", ScriptedResponse::hang());
        env.runs.WMUpInfo({env.url("update.zip"), QString()});
        // Waits until the request has reached the server, so the next two offers surely meet a run
        // in progress.
        QVERIFY(env.server.waitForRequests(1));
        QVERIFY(env.runs.running());
        // The next check's offer, the same or another package, starts nothing while the run goes on.
        env.runs.WMUpInfo({env.url("update.zip"), QString()});
        env.runs.WMUpInfo({env.url("other.zip"), QString()});
        QTest::qWait(200);
        // The hanging reply brings no bytes, so not even a progress notice joins the 1. The full
        // list is compared for that reason.
        QCOMPARE(env.codes, QList<int>{1});
        QCOMPARE(env.server.requestCount(), 1);
    }

    void noSizeNoProgress() {
        Env env;
        const QByteArray pkg = testpkg::bytes(200000);
        // Sends the body in chunks without a total length. Progress needs a total to measure
        // against, so the run must do without notice 2.
        testpkg::ChunkedServer chunked(pkg, testpkg::signature(pkg));
        QVERIFY(chunked.listen(QHostAddress::LocalHost));
        env.runs.WMUpInfo({chunked.url("update.zip"), QString()});
        QVERIFY(env.ended());
        // Compares codes itself, since withoutProgress() would hide the very notice that must not
        // appear.
        QCOMPARE(env.codes, (QList<int>{1, 5}));
    }
};

QTEST_GUILESS_MAIN(TestAutoUpdate)
#include "tst_AutoUpdate.moc"
