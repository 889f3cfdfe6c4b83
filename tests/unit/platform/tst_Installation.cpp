// Where the user's files live: a portable folder keeps them beside the program, an installed program in the
// user's folders (program settings from the system's file first, then the user's own).
#include "TestFiles.h"
#include "core/codes/ExtractionSettings.h"
#include "core/platform/AppSettings.h"
#include "core/platform/Installation.h"
#include "core/service/ServiceClient.h"
#include "core/shell/ClientConfig.h"
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using qv::install::Mode;

// The settled installation and the AppSettings instance outlive a single test, so a test that
// changes either relies on cleanup to restore it.
class TestInstallation : public QObject {
    Q_OBJECT
  private:
    // Replaced before each data row; the old folder is deleted with its files, so a client.cfg or
    // marker from one row cannot turn the next one portable.
    std::unique_ptr<QTemporaryDir> m_root;
    QString path(const QString &name) const { return m_root->filePath(name); }

  private slots:
    void init() {
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
    }
    void cleanup() {
        // The reset sits here and not at the end of firstRunByMode because a failed check returns
        // from the test at once, while cleanup still runs.
        qv::install::setSettled(nullptr);
        qv::AppSettings::setInstance(qv::AppSettings::builtIn());
    }

    // Any one of the three files makes a writable folder portable. The read-only rows repeat the
    // same files and expect an installed program, since settings could not be saved there.
    void mode_data() {
        QTest::addColumn<bool>("clientCfg");
        QTest::addColumn<bool>("marker");
        QTest::addColumn<bool>("ini");
        QTest::addColumn<bool>("writable");
        QTest::addColumn<bool>("portable");
        QTest::newRow("folder with client.cfg") << true << false << false << true << true;
        QTest::newRow("folder with the marker") << false << true << false << true << true;
        QTest::newRow("folder with a quorvane.ini") << false << false << true << true << true;
        QTest::newRow("folder with none (a fresh installation)") << false << false << false << true << false;
        QTest::newRow("read-only folder with client.cfg (/usr/bin)")
            << true << false << false << false << false;
        QTest::newRow("read-only folder with the marker") << false << true << false << false << false;
        QTest::newRow("read-only folder with a quorvane.ini") << false << false << true << false << false;
    }
    // Writability is passed in as a flag, so the read-only rows need no change of real
    // permissions.
    void mode() {
        QFETCH(bool, clientCfg);
        QFETCH(bool, marker);
        QFETCH(bool, ini);
        QFETCH(bool, writable);
        QFETCH(bool, portable);
        QDir().mkpath(path("app"));
        if (clientCfg) testfiles::writeBytes(path("app/client.cfg"), "[config]\r\n");
        // An empty marker is enough: its presence counts, not its content.
        if (marker) testfiles::writeBytes(path("app/quorvane.portable"), "");
        if (ini) testfiles::writeBytes(path("app/quorvane.ini"), "[program]\nhosts=127.0.0.1:1\n");
        // The third argument is the parent of the user's folder and gets "quorvane" appended; the
        // fourth is the system's folder itself and is used as given.
        const auto l = qv::install::detect(path("app"), writable, path("home/.config"), path("etc/quorvane"));
        if (portable) {
            QCOMPARE(l.mode, Mode::Portable);
            QCOMPARE(l.configDir, path("app"));
            QCOMPARE(l.programSettings, QStringList{path("app/quorvane.ini")});
        } else {
            QCOMPARE(l.mode, Mode::Installed);
            QCOMPARE(l.configDir, path("home/.config/quorvane"));
            // Order is the rule here: AppSettings::load lets later files win, so the system's file
            // must come before the user's. The extra parentheses keep the macro from splitting the
            // braces at their comma.
            QCOMPARE(l.programSettings, (QStringList{path("etc/quorvane/quorvane.ini"),
                                                     path("home/.config/quorvane/quorvane.ini")}));
        }
    }

