#pragma once
// ZipArchive: unpacking a zip archive into a folder without letting any entry escape it.
#include <QIODevice>
#include <QString>
#include <QStringList>

namespace qv::zip {

// Caps that keep a hostile archive (a "zip bomb", millions of entries) from filling the disk.
struct Limits {
    int maxEntries = 20000;
    qint64 maxTotalBytes = qint64(1) << 30; // unpacked bytes of all entries together
};

struct Result {
    bool ok = false;
    QString error;     // why it was refused (English, for logs)
    QStringList files; // the files written, relative to the folder, with "/" between names
};

// The entry name as a relative path ("dir/file"), or empty when it is refused: empty names, absolute names,
// drive letters or any ":", backslashes, "." or ".." segments and control characters. A name ending in "/"
// names a folder and comes back with that "/".
QString safeEntryName(const QString &name);

// Unpacks every entry of the archive into destDir (which must exist and should be empty: a staging folder).
// Entry names are read as UTF-8 when the archive flags them so, else as GBK. Refused as a whole: unsafe
// names, links, more entries or more bytes than the limits allow (counted as they are unpacked, whatever the
// archive claims), damaged data (CRC). On refusal what was written stays in destDir for the caller to
// remove with the staging folder.
Result extract(const QString &archivePath, const QString &destDir, const Limits &limits = {});
// The same from an open, seekable device (a file already checked): the archive is read from it alone.
Result extract(QIODevice &archive, const QString &destDir, const Limits &limits = {});

} // namespace qv::zip
