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
    r.replace(QLatin1Char('\r'), QLatin1Char(' '));
    r.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return r;
}

} // namespace

IniFile::IniFile(const QString &fileName) : m_fileName(fileName) {}

QString IniFile::writeErrorText(const QString &fileName) {
    return QStringLiteral("Unable to write to %1").arg(QDir::toNativeSeparators(fileName));
}

IniFile::Line IniFile::parse(const QByteArray &raw) {
    Line line;
    line.raw = raw;
    const QString text = trimBlanks(fromGbk(raw));
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype close = text.indexOf(QLatin1Char(']'));
        line.isSection = true;
        line.section = trimBlanks(close < 0 ? text.mid(1) : text.mid(1, close - 1));
        return line;
    }
    if (text.startsWith(QLatin1Char(';'))) return line;
    const qsizetype eq = text.indexOf(QLatin1Char('='));
    if (eq <= 0) return line;
    line.key = trimBlanks(text.left(eq));
    if (line.key.isEmpty()) return line;
    line.isKey = true;
    QString value = trimBlanks(text.mid(eq + 1));
    if (value.size() >= 2) {
        const QChar q = value.front();
        if ((q == QLatin1Char('"') || q == QLatin1Char('\'')) && value.back() == q)
            value = value.mid(1, value.size() - 2);
    }
    line.value = value;
    return line;
}

QList<IniFile::Line> IniFile::load() const {
    QList<Line> lines;
    QFile f(m_fileName);
    if (!f.open(QIODevice::ReadOnly)) return lines;
    const QByteArray all = f.readAll();
    if (all.isEmpty()) return lines;
    const QList<QByteArray> raws = all.split('\n');
    for (qsizetype i = 0; i < raws.size(); ++i) {
        QByteArray raw = raws[i];
        if (i == raws.size() - 1 && raw.isEmpty()) break; // the text after the last line end
        if (raw.endsWith('\r')) raw.chop(1);
        lines << parse(raw);
    }
    return lines;
}

qsizetype IniFile::find(const QList<Line> &lines, const QString &section, const QString &key,
                        qsizetype *sectionEnd) {
    qsizetype found = -1;
    if (sectionEnd) *sectionEnd = -1;
    bool inSection = false;
    bool firstSection = true;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Line &l = lines[i];
        if (l.isSection) {
            if (inSection) firstSection = false;
            inSection = sameName(l.section, section);
            if (inSection && firstSection && sectionEnd && *sectionEnd < 0) *sectionEnd = i + 1;
            continue;
        }
        if (!inSection) continue;
        if (firstSection && sectionEnd && !trimBlanks(QString::fromLatin1(l.raw)).isEmpty())
            *sectionEnd = i + 1;
        if (found < 0 && l.isKey && sameName(l.key, key)) found = i;
    }
    return found;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const {
    const QList<Line> lines = load();
    const qsizetype i = find(lines, section, key, nullptr);
    return i < 0 ? def : lines[i].value;
}

bool IniFile::keyExists(const QString &section, const QString &key) const {
    return find(load(), section, key, nullptr) >= 0;
}

int IniFile::readInteger(const QString &section, const QString &key, int def) const {
    const QList<Line> lines = load();
    const qsizetype i = find(lines, section, key, nullptr);
    return i < 0 ? def : parseInt(lines[i].value, IntText::Settings).value_or(def);
}

bool IniFile::readBool(const QString &section, const QString &key, bool def) const {
    return readInteger(section, key, def ? 1 : 0) != 0;
}

bool IniFile::writeString(const QString &section, const QString &key, const QString &value) {
    m_error.clear();
    // A file that exists but cannot be read must not be replaced by one holding only this key.
    if (QFile::exists(m_fileName)) {
        QFile probe(m_fileName);
        if (!probe.open(QIODevice::ReadOnly)) {
            m_error = writeErrorText(m_fileName);
            return false;
        }
    }
    QList<Line> lines = load();
    const QByteArray newRaw = toGbk(trimBlanks(key)) + '=' + toGbk(oneLine(value));
    qsizetype sectionEnd = -1;
    const qsizetype at = find(lines, section, key, &sectionEnd);
    if (at >= 0) {
        // Keep the key as it is spelt in the file; only the value changes.
        const QByteArray &old = lines[at].raw;
        const qsizetype eq = old.indexOf('=');
        lines[at] = parse(old.left(eq + 1) + toGbk(oneLine(value)));
    } else if (sectionEnd >= 0) {
        lines.insert(sectionEnd, parse(newRaw));
    } else {
        lines << parse('[' + toGbk(trimBlanks(section)) + ']') << parse(newRaw);
    }

    QByteArray out;
    for (const Line &l : lines)
        out += l.raw + "\r\n";
    QSaveFile f(m_fileName);
    // A writable file in a directory that is not writable is still written, as the Windows calls would.
    f.setDirectWriteFallback(true);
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
