#include "core/platform/TextUtil.h"

namespace qv {

namespace {

bool isBlank(QChar c) {
    return c.unicode() <= 32;
}

} // namespace

QString trimBlanks(const QString &s) {
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

QStringList splitDelimited(const QString &text, QChar delimiter) {
    const QChar quote = QLatin1Char('"');
    const qsizetype nul = text.indexOf(QChar(0));
    const qsizetype n = nul < 0 ? text.size() : nul;

    QStringList items;
    qsizetype p = 0;
    while (p < n && isBlank(text[p]))
        ++p;
    while (p < n) {
        QString item;
        if (text[p] == quote) {
            ++p;
            while (p < n) {
                if (text[p] == quote) {
                    if (p + 1 < n && text[p + 1] == quote) {
                        item += quote;
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += text[p++];
            }
        } else {
            const qsizetype start = p;
            while (p < n && !isBlank(text[p]) && text[p] != delimiter)
                ++p;
            item = text.mid(start, p - start);
        }
        items << item;
        while (p < n && isBlank(text[p]))
            ++p;
        if (p < n && text[p] == delimiter) {
            if (p + 1 == n) items << QString(); // a delimiter at the very end gives an empty last item
            do {
                ++p;
            } while (p < n && isBlank(text[p]));
        }
    }
    return items;
}

std::optional<int> parseInt(const QString &text, IntText form) {
    const QString t = form == IntText::Exact     ? text
                      : form == IntText::Trimmed ? text.trimmed()
                                                 : trimBlanks(text);
    bool ok = false;
    if (form == IntText::Settings && t.size() > 2 && t[0] == QLatin1Char('0') &&
        (t[1] == QLatin1Char('x') || t[1] == QLatin1Char('X'))) {
        const QString digits = t.mid(2);
        if (digits.size() > 8) return std::nullopt;
        for (const QChar c : digits) {
            const char16_t u = c.unicode();
            if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F')))
                return std::nullopt;
        }
        const uint bits = digits.toUInt(&ok, 16);
        return ok ? std::optional<int>(qint32(quint32(bits))) : std::nullopt;
    }
    const qsizetype start = (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) ? 1 : 0;
    if (t.size() <= start) return std::nullopt;
    for (qsizetype i = start; i < t.size(); ++i)
        if (t[i] < QLatin1Char('0') || t[i] > QLatin1Char('9')) return std::nullopt;
    const int v = t.toInt(&ok, 10);
    return ok ? std::optional<int>(v) : std::nullopt;
}

QString dateTimeText(const QDateTime &dt, const QLocale &locale) {
    QString s = locale.toString(dt.date(), QLocale::ShortFormat);
    if (dt.time() != QTime(0, 0)) {
        // A time alone has no zone: drop the zone fields that some long formats carry.
        const QString fmt = locale.timeFormat(QLocale::LongFormat);
        QString clean;
        bool quoted = false;
        for (const QChar c : fmt) {
            if (c == QLatin1Char('\'')) quoted = !quoted;
            if (!quoted && c == QLatin1Char('t')) continue;
            clean += c;
        }
        s += QLatin1Char(' ') + locale.toString(dt.time(), clean.trimmed());
    }
    return s;
}

QString wireDateTimeText(const QDateTime &dt) {
    const QLocale c = QLocale::c();
    QString s = c.toString(dt.date(), QStringLiteral("yyyy/M/d"));
    if (dt.time() != QTime(0, 0)) s += QLatin1Char(' ') + c.toString(dt.time(), QStringLiteral("H:mm:ss"));
    return s;
}

} // namespace qv
