#pragma once
// Builds zip archives for tests, hostile ones included (any entry name, links, flags, sizes).
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <minizip/zip.h>

namespace testzip {

struct Entry {
    QByteArray name; // raw bytes as stored
    QByteArray data;
    quint32 unixMode = 0;  // e.g. 0100755; 0: no Unix attributes (made by DOS)
    bool utf8Flag = false; // the name is flagged as UTF-8
    bool deflate = true;
};

inline Entry file(const QByteArray &name, const QByteArray &data, quint32 mode = 0100644) {
    return Entry{name, data, mode, false, true};
}
inline Entry link(const QByteArray &name, const QByteArray &target) {
    return Entry{name, target, 0120777, false, false};
}

// Writes the archive; false when minizip refused.
inline bool write(const QString &path, const QList<Entry> &entries) {
    zipFile z = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!z) return false;
    bool ok = true;
    for (const Entry &e : entries) {
        zip_fileinfo info{};
        info.external_fa = uLong(e.unixMode) << 16;
        const uLong madeBy = e.unixMode ? (3u << 8) | 20u : 20u;
        const uLong flags = e.utf8Flag ? (1u << 11) : 0u;
        ok = ok && zipOpenNewFileInZip4_64(z, e.name.constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                                           e.deflate ? Z_DEFLATED : 0, e.deflate ? 9 : 0, 0, -MAX_WBITS,
                                           DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, madeBy, flags,
                                           e.data.size() > 0xffffffffLL) == ZIP_OK;
        ok = ok && zipWriteInFileInZip(z, e.data.constData(), unsigned(e.data.size())) == ZIP_OK;
        ok = ok && zipCloseFileInZip(z) == ZIP_OK;
    }
    return zipClose(z, nullptr) == ZIP_OK && ok;
}

} // namespace testzip
