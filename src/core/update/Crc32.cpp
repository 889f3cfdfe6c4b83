/*
 * Reads a file in 64 KiB blocks and carries zlib's running CRC-32 from block to block, so memory
 * use stays constant.
 */
#include "core/update/Crc32.h"
#include <QFile>
#include <zlib.h>

quint32 FileCrc32(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return 0;
    uLong crc = crc32(0L, Z_NULL, 0);
    QByteArray buf(1 << 16, '\0');
    for (;;) {
        const qint64 n = f.read(buf.data(), buf.size());
        if (n <= 0) break;
        crc = crc32(crc, reinterpret_cast<const Bytef *>(buf.constData()), uInt(n));
    }
    return quint32(crc);
}
