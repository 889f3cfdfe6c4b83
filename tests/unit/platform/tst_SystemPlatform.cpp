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

// Appends a random 64-bit number in base 36, at most 13 digits and lower-case letters, so the name
// is also valid as a file name.
QString uniqueName(const QString &prefix) {
    return prefix + QString::number(QRandomGenerator::global()->generate64(), 36);
}

// A process that has ended keeps its /proc folder until its parent reaps it, so the test asks
// QProcess for the state as well.
bool procAlive(qint64 pid) {
    return QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid));
}

// The executable the kernel runs for pid: after exec, our copy.
QString procExe(qint64 pid) {
    return QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
}

} // namespace

class TestSystemPlatform : public QObject {
    Q_OBJECT
  private slots:
    // A skip in this slot skips the whole class, so the tests below can rely on m_sleep being set.
    void initTestCase() {
#ifndef Q_OS_LINUX
        QSKIP("the process walk is tested on Linux");
#endif
        m_sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
        if (m_sleep.isEmpty()) QSKIP("no sleep program to copy");
    }

    // One word carries two choices: its meaning picks the file name or the whole path, and upper
    // case asks for the name in capitals.
    void endsOnlyItsOwnChild_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("file name") << "name";
        QTest::newRow("file name, other case") << "NAME";
        QTest::newRow("whole path") << "path";
        QTest::newRow("whole path, other case") << "PATH";
    }
    void endsOnlyItsOwnChild() {
        QFETCH(QString, how);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString victimName = uniqueName(QStringLiteral("qvkill-"));
        const QString keeperName = uniqueName(QStringLiteral("qvkeep-"));
        const QString victimPath = dir.filePath(victimName);
        QVERIFY(QFile::copy(m_sleep, victimPath));
        // Both children are copies of the same program, so only their names tell them apart.
        QVERIFY(QFile::copy(m_sleep, dir.filePath(keeperName)));

        QProcess victim, keeper;
        // Sixty seconds outlast the ten-second waits below, so the victim cannot pass by simply
        // finishing its sleep.
        victim.start(victimPath, {QStringLiteral("60")});
        keeper.start(dir.filePath(keeperName), {QStringLiteral("60")});
        QVERIFY(victim.waitForStarted());
        QVERIFY(keeper.waitForStarted());
        // Until the exec the child still shows the test program as its executable, and a search by
        // name would miss it.
        QTRY_COMPARE(QFileInfo(procExe(victim.processId())).fileName(), victimName);

        // For "PATH" the comparison with "name" fails, which picks the whole path, and the capital
        // P then turns all of it into upper case.
        QString name = how.compare(QLatin1String("name"), Qt::CaseInsensitive) == 0 ? victimName : victimPath;
        if (how.at(0).isUpper()) name = name.toUpper();
        QVERIFY(qv::systemPlatform().killExeInstances(name));

        QVERIFY(victim.waitForFinished(10000));
        QCOMPARE(victim.exitStatus(), QProcess::CrashExit); // ended by a signal, not by itself
        QCOMPARE(keeper.state(), QProcess::Running);
        QVERIFY(procAlive(keeper.processId()));

        keeper.kill(); // our own child, by its id
        QVERIFY(keeper.waitForFinished(10000));
    }

    void nothingToEnd() {
        // The result is false when nothing was ended; an empty or blank name must match no process
        // at all.
        QVERIFY(!qv::systemPlatform().killExeInstances(uniqueName(QStringLiteral("qvnone-"))));
        QVERIFY(!qv::systemPlatform().killExeInstances(QString()));
        QVERIFY(!qv::systemPlatform().killExeInstances(QStringLiteral("  ")));
    }

  private:
    QString m_sleep;
};

QTEST_GUILESS_MAIN(TestSystemPlatform)
#include "tst_SystemPlatform.moc"
