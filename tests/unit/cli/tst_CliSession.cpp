// The session file of quorvane-cli: what it keeps, that only its owner can read it, and damaged files.
#include "TestFiles.h"
#include "cli/CliSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using qv::cli::CliSession;

namespace {
// Builds an equal session on each call, so a test can save one and compare with another. Two
// numbers with different projects show that the pairs stay together.
CliSession sample() {
    CliSession s;
    s.user = "demo001";
    s.rootUrl = "http://127.0.0.1:8080/";
    s.cookie = "QVSESSION=abc";
    s.numbers = {{"13900000001", "1001"}, {"13900000002", "1007"}};
    return s;
}
} // namespace

class TestCliSession : public QObject {
    Q_OBJECT
  private slots:
    void roundTrip();
    void ownerOnly_data();
    void ownerOnly();
    void missingAndDamaged_data();
    void missingAndDamaged();
    void removeIsIdempotent();
    void refusesALinkInItsPlace_data();
    void refusesALinkInItsPlace();
    void refusesAFolderOthersCanWrite_data();
    void refusesAFolderOthersCanWrite();
};

// The fields are compared one by one, so a field added to the session is not covered until it gets
// a line here.
void TestCliSession::roundTrip() {
    QTemporaryDir dir;
    const QString path = dir.filePath("s.json");
    QString error;
    QVERIFY(sample().save(path, &error));
    CliSession back;
    QVERIFY2(back.load(path, &error), qPrintable(error));
    QCOMPARE(back.user, sample().user);
    QCOMPARE(back.rootUrl, sample().rootUrl);
    QCOMPARE(back.cookie, sample().cookie);
    QCOMPARE(back.numbers, sample().numbers);
}

void TestCliSession::ownerOnly_data() {
    QTest::addColumn<bool>("existing"); // a file with wider rights is there already
    QTest::addColumn<bool>("newFolder");
    QTest::newRow("new file") << false << false;
    QTest::newRow("replaces a readable file") << true << false;
    QTest::newRow("in a new folder") << false << true;
}

void TestCliSession::ownerOnly() {
    QFETCH(bool, existing);
    QFETCH(bool, newFolder);
    QTemporaryDir dir;
    // The temporary folder exists already, but its subfolder does not, so in that row save() has
    // to create it.
    const QString folder = newFolder ? dir.filePath("quorvane") : dir.path();
    const QString path = folder + "/cli-session.json";
    if (existing) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("{}");
        f.close();
        // The mode is set explicitly, since the rights of a newly created file depend on the umask
        // of whoever runs the test.
        QVERIFY(chmod(QFile::encodeName(path).constData(), 0644) == 0);
    }
    // With this umask a plainly created file could end up as 0644, so the 0600 below has to come
    // from save() and not from the environment.
    const mode_t old = umask(022);
    QString error;
    const bool ok = sample().save(path, &error);
    // The umask belongs to the whole process. It is restored before the result is checked, because
    // a failing QVERIFY2 returns at once and would leave it changed for later tests.
    umask(old);
    QVERIFY2(ok, qPrintable(error));
    QCOMPARE(testfiles::fileMode(path), 0600);
    if (newFolder) QCOMPARE(testfiles::fileMode(folder), 0700);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    QVERIFY(text.contains("QVSESSION=abc"));
    QVERIFY(!text.toLower().contains("pwd"));
    QVERIFY(!text.toLower().contains("password"));
}

void TestCliSession::missingAndDamaged_data() {
    QTest::addColumn<QByteArray>("content"); // null: no file
    QTest::addColumn<bool>("missing");
    QTest::addColumn<QString>("error");
    QTest::newRow("no file") << QByteArray() << true << "not logged in: run 'quorvane-cli login USER' first";
    QTest::newRow("not JSON") << QByteArray("garbage") << false << "is damaged";
    QTest::newRow("no host") << QByteArray("{\"user\":\"u\",\"cookie\":\"c\"}") << false << "is damaged";
}

void TestCliSession::missingAndDamaged() {
    QFETCH(QByteArray, content);
    QFETCH(bool, missing);
    QFETCH(QString, error);
    QTemporaryDir dir;
    const QString path = dir.filePath("s.json");
    // A null array means no file, while an empty but non-null one would still create it. The inner
    // scope closes the file, so its content is written out before load() reads it.
    if (!content.isNull()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    CliSession s;
    QString got;
    bool wasMissing = false;
    QVERIFY(!s.load(path, &got, &wasMissing));
    QCOMPARE(wasMissing, missing);
    // Only a part of the message is compared, which leaves room for other text around "is
    // damaged".
    QVERIFY2(got.contains(error), qPrintable(got));
}

void TestCliSession::removeIsIdempotent() {
    QTemporaryDir dir;
    const QString path = dir.filePath("s.json");
    QString error;
    QVERIFY(sample().save(path, &error));
    QVERIFY(CliSession::remove(path));
    QVERIFY(!QFile::exists(path));
    // Removing a file that is already gone counts as success.
    QVERIFY(CliSession::remove(path));
}

void TestCliSession::refusesALinkInItsPlace_data() {
    QTest::addColumn<bool>("dangling");
    QTest::newRow("link to a file") << false;
    QTest::newRow("link to nothing yet") << true;
}

// A link at the session's path would have the session written over whatever it points at.
void TestCliSession::refusesALinkInItsPlace() {
    QFETCH(bool, dangling);
    QTemporaryDir dir;
    const QString target = dir.filePath("victim.txt");
    if (!dangling) {
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("precious");
    }
    const QString path = dir.filePath("cli-session.json");
    QVERIFY(QFile::link(target, path));
    QString error;
    QVERIFY(!sample().save(path, &error));
    QVERIFY2(error.contains("symbolic link"), qPrintable(error));
    QCOMPARE(QFile::exists(target), !dangling);
    if (!dangling) {
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("precious"));
    }
    CliSession s;
    QVERIFY(!s.load(path, &error));
    QVERIFY2(error.contains("symbolic link"), qPrintable(error));
    QVERIFY(QFileInfo(path).isSymLink());
}

void TestCliSession::refusesAFolderOthersCanWrite_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("refused");
    QTest::newRow("0700") << 0700 << false;
    QTest::newRow("0755") << 0755 << false;
    QTest::newRow("group may write") << 0770 << true;
    QTest::newRow("anyone may write") << 0777 << true;
    QTest::newRow("anyone may write, sticky") << 01777 << true;
}

void TestCliSession::refusesAFolderOthersCanWrite() {
    QFETCH(int, mode);
    QFETCH(bool, refused);
    QTemporaryDir dir;
    const QString folder = dir.filePath("quorvane");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(chmod(QFile::encodeName(folder).constData(), mode_t(mode)) == 0);
    const QString path = folder + "/cli-session.json";
    QString error;
    QCOMPARE(sample().save(path, &error), !refused);
    QCOMPARE(QFile::exists(path), !refused);
    if (refused) {
        QVERIFY2(error.contains("written by other users"), qPrintable(error));
        // One left there before the folder was opened is not read either.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("{\"host\":\"http://127.0.0.1:1/\"}");
        f.close();
        CliSession s;
        QVERIFY(!s.load(path, &error));
        QVERIFY2(error.contains("written by other users"), qPrintable(error));
    }
}

QTEST_GUILESS_MAIN(TestCliSession)
#include "tst_CliSession.moc"
