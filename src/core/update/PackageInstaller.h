#pragma once
// PackageInstaller: moves unpacked files into the program folder, able to put everything back.
#include <QString>
#include <QStringList>

namespace qv::update {

// Moves files from a staging folder into the destination, one by one. Each file it replaces is moved into
// the backup folder first, so that rollback() can put the old state back exactly (replaced files restored,
// added files and folders removed) until commit() drops the backups. All three folders should be on one
// file system (beside each other): every step is a rename.
class PackageInstaller {
  public:
    PackageInstaller(const QString &stagingDir, const QString &destDir, const QString &backupDir);

    // files: relative paths ("a/b") inside the staging folder. On failure everything moved so far is put
    // back and false comes with error().
    bool install(const QStringList &files);
    // Puts back what install() changed (also after a successful install, until commit()).
    void rollback();
    // Keeps the new files: removes the backups and the staging folder.
    void commit();

    QString error() const { return m_error; }
    QStringList replaced() const { return m_replaced; }
    QStringList added() const { return m_added; }

  private:
    bool moveOne(const QString &rel);

    QString m_staging, m_dest, m_backup, m_error;
    QStringList m_replaced;    // moved aside into the backup folder, then replaced
    QStringList m_added;       // new in the destination
    QStringList m_createdDirs; // folders made in the destination, in the order made
};

} // namespace qv::update
