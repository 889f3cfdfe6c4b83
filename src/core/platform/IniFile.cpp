/*
 * Loads the whole file for each call and splits it into lines that hold both their raw bytes and
 * their parsed meaning. Reads look a line up with find() and return its parsed value. Writes
 * exchange or insert lines in the list and then join the raw bytes of all lines behind the
 * byte-order mark, so parsing never alters a line that was not written to. The encoding that
 * load() detects governs splitting, parsing and writing alike. Between calls an object keeps only
 * the file name and the last write error.
 */
#include "core/platform/IniFile.h"
#include "core/platform/GbkCodec.h"
#include "core/platform/TextUtil.h"
#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace qv {

namespace {

bool sameName(const QString &a, const QString &b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A line break inside a value would split it into two lines of the file.
QString oneLine(const QString &s) {
    QString r = s;
    // Each break character becomes one blank, so "a\r\nb" is stored with two blanks between the
    // letters.
    r.replace(QLatin1Char('\r'), QLatin1Char(' '));
    r.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return r;
}

using Encoding = IniFile::Encoding;

qsizetype unitSize(Encoding e) {
    return e == Encoding::Utf16LE || e == Encoding::Utf16BE ? 2 : 1;
}

// The code unit at byte offset i; for the 8-bit encodings CR, LF and '=' never occur inside a character.
char16_t unitAt(const QByteArray &bytes, qsizetype i, Encoding e) {
    // The step through uchar keeps bytes from 0x80 up from being sign-extended: 0xFF must become
    // 0x00FF, not 0xFFFF. For UTF-16 the byte at i + 1 must exist too; load() sees to that by
    // cutting an odd last byte off.
    const auto b = [&](qsizetype k) { return char16_t(uchar(bytes[k])); };
    switch (e) {
    case Encoding::Utf16LE:
        return char16_t(b(i) | b(i + 1) << 8);
    case Encoding::Utf16BE:
        return char16_t(b(i) << 8 | b(i + 1));
    default:
        return b(i);
    }
}

QString decode(const QByteArray &bytes, Encoding e) {
    switch (e) {
    case Encoding::Gbk:
        return fromGbk(bytes);
    case Encoding::Utf8:
        return QString::fromUtf8(bytes);
    default: {
        // Code unit by code unit, so that even a lone surrogate comes back as it was.
        QString s;
        s.reserve(bytes.size() / 2);
        for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
            s += QChar(unitAt(bytes, i, e));
        return s;
    }
    }
}

QByteArray encode(const QString &text, Encoding e) {
    switch (e) {
    case Encoding::Gbk:
        return toGbk(text);
    case Encoding::Utf8:
        return text.toUtf8();
    default: {
        QByteArray out;
        out.reserve(text.size() * 2);
        for (QChar c : text) {
            const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xff);
            // '=' is 0x003D, which gives the bytes 3D 00 in UTF-16LE and 00 3D in UTF-16BE.
            out.append(e == Encoding::Utf16LE ? lo : hi).append(e == Encoding::Utf16LE ? hi : lo);
        }
        return out;
    }
    }
}

} // namespace

IniFile::IniFile(const QString &fileName) : m_fileName(fileName) {}

QString IniFile::writeErrorText(const QString &fileName) {
    return QStringLiteral("Unable to write to %1").arg(QDir::toNativeSeparators(fileName));
}