    // The folder's own writability decides where nothing else is said.
    void writableFolderIsAsked() {
        QDir().mkpath(path("app"));
        testfiles::writeBytes(path("app/quorvane.portable"), "");
        // This overload has no writability flag and looks at the folder itself. The folder in the
        // next check does not exist, so it has neither a marker nor write access.
        QCOMPARE(qv::install::detect(path("app"), path("home")).mode, Mode::Portable);
        QCOMPARE(qv::install::detect(path("nowhere"), path("home")).mode, Mode::Installed);
    }

    // The user's file overrides the system's key by key; both override the built-in values.
    void programSettingsInLayers() {
        QDir().mkpath(path("etc"));
        QDir().mkpath(path("user"));
        testfiles::writeBytes(path("etc/quorvane.ini"),
                              "[program]\nhosts=system.example\ncipherKey=sys12345\n");
        testfiles::writeBytes(path("user/quorvane.ini"), "[program]\nhosts=127.0.0.1:8080\n");
        // Key by key: hosts stands in both files and the later one wins, cipherKey only in the
        // first and survives, updateKey in neither and stays built in. The missing last file is
        // passed over.
        const auto s = qv::AppSettings::load(
            QStringList{path("etc/quorvane.ini"), path("user/quorvane.ini"), path("missing.ini")});
        QCOMPARE(s.defaultHosts, QStringLiteral("127.0.0.1:8080"));
        QCOMPARE(s.cipherKey, QStringLiteral("sys12345"));
        QCOMPARE(s.updateKey, qv::AppSettings::builtIn().updateKey);
    }

    // Settled as installed: client.cfg goes to the user's folder and the first run makes no desktop link;
    // settled as portable, the link is made as always.
    void firstRunByMode_data() {
        QTest::addColumn<bool>("portable");
        QTest::newRow("installed") << false;
        QTest::newRow("portable") << true;
    }
    void firstRunByMode() {
        QFETCH(bool, portable);
        QDir().mkpath(path("app"));
        QDir().mkpath(path("home/quorvane"));
        if (portable) testfiles::writeBytes(path("app/quorvane.portable"), "");
        // Both rows pass a writable folder, so the marker alone decides the mode.
        const auto l = qv::install::detect(path("app"), true, path("home"), path("etc"));
        qv::install::setSettled(&l);
        QCOMPARE(qv::config::defaultDir(), portable ? path("app") : path("home/quorvane"));
        QCOMPARE(qv::config::makesDesktopLink(), portable);

        tUserInfo user;
        TSysInfo sys;
        int links = 0;
        // The callback takes the place of making the desktop link, so links counts the requests
        // for one. No client.cfg exists yet, which makes this a first run.
        const auto r = qv::config::LoadPara(user, sys, [&] { ++links; });
        QVERIFY(r.firstRun);
        QCOMPARE(links, portable ? 1 : 0);
        user.UserName = QStringLiteral("demo001");
        // An empty string means saved. Neither LoadPara nor SavePara is given a folder here, so
        // both follow the settled installation.
        QCOMPARE(qv::config::SavePara(user, sys), QString());
        QVERIFY(testfiles::readBytes(qv::config::filePath(l.configDir)).contains("user=demo001"));
        // In the installed row this shows that no client.cfg was left beside the program.
        QCOMPARE(QFileInfo::exists(path("app/client.cfg")), portable);
    }

    // Nothing settled (tests, tools): the executable's folder, as always.
    void unsettledKeepsTheExecutablesFolder() {
        // Holds whatever test ran before, because cleanup clears the settled pointer.
        QVERIFY(!qv::install::settled());
        QVERIFY(qv::config::makesDesktopLink());
    }

    void applicationId() {
        const QString id = qv::install::applicationId();
        // Two dots make three parts, the reverse-domain form usual for application ids.
        QCOMPARE(id.count(QLatin1Char('.')), 2);
        QVERIFY(id.endsWith(QLatin1String(".Quorvane")));
        QCOMPARE(qv::install::version(), QStringLiteral("1.0"));
    }
};

QTEST_GUILESS_MAIN(TestInstallation)
#include "tst_Installation.moc"
