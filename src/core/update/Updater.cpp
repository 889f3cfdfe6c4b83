#include "core/update/Updater.h"
#include "core/platform/GbkCodec.h"
#include "core/platform/Minisign.h"
#include "core/platform/Platform.h"
#include "core/update/PackageInstaller.h"
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace qv::update {

QString clientNameFromUpLog(const QByteArray &bytes) {
    QByteArray line = bytes;
    const qsizetype end = line.indexOf('\n');
    if (end >= 0) line.truncate(end);
    // trimmed() also drops the "\r" that "client.exe\r\n" leaves after the cut at the newline.
    const QString name = qv::fromGbk(line).trimmed();
    // Separators are looked for in the decoded text because the second byte of a GBK character can
    // be 0x5C, the code of the backslash.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QLatin1Char(':')))
        return {};
    for (const QChar c : name)
        if (c.unicode() < 0x20) return {};
    return name;
}

UpdaterOutcome runUpdater(const UpdaterOptions &o, QStringList *log) {
    const auto note = [log](const QString &s) {
        if (log) *log << s;
    };
    const QDir dir(o.dir);
    QFile upLog(dir.filePath(QStringLiteral("uplog.txt")));
    if (!upLog.open(QIODevice::ReadOnly)) {
        note(QStringLiteral("no uplog.txt: nothing to do"));
        return UpdaterOutcome::NoHandOver;
    }
    const QString name = clientNameFromUpLog(upLog.read(4096));
    upLog.close();
    if (name.isEmpty()) {
        note(QStringLiteral("uplog.txt names no client file: nothing to do"));
        return UpdaterOutcome::NoHandOver;
    }
    const QString client = dir.filePath(name);
    note(QStringLiteral("client: ") + client);

    const QDeadlineTimer deadline(o.waitMs);
    while (qv::platform().isExeRunning(client)) {
        if (deadline.hasExpired()) {
            note(QStringLiteral("the client is still running: nothing installed"));
            return UpdaterOutcome::ClientRunning;
        }
        QThread::msleep(ulong(o.pollMs));
    }

    const auto startOld = [&](UpdaterOutcome outcome) {
        const bool started = qv::platform().startDetached(client, {}, o.dir);
        note(started ? QStringLiteral("started the client as it was")
                     : QStringLiteral("could not start the client"));
        return outcome;
    };

    const QString package = dir.filePath(QStringLiteral("update.zip"));
    QFile sigFile(package + QStringLiteral(".minisig"));
    QString sigText;
    if (sigFile.open(QIODevice::ReadOnly)) sigText = QString::fromUtf8(sigFile.read(16 * 1024));
    // One open file is checked and unpacked: nothing can swap it in between.
    QFile packageFile(package);
    if (!packageFile.open(QIODevice::ReadOnly)) {
        note(QStringLiteral("update.zip refused: file cannot be read"));
        return startOld(UpdaterOutcome::Refused);
    }
    const QString why =
        checkPackage(o.publicKey, sigText, packageFile, QStringLiteral("update.zip"), o.clientVersion);
    if (!why.isEmpty()) {
        note(QStringLiteral("update.zip refused: ") + why);
        return startOld(UpdaterOutcome::Refused);
    }
    note(QStringLiteral("update.zip: signature valid"));
    if (o.checked) o.checked();

    const QString staging = dir.filePath(QStringLiteral(".update-staging"));
    const QString backup = dir.filePath(QStringLiteral(".update-backup"));
    QDir(staging).removeRecursively();
    QDir(backup).removeRecursively();
    if (!QDir().mkpath(staging)) {
        note(QStringLiteral("cannot create ") + staging);
        return startOld(UpdaterOutcome::RolledBack);
    }
    const qv::zip::Result unpacked = qv::zip::extract(packageFile, staging, o.limits);
    packageFile.close();
    if (!unpacked.ok) {
        QDir(staging).removeRecursively();
        note(QStringLiteral("update.zip refused: ") + unpacked.error);
        return startOld(UpdaterOutcome::Refused);
    }
    note(QStringLiteral("unpacked %1 files").arg(unpacked.files.size()));

    PackageInstaller installer(staging, o.dir, backup);
    if (!installer.install(unpacked.files)) {
        QDir(staging).removeRecursively();
        QDir(backup).removeRecursively();
        note(QStringLiteral("install failed, old files put back: ") + installer.error());
        return startOld(UpdaterOutcome::RolledBack);
    }
    note(QStringLiteral("installed: %1 replaced, %2 added")
             .arg(installer.replaced().size())
             .arg(installer.added().size()));

    if (!qv::platform().startDetached(client, {}, o.dir)) {
        installer.rollback();
        QDir(staging).removeRecursively();
        QDir(backup).removeRecursively();
        note(QStringLiteral("the new client did not start: old files put back"));
        return startOld(UpdaterOutcome::RolledBack);
    }
    installer.commit();
    QFile::remove(package);
    QFile::remove(package + QStringLiteral(".minisig"));
    QFile::remove(dir.filePath(QStringLiteral("uplog.txt")));
    note(QStringLiteral("new client started"));
    return UpdaterOutcome::Installed;
}

} // namespace qv::update
