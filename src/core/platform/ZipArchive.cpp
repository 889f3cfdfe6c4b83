#include "core/platform/ZipArchive.h"
#include "core/platform/GbkCodec.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <minizip/unzip.h>

namespace qv::zip {
namespace {

constexpr uLong Utf8NameFlag = 1u << 11;
constexpr uLong MadeByUnix = 3;
constexpr uLong UnixTypeMask = 0170000;
constexpr uLong UnixLink = 0120000;
constexpr uLong UnixDir = 0040000;
constexpr uLong UnixRegular = 0100000;
constexpr uLong DosReparsePoint = 0x400;

struct Unz {
    unzFile f = nullptr;
    ~Unz() {
        if (f) unzClose(f);
    }
};

Result refuse(const QString &why) {
    Result r;
    r.error = why;
    return r;
}

bool inside(const QString &root, const QString &path) {
    return path.startsWith(root + QLatin1Char('/'));
}

} // namespace

QString safeEntryName(const QString &name) {
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QLatin1Char(':')))
        return {};
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) return {};
    const bool folder = name.endsWith(QLatin1Char('/'));
    const QStringList parts = (folder ? name.chopped(1) : name).split(QLatin1Char('/'));
    for (const QString &p : parts)
        if (p.isEmpty() || p == QLatin1String(".") || p == QLatin1String("..")) return {};
    return name;
}

namespace {
// minizip reading through an open device that stays the caller's (closing the archive leaves it open).
voidpf ZCALLBACK devOpen(voidpf opaque, const void *, int) {
    return opaque;
}
uLong ZCALLBACK devRead(voidpf, voidpf stream, void *buf, uLong size) {
    const qint64 n = static_cast<QIODevice *>(stream)->read(static_cast<char *>(buf), qint64(size));
    return n < 0 ? 0 : uLong(n);
}
uLong ZCALLBACK devWrite(voidpf, voidpf, const void *, uLong) {
    return 0;
}
ZPOS64_T ZCALLBACK devTell(voidpf, voidpf stream) {
    return ZPOS64_T(static_cast<QIODevice *>(stream)->pos());
}
long ZCALLBACK devSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto *d = static_cast<QIODevice *>(stream);
    qint64 to = qint64(offset);
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        to += d->pos();
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        to += d->size();
    return to >= 0 && d->seek(to) ? 0 : -1;
}
int ZCALLBACK devClose(voidpf, voidpf) {
    return 0;
}
int ZCALLBACK devError(voidpf, voidpf) {
    return 0;
}

Result extractOpened(Unz &z, const QString &destDir, const Limits &limits);
} // namespace

Result extract(const QString &archivePath, const QString &destDir, const Limits &limits) {
    Unz z;
    z.f = unzOpen64(QFile::encodeName(archivePath).constData());
    return extractOpened(z, destDir, limits);
}

Result extract(QIODevice &archive, const QString &destDir, const Limits &limits) {
    if (!archive.isReadable() || archive.isSequential()) return refuse(QStringLiteral("not a zip archive"));
    zlib_filefunc64_def funcs{devOpen, devRead, devWrite, devTell, devSeek, devClose, devError, &archive};
    Unz z;
    z.f = unzOpen2_64("", &funcs);
    return extractOpened(z, destDir, limits);
}