// Sorts a line into section header, key line or anything else. Comments, blank lines and lines
// without a usable '=' set neither flag; they survive a rewrite through raw alone.
IniFile::Line IniFile::parse(const QByteArray &raw, Encoding encoding) {
    Line line;
    line.raw = raw;
    line.text = trimBlanks(decode(raw, encoding));
    const QString &text = line.text;
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype close = text.indexOf(QLatin1Char(']'));
        line.isSection = true;
        // Without a closing bracket the rest of the line is the name, so "[main" and "[main]" both
        // give "main". Text after the bracket is ignored.
        line.section = trimBlanks(close < 0 ? text.mid(1) : text.mid(1, close - 1));
        return line;
    }
    if (text.startsWith(QLatin1Char(';'))) return line;
    const qsizetype eq = text.indexOf(QLatin1Char('='));
    // Drops lines without '=' and lines that begin with it, which have no key. Only the first '='
    // separates, so "a=b=c" has the value "b=c".
    if (eq <= 0) return line;
    line.key = trimBlanks(text.left(eq));
    if (line.key.isEmpty()) return line;
    line.isKey = true;
    QString value = trimBlanks(text.mid(eq + 1));
    // At least two characters are needed, or a lone quote would count as both the opening and the
    // closing one. A value of two quotes becomes empty, and a second pair inside the first is
    // kept.
    if (value.size() >= 2) {
        const QChar q = value.front();
        if ((q == QLatin1Char('"') || q == QLatin1Char('\'')) && value.back() == q)
            value = value.mid(1, value.size() - 2);
    }
    line.value = value;
    return line;
}

IniFile::Content IniFile::load() const {
    Content c;
    QFile f(m_fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        // A file that is there but cannot be read must not be replaced by one holding only the written key.
        c.writable = !f.exists();
        return c;
    }
    const QByteArray all = f.readAll();
    // Tested before the two-byte marks, because FF FE 00 00 also begins with the UTF-16LE mark FF
    // FE.
    if (all.startsWith(QByteArray("\xff\xfe\x00\x00", 4)) ||
        all.startsWith(QByteArray("\x00\x00\xfe\xff", 4))) {
        // UTF-32: nothing here reads it, and a rewrite as UTF-16 would ruin it.
        c.writable = false;
        return c;
    }
    if (all.startsWith("\xef\xbb\xbf")) {
        c.encoding = Encoding::Utf8;
        c.mark = all.left(3);
    } else if (all.startsWith("\xff\xfe")) {
        c.encoding = Encoding::Utf16LE;
        c.mark = all.left(2);
    } else if (all.startsWith("\xfe\xff")) {
        c.encoding = Encoding::Utf16BE;
        c.mark = all.left(2);
    }
    const qsizetype w = unitSize(c.encoding);
    // A dangling last byte of a UTF-16 text would be lost by a rewrite.
    if ((all.size() - c.mark.size()) % w != 0) c.writable = false;
    // Leaves out an incomplete last unit: 9 bytes with a 2-byte mark leave 7, so end is 8 and
    // unitAt never reads past the data.
    const qsizetype end = all.size() - (all.size() - c.mark.size()) % w;
    qsizetype lineStart = c.mark.size();
    for (qsizetype i = lineStart; i < end; i += w) {
        const char16_t u = unitAt(all, i, c.encoding);
        if (u != u'\r' && u != u'\n') continue;
        c.lines << parse(all.mid(lineStart, i - lineStart), c.encoding);
        // Takes CR LF as one line end; otherwise each such pair would add an empty line, and a
        // rewrite would keep it.
        if (u == u'\r' && i + w < end && unitAt(all, i + w, c.encoding) == u'\n') i += w;
        lineStart = i + w;
    }
    // The last line may lack a line end. A file that does end with one gets no extra empty line
    // here.
    if (lineStart < end) c.lines << parse(all.mid(lineStart, end - lineStart), c.encoding);
    return c;
}

