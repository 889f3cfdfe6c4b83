// quorvane-sign as a release is made with it: the key pair's secret half is its owner's alone from the
// start, and a release signature names the file and the version the client checks.
#include "TestFiles.h"
#include "core/platform/Minisign.h"
#include "core/update/PackageSignature.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

// Runs the built tool as a child process and judges it by its exit code, its output and the files
// it writes, reading those back with the same functions the client's check uses.
class TestSignTool : public QObject {
    Q_OBJECT

    QString m_tool;

    // Returns the tool's exit code, or -1 if it did not start or did not end within 30 seconds;
    // out is then left as it was. Only standard output is collected, not error output.
    int run(const QStringList &args, QByteArray *out = nullptr) {
        QProcess p;
        p.start(m_tool, args);
        if (!p.waitForFinished(30000)) return -1;
        if (out) *out = p.readAllStandardOutput();
        return p.exitCode();
    }

  private slots:
    void initTestCase() {
        m_tool = QDir(qEnvironmentVariable("QV_TEST_BIN_DIR")).filePath(QStringLiteral("quorvane-sign"));
        // A skip in initTestCase skips the whole class, so a build without the tool does not count
        // as a failure.
        if (!QFileInfo(m_tool).isExecutable()) QSKIP("quorvane-sign is not built");
    }

    void keygenMakesTheSecretKeyOwnerOnly() {
        QTemporaryDir dir;
        // The child inherits this mask. Under 022 a file created with mode 0666 comes out as 0644,
        // as release.pub does, so 0600 on the secret key has to be the tool's own doing.
        const mode_t old = umask(022);
        QByteArray out;
        const int rc = run({"keygen", dir.filePath("release.key"), dir.filePath("release.pub")}, &out);
        // Put back before the first check, because a failing QCOMPARE returns at once and would
        // leave the mask changed.
        umask(old);
        QCOMPARE(rc, 0);
        QCOMPARE(testfiles::fileMode(dir.filePath("release.key")), 0600);
        QCOMPARE(testfiles::fileMode(dir.filePath("release.pub")), 0644);
        QVERIFY(qv::minisign::parseSecretKey(
            QString::fromUtf8(testfiles::readBytes(dir.filePath("release.key")))));
        // keygen also prints the public key on standard output; signsARelease takes it from there.
        QVERIFY(qv::minisign::parsePublicKey(QString::fromLatin1(out.trimmed())));
        // An existing key is never replaced.
        const QByteArray key = testfiles::readBytes(dir.filePath("release.key"));
        // other.pub does not exist yet, so the existing secret key is the reason for the failure.
        QVERIFY(run({"keygen", dir.filePath("release.key"), dir.filePath("other.pub")}) != 0);
        QCOMPARE(testfiles::readBytes(dir.filePath("release.key")), key);
    }

    void signsARelease_data() {
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QString>("saveAs");
        QTest::addColumn<QString>("file");
        QTest::newRow("update.zip") << QStringList{"--version", "1.1"} << "update.zip"
                                    << "update.zip";
        // Without --file the signature names the package's own file name; with it, the given name
        // replaces client-1.1.zip.
        QTest::newRow("signed for another name")
            << QStringList{"--version", "1.1", "--file", "update.zip"} << "client-1.1.zip"
            << "update.zip";
    }
    void signsARelease() {
        QFETCH(QStringList, extra);
        QFETCH(QString, saveAs);
        QFETCH(QString, file);
        QTemporaryDir dir;
        QByteArray pub;
        QCOMPARE(run({"keygen", dir.filePath("k"), dir.filePath("k.pub")}, &pub), 0);
        const QString pkg = dir.filePath(saveAs);
        testfiles::writeBytes(pkg, "package bytes");
        QCOMPARE(run(QStringList{"sign", dir.filePath("k"), pkg} + extra), 0);
        const QString sig = QString::fromUtf8(testfiles::readBytes(pkg + ".minisig"));
        const auto signedFor =
            qv::update::readSignedFor(qv::minisign::trustedComment(sig).value_or(QString()));
        QVERIFY(signedFor);
        QCOMPARE(signedFor->file, file);
        QCOMPARE(signedFor->version, QStringLiteral("1.1"));
        QFile f(pkg);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString key = QString::fromLatin1(pub.trimmed());
        // checkPackage returns an error text, and an empty one means accepted: the signed 1.1 is
        // newer than 1.0. Against 1.1 itself, in the last check, the text must not be empty.
        QCOMPARE(qv::update::checkPackage(key, sig, f, file, "1.0"), QString());
        QByteArray verified;
        // verify is given only the public key file and the package; the signature has to be found
        // beside the package.
        QCOMPARE(run({"verify", dir.filePath("k.pub"), pkg}, &verified), 0);
        QVERIFY2(verified.contains("signed as " + file.toUtf8() + " of release 1.1"), verified.constData());
        QVERIFY(!qv::update::checkPackage(key, sig, f, file, "1.1").isEmpty());
    }

    void refusesASignatureThatNamesNoRelease_data() {
        QTest::addColumn<QStringList>("extra");
        QTest::newRow("no version") << QStringList{};
        QTest::newRow("not a version") << QStringList{"--version", "v2"};
        // Naming the file is not enough, since the client could not tell whether such a release is
        // newer.
        QTest::newRow("file without version") << QStringList{"--file", "update.zip"};
    }
    void refusesASignatureThatNamesNoRelease() {
        QFETCH(QStringList, extra);
        QTemporaryDir dir;
        QCOMPARE(run({"keygen", dir.filePath("k"), dir.filePath("k.pub")}), 0);
        testfiles::writeBytes(dir.filePath("update.zip"), "package bytes");
        QVERIFY(run(QStringList{"sign", dir.filePath("k"), dir.filePath("update.zip")} + extra) != 0);
        // Besides the failing exit code, no signature file may be left that could be published by
        // mistake.
        QVERIFY(!QFileInfo::exists(dir.filePath("update.zip.minisig")));
    }
};

QTEST_GUILESS_MAIN(TestSignTool)
#include "tst_SignTool.moc"
