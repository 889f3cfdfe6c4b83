#pragma once
// FileCrc32: the CRC-32 of a whole file, as zip archives and zlib compute it.
#include <QString>
#include <QtGlobal>

// The standard CRC-32 (reflected polynomial, all-ones start, final complement) of the whole file, read-only;
// 0 when the file cannot be opened.
quint32 FileCrc32(const QString &path);
