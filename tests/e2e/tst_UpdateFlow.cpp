// The update against quorvane-sim: the version reply offers a package, the client downloads it with its
// progress window, checks its signature and hands over to the updater (recorded by the platform), or refuses
// it with the failure message and does not try it again.
#include "RecordingPlatform.h"
#include "RecordingPrompts.h"
#include "SimHarness.h"
#include "TestFiles.h"
#include "TestSigningKey.h"
#include "core/platform/AppSettings.h"
#include "core/update/AutoUpdate.h"
#include "core/update/UpdateCheck.h"
#include "ui/shell/MainWindow.h"
#include "ui/update/UpdateProgressWindow.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <memory>

namespace {
const QString kFailed = QStringLiteral("发现新版本，自动升级失败！请前往官网下载最新版本");
}

class TestUpdateFlow : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() {
        QVERIFY2(sim.open(), qPrintable(sim.errorString()));
        // The settings are copied, changed and put back, and the test key then stays in force for
        // all tests here. makePackage() sends the secret key to the simulator, so client and
        // packages use the test keys.
        qv::AppSettings s = qv::AppSettings::instance();
        s.updateKey = testkey::testOnlyPublicKey();
        qv::AppSettings::setInstance(s);
    }
    void init() {
        QVERIFY(sim.reset());
        dir = std::make_unique<QTemporaryDir>();
        platform = std::make_unique<RecordingPlatform>();
        // The client's path lies in a new directory for each test, and the downloads are expected
        // beside it, so files left by one test cannot satisfy another.
        platform->exePath = dir->filePath(QStringLiteral("Quorvane"));
        platform->desktop = dir->filePath(QStringLiteral("Desktop"));
        prompts = std::make_unique<RecordingPrompts>();
        quits = 0;
    }
    void cleanup() {
        // The window goes first, while the platform, prompts and directory it was started with
        // still exist.
        main.reset();
        prompts.reset();
        platform.reset();
        dir.reset();
    }

    void downloadsChecksAndHandsOver() {
        makePackage({{"name", "update.zip"}, {"size", 300000}});
        makePackage({{"name", "up.zip"},
                     {"size", 0},
                     {"files", QJsonObject{{"update", "#!/bin/sh\n# new updater\n"}}}});
        // The reply holds two name=address parts separated by a backtick; the other tests leave
        // the address after "update=" empty to offer no updater.
        offer("client=" + sim.rootUrl() + "packages/update.zip`update=" + sim.rootUrl() + "packages/up.zip");
        startClient();
        QSignalSpy progress(main.get(), &TfmMain::updateProgress);
        // The quit handler only counts. A count of 1 marks the end of the hand-over, so the checks
        // below need no waiting of their own.
        QTRY_COMPARE_WITH_TIMEOUT(quits, 1, 20000);

        // The query named no updater: there was none beside the client.
        QVERIFY(paths().contains(QStringLiteral("/version.aspx?sign=client,1.0|update,")));
        // The progress window showed the download.
        QVERIFY(main->updateWindow());
        QCOMPARE(main->updateWindow()->windowTitle(), QStringLiteral("程序正在升级..."));
        QCOMPARE(main->updateWindow()->pro1->value(), 100);
        bool sawProgress = false;
        // At least one report must carry 2 as its first argument; the unsized download must never
        // produce that value.
        for (const auto &call : progress)
            sawProgress = sawProgress || call.at(0).toInt() == 2;
        QVERIFY(sawProgress);
        // The package and its signature wait for the updater; the new updater is unpacked.
        QCOMPARE(QFileInfo(dir->filePath("update.zip")).size(), qint64(300000));
        QVERIFY(QFileInfo::exists(dir->filePath("update.zip.minisig")));
        QVERIFY(testfiles::readBytes(dir->filePath("update")).contains("new updater"));
        QVERIFY(!QFileInfo::exists(dir->filePath("up.zip")));
        // The hand-over: the note, the updater started, this installation's instances ended.
        QCOMPARE(testfiles::readBytes(dir->filePath("uplog.txt")), QByteArray("Quorvane\r\n"));
        // The recording platform notes the start without running anything, so the package and
        // uplog.txt are still in place for the real updater below.
        QCOMPARE(platform->started, QStringList{dir->filePath(qv::update::updaterFileName())});
        QCOMPARE(platform->killed, QStringList{platform->exePath});
        QVERIFY(prompts->entries.isEmpty());

        // The real updater, put in place of the demo one, installs the package and starts the new client.
        const QString updater =
            QDir(qEnvironmentVariable("QV_TEST_BIN_DIR")).filePath(qv::update::updaterFileName());
        // The client's side has been checked by now; only the installation is skipped when the
        // program is missing.
        if (!QFileInfo(updater).isExecutable()) QSKIP("the updater program is not built");
        const QString installed = dir->filePath(qv::update::updaterFileName());
        // QFile::copy() does not overwrite an existing file, so the demo updater has to be removed
        // first.
        QVERIFY(QFile::remove(installed));
        QVERIFY(QFile::copy(updater, installed));
        // The updater is a separate process and cannot see the settings changed in memory, so it
        // gets the test key through this file.
        testfiles::writeBytes(dir->filePath("quorvane.ini"),
                              "[program]\r\nupdateKey=" + testkey::testOnlyPublicKey().toLatin1() + "\r\n");
        QProcess run;
        run.start(installed, {});
        QVERIFY(run.waitForFinished(30000));
        QCOMPARE(run.exitCode(), 0);
        QVERIFY(testfiles::readBytes(dir->filePath("Quorvane")).contains("demo client 2.0"));
        QVERIFY(testfiles::readBytes(dir->filePath("update.log")).contains("new client started"));
        // The package and the note must both be gone after the installation.
        QVERIFY(!QFileInfo::exists(dir->filePath("update.zip")));
        QVERIFY(!QFileInfo::exists(dir->filePath("uplog.txt")));
    }

    void unsizedPackageStillCompletes() {
        makePackage({{"name", "update.zip"}, {"variant", "chunked"}, {"size", 200000}});
        offer("client=" + sim.rootUrl() + "packages/update.zip`update=");
        startClient();
        QSignalSpy progress(main.get(), &TfmMain::updateProgress);
        QTRY_COMPARE_WITH_TIMEOUT(quits, 1, 20000);
        // Without a known size the value 2 must not be reported, yet the download still has to
        // complete with all 200000 bytes.
        for (const auto &call : progress)
            QVERIFY(call.at(0).toInt() != 2);
        QCOMPARE(QFileInfo(dir->filePath("update.zip")).size(), qint64(200000));
    }

    // Refused: not signed or not as signed, too short, or validly signed as something it may not be used
    // for (an old release rolling the client back, the running release again, the updater's package).
    void refusedPackages_data() {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("name");
        QTest::newRow("bad signature") << "badsig"
                                       << "2.0"
                                       << "update.zip";
        QTest::newRow("unsigned") << "unsigned"
                                  << "2.0"
                                  << "update.zip";
        QTest::newRow("short") << "short"
                               << "2.0"
                               << "update.zip";
        QTest::newRow("an old release") << "signed"
                                        << "0.1"
                                        << "update.zip";
        QTest::newRow("the running release") << "signed"
                                             << "1.0"
                                             << "update.zip";
        QTest::newRow("signed as the updater package") << "signed"
                                                       << "2.0"
                                                       << "up.zip";
    }
    void refusedPackages() {
        QFETCH(QString, variant);
        QFETCH(QString, version);
        QFETCH(QString, name);
        makePackage({{"name", name}, {"variant", variant}, {"version", version}});
        offer("client=" + sim.rootUrl() + "packages/" + name + "`update=");
        startClient(200);
        QTRY_COMPARE_WITH_TIMEOUT(prompts->texts().count(kFailed), 1, 20000);
        QCOMPARE(prompts->entries.last().kind, QStringLiteral("top1"));
        QVERIFY(main->updateWindow());
        QVERIFY(!main->updateWindow()->isVisible());
        QCOMPARE(platform->opened, QStringList{sim.rootUrl() + "htm.aspx?id=34"});
        QVERIFY(platform->started.isEmpty());
        QCOMPARE(quits, 0);
        if (variant != "short") QVERIFY(!QFileInfo::exists(dir->filePath("update.zip")));
        QVERIFY(!QFileInfo::exists(dir->filePath("uplog.txt")));

        // The next checks offer the same package: it is not tried again.
        const int packageGets = requestsFor("/packages/" + name);
        const int checks = requestsFor("/version.aspx");
        QTRY_VERIFY_WITH_TIMEOUT(requestsFor("/version.aspx") >= checks + 3, 20000);
        QCOMPARE(requestsFor("/packages/" + name), packageGets);
        QCOMPARE(prompts->texts().count(kFailed), 1);
    }

    // Without an update key nothing could be installed: nothing is downloaded, whatever the service offers,
    // and the user hears it once.
    void noUpdateKeyDownloadsNothing() {
        const qv::AppSettings before = qv::AppSettings::instance();
        qv::AppSettings s = before;
        s.updateKey.clear();
        qv::AppSettings::setInstance(s);
        makePackage({{"name", "update.zip"}});
        offer("client=" + sim.rootUrl() + "packages/update.zip`update=");
        startClient(200);
        QTRY_COMPARE_WITH_TIMEOUT(prompts->texts().count(kFailed), 1, 20000);
        const int checks = requestsFor("/version.aspx");
        offer("client=" + sim.rootUrl() + "packages/update.zip?again=1`update=");
        QTRY_VERIFY_WITH_TIMEOUT(requestsFor("/version.aspx") >= checks + 3, 20000);
        qv::AppSettings::setInstance(before);
        QCOMPARE(requestsFor("/packages/update.zip"), 0);
        QCOMPARE(prompts->texts().count(kFailed), 1);
        QCOMPARE(platform->opened, QStringList{sim.rootUrl() + "htm.aspx?id=34"});
        QVERIFY(platform->started.isEmpty());
        QCOMPARE(quits, 0);
        QVERIFY(QDir(dir->path()).entryList({"update.zip*"}, QDir::Files).isEmpty());
    }

  private:
    void makePackage(QJsonObject body) {
        body.insert("secret_key", testkey::testOnlySecretKey());
        bool ok = false;
        const QByteArray r =
            sim.control("POST", "_sim/package", QJsonDocument(body).toJson(QJsonDocument::Compact), &ok);
        QVERIFY2(ok, r.constData());
    }
    void offer(const QString &reply) {
        bool ok = false;
        sim.control("POST", "_sim/version", QJsonDocument(QJsonObject{{"reply", reply}}).toJson(), &ok);
        QVERIFY(ok);
    }
    void startClient(int intervalMs = 60000) {
        TfmMain::Options o;
        o.hosts = sim.host();
        o.updateIntervalMs = intervalMs;
        o.journalPath = dir->filePath(QStringLiteral("rentals.json"));
        main = std::make_unique<TfmMain>(o);
        main->setQuitHandler([this] { ++quits; });
        main->setTrayAvailableOverride(1);
    }
    // The targets the simulator received, percent-decoded.
    QStringList paths() {
        const QJsonArray log = QJsonDocument::fromJson(sim.control("GET", "_sim/log")).array();
        QStringList out;
        for (const auto &e : log)
            out << QUrl::fromPercentEncoding(e.toObject().value("path").toString().toUtf8());
        return out;
    }
    // Requests for the path, with any query.
    int requestsFor(const QString &path) {
        int n = 0;
        for (const QString &p : paths())
            if (p == path || p.startsWith(path + QLatin1Char('?'))) ++n;
        return n;
    }

    // Members are destroyed in reverse order, so the simulator outlives the client window even
    // when cleanup() has not run.
    SimHarness sim;
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<RecordingPlatform> platform;
    std::unique_ptr<RecordingPrompts> prompts;
    std::unique_ptr<TfmMain> main;
    int quits = 0;
};

QTEST_MAIN(TestUpdateFlow)
#include "tst_UpdateFlow.moc"
