#pragma once
// Reading the version resource of a Windows program file.
#include <QString>
#include <QtGlobal>
#include <optional>

namespace qv {

// The fixed part of a Windows executable's version resource, read by our own portable parser so that the
// updater's version can be checked on any system. Every offset is bounds-checked: a truncated or hostile
// file gives no version, never a crash.
struct PeFileVersion {
    quint32 fileVersionMS = 0;
    quint32 fileVersionLS = 0;
    quint32 productVersionMS = 0;
    quint32 productVersionLS = 0;

    int major() const { return int(fileVersionMS >> 16); }
    int minor() const { return int(fileVersionMS & 0xFFFFu); }
};

// Parses a PE image held in memory.
std::optional<PeFileVersion> readPeFileVersion(const uchar *data, qint64 size);
// Maps the file and parses it; nothing for a missing, unreadable or non-PE file (an ELF binary, say).
std::optional<PeFileVersion> readPeFileVersionFile(const QString &fileName);

} // namespace qv
