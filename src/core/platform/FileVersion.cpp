/*
 * Finds the version numbers in a PE image by walking from the DOS header to the section table,
 * then down the resource tree by type, name and language to the version block. Bytes checks the
 * range of each read, and PeImage turns the image's relative virtual addresses (RVAs) into file
 * offsets. parseHeaders has to run before versionBlock, because it fills the section list that all
 * address mapping uses and supplies the address of the resource root. A failed step ends the walk
 * with no result.
 */
#include "core/platform/FileVersion.h"
#include <QFile>
#include <vector>

namespace qv {
namespace {

constexpr quint32 kRtVersion = 16;
constexpr quint32 kVsVersionInfoId = 1;
constexpr quint32 kFixedSignature = 0xFEEF04BDu;
constexpr quint32 kHighBit = 0x80000000u;

// Little-endian reads that refuse anything outside the buffer. Offsets are 64-bit so that sums of two
// 32-bit fields from the file cannot wrap.
class Bytes {
  public:
    Bytes(const uchar *d, quint64 n) : m_d(d), m_n(n) {}
    // Subtracts instead of adding off + len, which could wrap for huge values. With m_n = 100, off
    // = 98 and len = 4 the test is 4 <= 2, so the read is refused.
    bool has(quint64 off, quint64 len) const { return off <= m_n && len <= m_n - off; }
    bool u16(quint64 off, quint32 &v) const {
        if (!has(off, 2)) return false;
        v = quint32(m_d[off]) | quint32(m_d[off + 1]) << 8;
        return true;
    }
    bool u32(quint64 off, quint32 &v) const {
        if (!has(off, 4)) return false;
        v = quint32(m_d[off]) | quint32(m_d[off + 1]) << 8 | quint32(m_d[off + 2]) << 16 |
            quint32(m_d[off + 3]) << 24;
        return true;
    }

  private:
    const uchar *m_d;
    quint64 m_n;
};

struct Section {
    quint32 va = 0;
    quint32 rawSize = 0;
    quint32 rawPtr = 0;
};

class PeImage {
  public:
    explicit PeImage(const Bytes &b) : m_b(b) {}

    bool parseHeaders(quint32 &rsrcRva) {
        quint32 v = 0;
        if (!m_b.u16(0, v) || v != 0x5A4D) // "MZ"
            return false;
        quint32 peOff = 0;
        if (!m_b.u32(0x3C, peOff) || !m_b.u32(peOff, v) || v != 0x00004550) // "PE\0\0"
            return false;
        // The COFF header follows the 4-byte signature. Its section count is at +2 and the size of
        // the optional header at +16; the optional header itself starts after 20 bytes.
        const quint64 coff = quint64(peOff) + 4;
        quint32 nsec = 0, optSize = 0, magic = 0;
        if (!m_b.u16(coff + 2, nsec) || !m_b.u16(coff + 16, optSize)) return false;
        const quint64 opt = coff + 20;
        if (!m_b.u16(opt, magic)) return false;
        quint64 countOff = 0;
        if (magic == 0x10B) // PE32
            countOff = 92;
        else if (magic == 0x20B) // PE32+
            countOff = 108;
        else
            return false;
        quint32 dirCount = 0;
        // The resource directory is the third 8-byte entry after the directory count, hence 2 * 8.
        // For PE32 that is 92 + 4 + 16 = 112 bytes into the optional header, for PE32+ 128.
        const quint64 resourceDir = opt + countOff + 4 + 2 * 8;
        // The count must reach the third entry, and the entry must lie inside the optional header;
        // otherwise bytes of the section table would be taken for it.
        if (!m_b.u32(opt + countOff, dirCount) || dirCount <= 2 || resourceDir + 8 > opt + optSize)
            return false;
        if (!m_b.u32(resourceDir, rsrcRva) || rsrcRva == 0) return false;
        // The section table starts where the optional header ends by its stated size, with 40
        // bytes for each section.
        const quint64 table = opt + optSize;
        for (quint32 i = 0; i < nsec; ++i) {
            const quint64 s = table + quint64(i) * 40;
            Section sec;
            if (!m_b.u32(s + 12, sec.va) || !m_b.u32(s + 16, sec.rawSize) || !m_b.u32(s + 20, sec.rawPtr))
                return false;
            m_sections.push_back(sec);
        }
        return true;
    }

    // File offset of [rva, rva+len) when it lies wholly inside one section's data in the file.
    bool map(quint64 rva, quint64 len, quint64 &off) const {
        for (const Section &s : m_sections) {
            // Compares with the size in the file, as addresses past it have no bytes to read. With
            // va 0x1000, rawSize 0x200 and rawPtr 0x400, address 0x1010 maps to offset 0x410,
            // while 0x1200 is no longer in the section.
            if (rva < s.va || rva - s.va >= s.rawSize) continue;
            const quint64 inSec = rva - s.va;
            if (len > quint64(s.rawSize) - inSec) return false;
            off = quint64(s.rawPtr) + inSec;
            return m_b.has(off, len);
        }
        return false;
    }

