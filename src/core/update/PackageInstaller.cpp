/*
 * Moves files into a destination by renaming and keeps three lists (files added, files replaced,
 * folders made) as its undo record. moveOne() writes an entry as each change is made; install()
 * stops at the first failure and runs rollback(), which undoes what the lists name. commit()
 * deletes the backups and empties the lists, so a later rollback() finds nothing to do.
 */
#include "core/update/PackageInstaller.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qv::update {

PackageInstaller::PackageInstaller(const QString &stagingDir, const QString &destDir,
                                   const QString &backupDir)
    : m_staging(QDir::cleanPath(stagingDir)), m_dest(QDir::cleanPath(destDir)),
      m_backup(QDir::cleanPath(backupDir)) {}

bool PackageInstaller::install(const QStringList &files) {
    for (const QString &rel : files) {
        if (!moveOne(rel)) {
            rollback();
            return false;
        }
    }
    return true;
}

bool PackageInstaller::moveOne(const QString &rel) {
    const QString from = m_staging + QLatin1Char('/') + rel;
    const QString to = m_dest + QLatin1Char('/') + rel;
    // Make the folders on the way, remembering which are new.
    QStringList missing;
    // mkdir() makes one level at a time, so parents must come first: with m_dest "/app" and rel
    // "a/b/c.txt", a new tree gives "/app/a", "/app/a/b", and the walk up stops at "/app".
    for (QString dir = QFileInfo(to).absolutePath();
         !QFileInfo::exists(dir) && dir.startsWith(m_dest + QLatin1Char('/'));
         dir = QFileInfo(dir).absolutePath())
        missing.prepend(dir);
    for (const QString &dir : missing) {
        if (!QDir().mkdir(dir)) {
            m_error = QStringLiteral("cannot create folder ") + dir;
            return false;
        }
        m_createdDirs << dir;
    }
    const QFileInfo target(to);
    // exists() follows links and is false for a dangling one, hence the second test.
    if (target.exists() || target.isSymLink()) {
        if (target.isDir() && !target.isSymLink()) {
            m_error = QStringLiteral("a folder stands where the file goes: ") + rel;
            return false;
        }
        const QString aside = m_backup + QLatin1Char('/') + rel;
        if (!QDir().mkpath(QFileInfo(aside).absolutePath()) || !QFile::rename(to, aside)) {
            m_error = QStringLiteral("cannot move aside ") + rel;
            return false;
        }
        // Noted before the new file arrives, so that a failed rename below still brings the old
        // file back.
        m_replaced << rel;
        if (!QFile::rename(from, to)) {
            m_error = QStringLiteral("cannot write ") + rel;
            return false;
        }
        return true;
    }
    if (!QFile::rename(from, to)) {
        m_error = QStringLiteral("cannot write ") + rel;
        return false;
    }
    m_added << rel;
    return true;
}

void PackageInstaller::rollback() {
    for (const QString &rel : std::as_const(m_added))
        QFile::remove(m_dest + QLatin1Char('/') + rel);
    for (auto it = m_replaced.crbegin(); it != m_replaced.crend(); ++it) {
        const QString to = m_dest + QLatin1Char('/') + *it;
        // QFile::rename() does not overwrite, so the new file has to go first.
        QFile::remove(to);
        QFile::rename(m_backup + QLatin1Char('/') + *it, to);
    }
    // Newest first, so inner folders go before outer ones; rmdir() leaves a folder that is not
    // empty.
    for (auto it = m_createdDirs.crbegin(); it != m_createdDirs.crend(); ++it)
        QDir().rmdir(*it);
    m_added.clear();
    m_replaced.clear();
    m_createdDirs.clear();
}

void PackageInstaller::commit() {
    QDir(m_backup).removeRecursively();
    QDir(m_staging).removeRecursively();
    m_added.clear();
    m_replaced.clear();
    m_createdDirs.clear();
}

} // namespace qv::update
