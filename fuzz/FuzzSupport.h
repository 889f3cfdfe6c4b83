#pragma once
// What the fuzz targets share: reading the input as text and stopping on a broken invariant.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace fuzz {

// A broken invariant ends the run with a crash, so libFuzzer keeps the input.
inline void require(bool holds) {
    if (!holds) __builtin_trap();
}

inline QByteArray bytes(const uint8_t *data, size_t size) {
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// The text as a reply body arrives: UTF-8, broken bytes become U+FFFD.
inline QString utf8(const uint8_t *data, size_t size) {
    return QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
}

// Whether the text survives UTF-8 unchanged (no lone surrogate).
inline bool utf8Safe(const QString &s) {
    return QString::fromUtf8(s.toUtf8()) == s;
}

} // namespace fuzz