    // One level of the resource tree: the entry with the wanted id, or (want < 0) the one with id 1, else
    // the first entry of any kind. Returns the entry's offset field.
    bool entry(quint64 dirRva, qint64 want, quint32 &target) const {
        quint64 dir = 0;
        // A directory is a 16-byte header, with the counts of named and numbered entries in its
        // last four bytes, followed by 8-byte entries.
        if (!map(dirRva, 16, dir)) return false;
        quint32 named = 0, ids = 0;
        if (!m_b.u16(dir + 12, named) || !m_b.u16(dir + 14, ids)) return false;
        const quint32 count = named + ids;
        quint64 entries = 0;
        // Mapping the whole entry table at once proves it is in range, so the reads in the loop
        // below need no check of their own.
        if (count == 0 || !map(dirRva + 16, quint64(count) * 8, entries)) return false;
        bool found = false;
        for (quint32 i = 0; i < count; ++i) {
            quint32 name = 0, data = 0;
            m_b.u32(entries + quint64(i) * 8, name);
            m_b.u32(entries + quint64(i) * 8 + 4, data);
            // A set high bit means the first field points to a name string, so its value must not
            // be compared as an id.
            const bool isId = !(name & kHighBit);
            if (want >= 0) {
                if (isId && name == quint32(want)) {
                    target = data;
                    return true;
                }
                continue;
            }
            if (isId && name == kVsVersionInfoId) {
                target = data;
                return true;
            }
            // Remembers just the first entry as a fallback; the loop goes on, since an entry with
            // id 1 may still follow and wins.
            if (!found) {
                target = data;
                found = true;
            }
        }
        return found;
    }

    // In an entry's offset field the high bit marks a subdirectory: the type and name levels must
    // have it set and the language level must have it clear. The offsets count from the resource
    // root, not from the parent directory, so each one is added to rsrcRva.
    bool versionBlock(quint32 rsrcRva, quint64 &off, quint32 &size) const {
        quint32 typeDir = 0, nameDir = 0, langEntry = 0;
        if (!entry(rsrcRva, kRtVersion, typeDir) || !(typeDir & kHighBit)) return false;
        if (!entry(quint64(rsrcRva) + (typeDir & ~kHighBit), -1, nameDir) || !(nameDir & kHighBit))
            return false;
        if (!entry(quint64(rsrcRva) + (nameDir & ~kHighBit), -1, langEntry) || (langEntry & kHighBit))
            return false;
        quint64 dataEntry = 0;
        quint32 dataRva = 0;
        if (!map(quint64(rsrcRva) + langEntry, 16, dataEntry) || !m_b.u32(dataEntry, dataRva) ||
            !m_b.u32(dataEntry + 4, size))
            return false;
        // Unlike the tree's offsets, the data entry holds a full RVA, so it is mapped without
        // adding the root.
        return map(dataRva, size, off);
    }

  private:
    // A reference, so the Bytes object has to outlive the PeImage.
    const Bytes &m_b;
    std::vector<Section> m_sections;
};

bool readFixedInfo(const Bytes &b, quint64 off, quint32 size, PeFileVersion &out) {
    quint32 length = 0, valueLength = 0;
    if (size < 6 || !b.u16(off, length) || !b.u16(off + 2, valueLength)) return false;
    // The block's own length and the resource's size may differ; the smaller one limits the reads
    // below.
    const quint64 blockLen = qMin<quint64>(length, size);
    static const char16_t key[] = u"VS_VERSION_INFO";
    constexpr quint64 keyChars = sizeof(key) / sizeof(key[0]); // with the terminating NUL
    for (quint64 i = 0; i < keyChars; ++i) {
        quint32 c = 0;
        if (6 + 2 * i + 2 > blockLen || !b.u16(off + 6 + 2 * i, c) || c != quint32(key[i])) return false;
    }
    // The block opens with three 16-bit fields (6 bytes) and the 16 key characters including the
    // NUL (32 bytes). That makes 38, rounded up to 40.
    const quint64 value = (6 + 2 * keyChars + 3) & ~quint64(3); // the value starts on a 32-bit boundary
    quint32 sig = 0;
    // 52 bytes is the size of the fixed version structure; its signature must match before the
    // numbers at +8 to +20 are used.
    if (valueLength < 52 || value + 52 > blockLen || !b.u32(off + value, sig) || sig != kFixedSignature)
        return false;
    return b.u32(off + value + 8, out.fileVersionMS) && b.u32(off + value + 12, out.fileVersionLS) &&
           b.u32(off + value + 16, out.productVersionMS) && b.u32(off + value + 20, out.productVersionLS);
}

} // namespace

std::optional<PeFileVersion> readPeFileVersion(const uchar *data, qint64 size) {
    if (!data || size <= 0) return std::nullopt;
    const Bytes b(data, quint64(size));
    PeImage pe(b);
    quint32 rsrcRva = 0;
    quint64 off = 0;
    quint32 len = 0;
    PeFileVersion v;
    // The order matters: each call uses what the one before it stored in rsrcRva, off and len, and
    // the first failure skips the rest.
    if (!pe.parseHeaders(rsrcRva) || !pe.versionBlock(rsrcRva, off, len) || !readFixedInfo(b, off, len, v))
        return std::nullopt;
    return v;
}

std::optional<PeFileVersion> readPeFileVersionFile(const QString &fileName) {
    QFile f(fileName);
    if (fileName.isEmpty() || !f.open(QIODevice::ReadOnly)) return std::nullopt;
    const qint64 size = f.size();
    if (size <= 0) return std::nullopt;
    if (uchar *p = f.map(0, size)) {
        // The result holds copies of the numbers, so the mapping can be released before it is
        // returned.
        const auto v = readPeFileVersion(p, size);
        f.unmap(p);
        return v;
    }
    // Some file systems cannot map; version resources live in small programs, so reading is fine then.
    const QByteArray all = f.read(qMin<qint64>(size, 256 * 1024 * 1024));
    // A failed read gives an empty array, which readPeFileVersion turns into no version.
    return readPeFileVersion(reinterpret_cast<const uchar *>(all.constData()), all.size());
}

} // namespace qv
