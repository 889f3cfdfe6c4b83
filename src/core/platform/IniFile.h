#pragma once
// IniFile: an INI file read and written as the Windows private-profile functions do (GBK or marked Unicode).
#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

namespace qv {

// An INI file read and written the way the Windows private-profile functions do it, so that files written
// by earlier clients and by hand stay readable and keep their look:
// - section and key names lose the blanks around them, both in the file and as passed in, and are matched
//   without regard to case; only the first section of a name is read and written, and in it the first key;
// - the text is GBK unless the file opens with a byte-order mark: UTF-8, UTF-16LE and UTF-16BE files are read
//   in their encoding and written back in it, mark kept;
// - lines end in CR LF; a lone LF or a lone CR is read as a line end too;
// - a read value loses the blanks around it and one pair of enclosing quotes (" or ');
// - writing replaces the value of an existing key in place, appends a new key at the end of its section and
//   a new section at the end of the file; every other line is kept byte for byte, ending in CR LF.
// Every call reads the file afresh and every write rewrites it at once (atomically), like the Windows calls.
// A file that cannot be read, or that a rewrite would damage (a UTF-32 mark, a UTF-16 text cut inside a
// character), is never overwritten: writes fail with the write error.
class IniFile {
  public:
    // The text encodings a file is read and written in.
    enum class Encoding { Gbk, Utf8, Utf16LE, Utf16BE };

    explicit IniFile(const QString &fileName);

    QString fileName() const { return m_fileName; }

    QString readString(const QString &section, const QString &key, const QString &def = {}) const;
    // Decimal (optionally signed) or hexadecimal after "0x"/"0X"; any other form, a missing key or a value
    // outside the 32-bit range gives def.
    int readInteger(const QString &section, const QString &key, int def) const;
    // True when the integer reading is not 0.
    bool readBool(const QString &section, const QString &key, bool def) const;
    bool keyExists(const QString &section, const QString &key) const;

    // False when the file cannot be written; errorString() then holds "Unable to write to <file>".
    bool writeString(const QString &section, const QString &key, const QString &value);
    bool writeInteger(const QString &section, const QString &key, int value);
    bool writeBool(const QString &section, const QString &key, bool value); // "1" or "0"
    // Several keys of one section, in order, as writeString places each, in one read and one rewrite: a
    // rewrite waits for the disk, and a whole settings record must not make the window wait that long for
    // every key.
    bool writeStrings(const QString &section, const QList<std::pair<QString, QString>> &values);

    QString errorString() const { return m_error; }

    static QString writeErrorText(const QString &fileName);

  private:
    struct Line {
        QByteArray raw;  // as in the file, without its line end
        QString text;    // raw decoded, without the blanks around it
        QString section; // for a section header: the name; else empty
        QString key;     // for a key line: the key; else empty
        QString value;   // for a key line: the value as read
        bool isSection = false;
        bool isKey = false;
    };
    struct Content {
        QList<Line> lines;
        Encoding encoding = Encoding::Gbk;
        QByteArray mark;      // the byte-order mark the file opens with
        bool writable = true; // false when rewriting would lose or garble part of the file
    };
    Content load() const;
    static Line parse(const QByteArray &raw, Encoding encoding);
    // Index of the key line in the first section of that name, or -1; sectionEnd receives the index after the
    // last non-blank line of that section (-1 when the section does not exist).
    static qsizetype find(const QList<Line> &lines, const QString &section, const QString &key,
                          qsizetype *sectionEnd);

    QString m_fileName;
    QString m_error;
};

} // namespace qv