namespace {
Result extractOpened(Unz &z, const QString &destDir, const Limits &limits) {
    const QString root = QFileInfo(destDir).canonicalFilePath();
    if (root.isEmpty() || !QFileInfo(root).isDir()) return refuse(QStringLiteral("no destination folder"));
    if (!z.f) return refuse(QStringLiteral("not a zip archive"));
    unz_global_info64 gi;
    if (unzGetGlobalInfo64(z.f, &gi) != UNZ_OK) return refuse(QStringLiteral("damaged archive"));
    if (gi.number_entry > ZPOS64_T(limits.maxEntries)) return refuse(QStringLiteral("too many entries"));

    // First pass: every name and kind is checked before anything is written.
    struct Entry {
        QString rel;
        bool folder;
        bool exec;
    };
    QList<Entry> entries;
    qint64 declared = 0;
    for (int rc = unzGoToFirstFile(z.f); rc == UNZ_OK; rc = unzGoToNextFile(z.f)) {
        unz_file_info64 info;
        char raw[4096];
        if (unzGetCurrentFileInfo64(z.f, &info, raw, sizeof(raw) - 1, nullptr, 0, nullptr, 0) != UNZ_OK)
            return refuse(QStringLiteral("damaged entry"));
        if (info.size_filename >= sizeof(raw)) return refuse(QStringLiteral("entry name too long"));
        const QByteArray bytes(raw, int(info.size_filename));
        const QString name = (info.flag & Utf8NameFlag) ? QString::fromUtf8(bytes) : qv::fromGbk(bytes);
        const QString rel = safeEntryName(name);
        if (rel.isEmpty()) return refuse(QStringLiteral("unsafe entry name: ") + name);
        const uLong mode = info.external_fa >> 16;
        const bool unixMade = (info.version >> 8) == MadeByUnix;
        if ((unixMade && (mode & UnixTypeMask) == UnixLink) || (info.external_fa & DosReparsePoint))
            return refuse(QStringLiteral("link entry: ") + name);
        if (unixMade && (mode & UnixTypeMask) != 0 && (mode & UnixTypeMask) != UnixRegular &&
            (mode & UnixTypeMask) != UnixDir)
            return refuse(QStringLiteral("special file entry: ") + name);
        if (entries.size() >= limits.maxEntries) return refuse(QStringLiteral("too many entries"));
        declared += qint64(info.uncompressed_size);
        if (info.uncompressed_size > ZPOS64_T(limits.maxTotalBytes) || declared > limits.maxTotalBytes)
            return refuse(QStringLiteral("archive too large when unpacked"));
        const bool folder = rel.endsWith(QLatin1Char('/'));
        entries.append({folder ? rel.chopped(1) : rel, folder, unixMade && (mode & 0111) != 0});
    }

    // Second pass: unpack, counting what really comes out.
    Result result;
    qint64 total = 0;
    QByteArray buf(1 << 16, '\0');
    int index = 0;
    for (int rc = unzGoToFirstFile(z.f); rc == UNZ_OK; rc = unzGoToNextFile(z.f), ++index) {
        const Entry &e = entries.at(index);
        const QString target = QDir::cleanPath(root + QLatin1Char('/') + e.rel);
        if (!inside(root, target)) return refuse(QStringLiteral("entry outside the folder: ") + e.rel);
        if (e.folder) {
            if (!QDir().mkpath(target)) return refuse(QStringLiteral("cannot create folder ") + e.rel);
            continue;
        }
        const QString parent = QFileInfo(target).absolutePath();
        if (!QDir().mkpath(parent)) return refuse(QStringLiteral("cannot create folder for ") + e.rel);
        // Nothing on the way may lead out of the folder (a folder entry cannot be a link, but be sure).
        const QString realParent = QFileInfo(parent).canonicalFilePath();
        if (realParent != root && !inside(root, realParent))
            return refuse(QStringLiteral("entry outside the folder: ") + e.rel);
        if (QFileInfo(target).isSymLink() || QFileInfo(target).isDir())
            return refuse(QStringLiteral("entry clashes with ") + e.rel);

        if (unzOpenCurrentFile(z.f) != UNZ_OK) return refuse(QStringLiteral("damaged entry ") + e.rel);
        QFile out(target);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            unzCloseCurrentFile(z.f);
            return refuse(QStringLiteral("cannot write ") + e.rel);
        }
        for (;;) {
            const int n = unzReadCurrentFile(z.f, buf.data(), unsigned(buf.size()));
            if (n < 0) {
                unzCloseCurrentFile(z.f);
                return refuse(QStringLiteral("damaged data in ") + e.rel);
            }
            if (n == 0) break;
            total += n;
            if (total > limits.maxTotalBytes) {
                unzCloseCurrentFile(z.f);
                return refuse(QStringLiteral("archive too large when unpacked"));
            }
            if (out.write(buf.constData(), n) != n) {
                unzCloseCurrentFile(z.f);
                return refuse(QStringLiteral("cannot write ") + e.rel);
            }
        }
        if (unzCloseCurrentFile(z.f) != UNZ_OK) return refuse(QStringLiteral("damaged data in ") + e.rel);
        out.close();
        // Programs stay programs; nothing more than read, write and run comes along.
        QFile::Permissions p = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
        if (e.exec) p |= QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
        out.setPermissions(p);
        if (!result.files.contains(e.rel)) result.files << e.rel;
    }
    result.ok = true;
    return result;
}

} // namespace

} // namespace qv::zip