qsizetype IniFile::find(const QList<Line> &lines, const QString &section, const QString &key,
                        qsizetype *sectionEnd) {
    if (sectionEnd) *sectionEnd = -1;
    const QString sectionName = trimBlanks(section);
    const QString keyName = trimBlanks(key);
    qsizetype i = 0;
    while (i < lines.size() && !(lines[i].isSection && sameName(lines[i].section, sectionName)))
        ++i;
    if (i == lines.size()) return -1;
    // Later sections of the same name are not looked at, as the Windows calls ignore them too.
    qsizetype end = ++i;
    qsizetype found = -1;
    for (; i < lines.size() && !lines[i].isSection; ++i) {
        // Blank lines at the end of the section stay behind a new key. For "[a]", "k=1", a blank
        // line and "[b]" the end is 2, so the key goes in before the blank line.
        if (!lines[i].text.isEmpty()) end = i + 1;
        // Keeps the first of several equal keys. The loop still runs to the end of the section,
        // because sectionEnd depends on all its lines.
        if (found < 0 && lines[i].isKey && sameName(lines[i].key, keyName)) found = i;
    }
    if (sectionEnd) *sectionEnd = end;
    return found;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const {
    const QList<Line> lines = load().lines;
    const qsizetype i = find(lines, section, key, nullptr);
    // A key that is present with an empty value returns the empty text, not def.
    return i < 0 ? def : lines[i].value;
}

bool IniFile::keyExists(const QString &section, const QString &key) const {
    return find(load().lines, section, key, nullptr) >= 0;
}

int IniFile::readInteger(const QString &section, const QString &key, int def) const {
    const QList<Line> lines = load().lines;
    const qsizetype i = find(lines, section, key, nullptr);
    return i < 0 ? def : parseInt(lines[i].value, IntText::Settings).value_or(def);
}

bool IniFile::readBool(const QString &section, const QString &key, bool def) const {
    return readInteger(section, key, def ? 1 : 0) != 0;
}

bool IniFile::writeString(const QString &section, const QString &key, const QString &value) {
    return writeStrings(section, {{key, value}});
}

bool IniFile::writeStrings(const QString &section, const QList<std::pair<QString, QString>> &values) {
    // Cleared first, so that the error text always belongs to the latest write.
    m_error.clear();
    Content c = load();
    if (!c.writable) {
        m_error = writeErrorText(m_fileName);
        return false;
    }
    const Encoding enc = c.encoding;
    QList<Line> &lines = c.lines;
    // Each pass searches the list as the passes before it left it: a section added for the first
    // key takes the following keys too, and a key listed twice ends with its later value.
    for (const auto &[key, value] : values) {
        const QByteArray newValue = encode(oneLine(value), enc);
        qsizetype sectionEnd = -1;
        const qsizetype at = find(lines, section, key, &sectionEnd);
        if (at >= 0) {
            // Keep the key as it is spelt in the file; only the value changes.
            const QByteArray &old = lines[at].raw;
            const qsizetype w = unitSize(enc);
            qsizetype eq = 0;
            while (eq < old.size() && unitAt(old, eq, enc) != u'=')
                eq += w;
            // Keeps everything up to and including '=', but not the blanks or quotes of the old
            // value: writing "new" over "Name = old" gives "Name =new". Parsing the joined bytes
            // again keeps raw and the parsed fields in step.
            lines[at] = parse(old.left(eq + w) + newValue, enc);
        } else {
            const QByteArray newRaw = encode(trimBlanks(key) + QLatin1Char('='), enc) + newValue;
            if (sectionEnd >= 0) {
                lines.insert(sectionEnd, parse(newRaw, enc));
            } else {
                lines << parse(encode(QLatin1Char('[') + trimBlanks(section) + QLatin1Char(']'), enc), enc)
                      << parse(newRaw, enc);
            }
        }
    }

    const QByteArray lineEnd = encode(QStringLiteral("\r\n"), enc);
    QByteArray out = c.mark;
    // Line ends were removed on loading, so each line gets CR LF here, including a last line that
    // had none.
    for (const Line &l : lines)
        out += l.raw + lineEnd;
    QSaveFile f(m_fileName);
    // A writable file in a directory that is not writable is still written, as the Windows calls would.
    f.setDirectWriteFallback(true);
    // The tests run in order, so a failed open or a short write never reaches commit(), the step
    // that puts a temporary file in the place of the old one.
    if (!f.open(QIODevice::WriteOnly) || f.write(out) != out.size() || !f.commit()) {
        m_error = writeErrorText(m_fileName);
        return false;
    }
    return true;
}

bool IniFile::writeInteger(const QString &section, const QString &key, int value) {
    return writeString(section, key, QString::number(value));
}

bool IniFile::writeBool(const QString &section, const QString &key, bool value) {
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

} // namespace qv
