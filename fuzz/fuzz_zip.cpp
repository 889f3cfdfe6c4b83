// Zip entry names and whole archives. The first byte chooses: even, the rest is an entry name (UTF-8 and
// GBK) for the safe-name check; odd, the rest is an archive unpacked into a folder. Nothing may land outside
// that folder, and every file reported lies inside it.
#include "FuzzSupport.h"
#include "core/platform/GbkCodec.h"
#include "core/platform/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using fuzz::require;

namespace {

void checkName(const QString &name) {
    const QString rel = qv::zip::safeEntryName(name);
    if (rel.isEmpty()) return;
    require(rel == name);
    const QString root = QStringLiteral("/staging");
    require(QDir::cleanPath(root + QLatin1Char('/') + rel).startsWith(root + QLatin1Char('/')));
}

void unpack(const QByteArray &archive) {
    // base/outer/dest: the archive is unpacked into dest; base and outer must hold nothing else afterwards.
    static QTemporaryDir base;
    const QString outer = base.filePath(QStringLiteral("outer"));
    const QString dest = outer + QStringLiteral("/dest");
    const QString zipPath = base.filePath(QStringLiteral("in.zip"));
    require(QDir().mkpath(dest));
    {
        QFile f(zipPath);
        require(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(archive) == archive.size());
    }
    qv::zip::Limits limits;
    limits.maxEntries = 64;
    limits.maxTotalBytes = 1 << 20;
    const qv::zip::Result r = qv::zip::extract(zipPath, dest, limits);
    const QString root = QFileInfo(dest).canonicalFilePath();
    for (const QString &f : r.files) {
        const QFileInfo fi(dest + QLatin1Char('/') + f);
        require(r.ok && fi.isFile() && !fi.isSymLink() && fi.canonicalFilePath().startsWith(root + QLatin1Char('/')));
    }
    const auto all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    require(QDir(outer).entryList(all) == QStringList{QStringLiteral("dest")});
    require(QDir(base.path()).entryList(all).size() == 2);
    require(QDir(dest).removeRecursively());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    const QByteArray rest = fuzz::bytes(data + 1, size - 1);
    if (data[0] % 2 == 0) {
        checkName(QString::fromUtf8(rest));
        checkName(qv::fromGbk(rest));
    } else {
        unpack(rest);
    }
    return 0;
}
