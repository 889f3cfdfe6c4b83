// The one test that really ends processes: it starts its own children under names no other program
// carries and checks, by process id, that exactly the intended one ended.
#include "core/platform/Platform.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A 64-bit number in base 36 has at most 13 characters, so with a seven-letter prefix names reach
// 20. That is more than the 15 Linux keeps in a process's short name, so a match has to look
// further than that.
QString uniqueName(const QString &prefix) {
    return prefix + QString::number(QRandomGenerator::global()->generate64(), 36);
}

// An ended child keeps its /proc entry until its parent collects it, so true alone does not mean
// still running; the keeper's QProcess state is checked as well.
bool procAlive(qint64 pid) {
    return QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid));
}

// The executable the kernel runs for pid: after exec, our copy.
QString procExe(qint64 pid) {
    // Between fork and exec the link still points to this test program, so callers poll until it
    // shows the copy.
    return QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
}

} // namespace

class TestSystemPlatform : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() {
#ifndef Q_OS_LINUX
        // Skipping in initTestCase skips every test of the class.
        QSKIP("the process walk is tested on Linux");
#endif
        m_sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
        if (m_sleep.isEmpty()) QSKIP("no sleep program to copy");
    }

    void endsOnlyItsOwnChild_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("file name") << "name";
        QTest::newRow("whole path") << "path";
    }
    void endsOnlyItsOwnChild() {
        QFETCH(QString, how);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString victimName = uniqueName(QStringLiteral("qvkill-"));
        const QString keeperName = uniqueName(QStringLiteral("qvkeep-"));
        const QString victimPath = dir.filePath(victimName);
        // QFile::copy carries the permissions over, so the copy can be run.
        QVERIFY(QFile::copy(m_sleep, victimPath));
        QVERIFY(QFile::copy(m_sleep, dir.filePath(keeperName)));

        QProcess victim, keeper;
        // Sixty seconds outlast the checks, and a child left behind by a failed one still ends by
        // itself.
        victim.start(victimPath, {QStringLiteral("60")});
        keeper.start(dir.filePath(keeperName), {QStringLiteral("60")});
        QVERIFY(victim.waitForStarted());
        QVERIFY(keeper.waitForStarted());
        // A search made before exec would not find the victim under its own name.
        QTRY_COMPARE(QFileInfo(procExe(victim.processId())).fileName(), victimName);

        QVERIFY(
            qv::systemPlatform().killExeInstances(how == QLatin1String("name") ? victimName : victimPath));

        // Ten seconds are far short of the sixty it was told to sleep, so finishing in time means
        // it was ended.
        QVERIFY(victim.waitForFinished(10000));
        QCOMPARE(victim.exitStatus(), QProcess::CrashExit); // ended by a signal, not by itself
        QCOMPARE(keeper.state(), QProcess::Running);
        QVERIFY(procAlive(keeper.processId()));

        keeper.kill(); // our own child, by its id
        QVERIFY(keeper.waitForFinished(10000));
    }

    // Linux file names are case-sensitive: "APP/quorvane" is another program than "app/quorvane", and a
    // name in another case names nothing running.
    void otherCaseIsAnotherProgram_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("whole path, other folder case") << "path";
        QTest::newRow("file name, other case") << "NAME";
        QTest::newRow("whole path, other case") << "PATH";
    }
    void otherCaseIsAnotherProgram() {
        QFETCH(QString, how);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString name = uniqueName(QStringLiteral("qvcase-"));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("app")));
        // On a file system that ignores case both folders would be one, and the second copy below
        // would fail because its target exists.
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("APP")));
        const QString ours = dir.filePath(QStringLiteral("app/") + name);
        const QString other = dir.filePath(QStringLiteral("APP/") + name);
        QVERIFY(QFile::copy(m_sleep, ours));
        QVERIFY(QFile::copy(m_sleep, other));

        QProcess bystander;
        bystander.start(other, {QStringLiteral("60")});
        QVERIFY(bystander.waitForStarted());
        // Needed for the refusals below to mean something: before exec nothing would match in any
        // case.
        QTRY_COMPARE(procExe(bystander.processId()), other);

        // The first form names a real file that is not running; the other two name no file at all.
        // The prefix contains letters, so toUpper always changes the name.
        const QString asked = how == QLatin1String("path")   ? ours
                              : how == QLatin1String("NAME") ? name.toUpper()
                                                             : other.toUpper();
        QVERIFY(!qv::systemPlatform().killExeInstances(asked));
        QVERIFY(!qv::systemPlatform().isExeRunning(asked));
        // The counter-check: the exact path is found, so the two refusals above come from the case
        // and not from a search that sees nothing.
        QVERIFY(qv::systemPlatform().isExeRunning(other));
        QCOMPARE(bystander.state(), QProcess::Running);

        bystander.kill(); // our own child, by its id
        QVERIFY(bystander.waitForFinished(10000));
    }

    void nothingToEnd() {
        QVERIFY(!qv::systemPlatform().killExeInstances(uniqueName(QStringLiteral("qvnone-"))));
        // Empty and blank names must match nothing; treated as a pattern, they could fit every
        // process.
        QVERIFY(!qv::systemPlatform().killExeInstances(QString()));
        QVERIFY(!qv::systemPlatform().killExeInstances(QStringLiteral("  ")));
    }

  private:
    QString m_sleep;
};

QTEST_GUILESS_MAIN(TestSystemPlatform)
#include "tst_SystemPlatform.moc"
