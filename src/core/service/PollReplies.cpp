#include "core/service/PollReplies.h"
#include "core/service/Records.h"

#include <QJsonObject>
#include <QStringBuilder>
#include <QVarLengthArray>
#include <algorithm>
#include <array>
#include <limits>
#include <string_view>
#include <utility>

namespace qv::service {

using codejson::intReading;
using codejson::textReading;

namespace {

int hexValue(QChar c) {
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

// Reads count hexadecimal digits at pos; -1 when one of them is not a digit.
int readHex(QStringView s, qsizetype pos, int count) {
    int v = 0;
    for (int k = 0; k < count; ++k) {
        const int h = hexValue(s.at(pos + k));
        if (h < 0) return -1;
        v = v * 16 + h;
    }
    return v;
}

void appendCodePoint(QByteArray &out, char32_t cp) {
    const QString one = QString::fromUcs4(&cp, 1);
    out += one.toUtf8();
}

// The reader of the usual reply shape. Every poll of every rented number goes through here, so the common
// replies are read by hand; whatever it does not fully understand it leaves to QJsonDocument, and where it
// does answer it gives what QJsonDocument would.
class LeanReader {
  public:
    using Buffer = QVarLengthArray<char16_t, 256>;

    explicit LeanReader(QStringView text) : m_p(text.utf16()), m_end(m_p + text.size()) {}

    // The object {"name":value,...} that makes up the whole text; onMember(name) reads each value. Names must
    // be written without escapes, so that a name can be told apart without decoding it.
    template <typename OnMember> bool readWholeObject(OnMember &&onMember) {
        skipSpace();
        if (!eat(u'{')) return false;
        skipSpace();
        if (!eat(u'}')) {
            for (;;) {
                QStringView name;
                if (!readPlainName(&name)) return false;
                skipSpace();
                if (!eat(u':')) return false;
                skipSpace();
                if (!onMember(name)) return false;
                skipSpace();
                if (eat(u'}')) break;
                if (!eat(u',')) return false;
                skipSpace();
            }
        }
        skipSpace();
        return m_p == m_end;
    }

    // A string value, its escapes decoded into out.
    bool readString(Buffer *out) {
        if (!eat(u'"')) return false;
        for (;;) {
            const char16_t *run = m_p;
            while (m_p < m_end && plain(*m_p))
                ++m_p;
            out->append(run, m_p - run);
            if (m_p == m_end) return false;
            const char16_t c = *m_p++;
            if (c == u'"') return true;
            if (c == u'\\') {
                if (!readEscape(out)) return false;
                continue;
            }
            if (!QChar::isHighSurrogate(c) || m_p == m_end || !QChar::isLowSurrogate(*m_p)) return false;
            out->append(c);
            out->append(*m_p++);
        }
    }

    // An integer in int range, written plainly: no fraction, exponent, plus sign or leading zeros.
    bool readInt(int *out) {
        const bool negative = eat(u'-');
        qint64 v = 0;
        if (!readDigits(&v, 10)) return false;
        v = negative ? -v : v;
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
        *out = int(v);
        return true;
    }

    // A value that is read past: a string, a plain integer, true, false or null.
    bool skipScalar() {
        if (m_p == m_end) return false;
        switch (*m_p) {
        case u'"': {
            Buffer unused;
            return readString(&unused);
        }
        case u't':
            return eatWord(u"true");
        case u'f':
            return eatWord(u"false");
        case u'n':
            return eatWord(u"null");
        default: {
            eat(u'-');
            qint64 v = 0;
            return readDigits(&v, 18); // beyond that the general reading may take it as a double
        }
        }
    }

  private:
    void skipSpace() {
        while (m_p < m_end && (*m_p == u' ' || *m_p == u'\n' || *m_p == u'\r' || *m_p == u'\t'))
            ++m_p;
    }

    bool eat(char16_t c) {
        if (m_p == m_end || *m_p != c) return false;
        ++m_p;
        return true;
    }

    bool eatWord(std::u16string_view word) {
        if (qsizetype(m_end - m_p) < qsizetype(word.size()) || !std::equal(word.begin(), word.end(), m_p))
            return false;
        m_p += word.size();
        return true;
    }

    // "0" or a digit 1-9 followed by digits, at most maxDigits of them.
    bool readDigits(qint64 *v, int maxDigits) {
        if (m_p == m_end || *m_p < u'0' || *m_p > u'9') return false;
        if (*m_p == u'0') {
            ++m_p;
            return true;
        }
        for (int digits = 0; m_p < m_end && *m_p >= u'0' && *m_p <= u'9'; ++digits) {
            if (digits == maxDigits) return false;
            *v = *v * 10 + (*m_p++ - u'0');
        }
        return true;
    }

    bool readPlainName(QStringView *name) {
        if (!eat(u'"')) return false;
        const char16_t *start = m_p;
        while (m_p < m_end && plain(*m_p))
            ++m_p;
        if (!eat(u'"')) return false;
        *name = QStringView(start, m_p - 1 - start);
        return true;
    }

    // A character that stands in a string for itself. Control characters and byte order marks are left to the
    // general reading (it keeps the former and drops the latter at the start of a string), and surrogates
    // are looked at in pairs.
    static bool plain(char16_t c) {
        static constexpr std::array<bool, 128> plainAscii = [] {
            std::array<bool, 128> t{};
            for (char16_t a = 0x20; a < 0x80; ++a)
                t[a] = a != u'"' && a != u'\\';
            return t;
        }();
        if (c < 0x80) return plainAscii[c];
        return c != 0xFEFF && !QChar::isSurrogate(c);
    }

    // The escape after a backslash; unknown escapes (which the general reading takes literally), "\uFEFF"
    // and lone surrogates give up.
    bool readEscape(Buffer *out) {
        if (m_p == m_end) return false;
        static constexpr std::u16string_view letters = u"\"\\/bfnrt", meanings = u"\"\\/\b\f\n\r\t";
        const char16_t letter = *m_p++;
        if (const auto k = letters.find(letter); k != letters.npos) {
            out->append(meanings[k]);
            return true;
        }
        if (letter != u'u') return false;
        char16_t unit;
        if (!readHexUnit(&unit) || unit == 0xFEFF || QChar::isLowSurrogate(unit)) return false;
        out->append(unit);
        if (!QChar::isHighSurrogate(unit)) return true;
        char16_t low;
        if (!eat(u'\\') || !eat(u'u') || !readHexUnit(&low) || !QChar::isLowSurrogate(low)) return false;
        out->append(low);
        return true;
    }

    bool readHexUnit(char16_t *unit) {
        if (m_end - m_p < 4) return false;
        const int v = readHex(QStringView(m_p, 4), 0, 4);
        m_p += 4;
        *unit = char16_t(v);
        return v >= 0;
    }

    const char16_t *m_p;
    const char16_t *m_end;
};

// The inner object: "code" a plain integer, "data" a string, other members plain values; both may be missing
// as in the general reading.
bool readLeanInner(QStringView text, InnerReply *out) {
    LeanReader r(text);
    bool seenCode = false, seenData = false;
    int code = 0;
    LeanReader::Buffer data;
    const bool read = r.readWholeObject([&](QStringView name) {
        if (name == u"code") return !std::exchange(seenCode, true) && r.readInt(&code);
        if (name == u"data") return !std::exchange(seenData, true) && r.readString(&data);
        return r.skipScalar();
    });
    if (!read) return false;
    out->readable = true;
    out->code = code;
    out->data =
        seenData ? QString(reinterpret_cast<const QChar *>(data.constData()), data.size()) : QString();
    return true;
}

// Whether the decoding below gives the text back as it is: no escape in it, and nothing its UTF-8 round trip
// changes (a lone surrogate becomes '?', a leading byte order mark is dropped).
bool decodesToItself(const QString &reply) {
    if (reply.startsWith(QChar(0xFEFF))) return false;
    return std::none_of(reply.begin(), reply.end(),
                        [](QChar c) { return c == QLatin1Char('%') || c.isSurrogate(); });
}

} // namespace

QString percentDecode(const QString &reply) {
    if (decodesToItself(reply)) return reply;
    QByteArray bytes;
    bytes.reserve(reply.size());
    const qsizetype n = reply.size();
    char16_t pendingHigh = 0; // a "%u" high surrogate waiting for its low half
    auto flushHigh = [&] {
        if (pendingHigh) {
            appendCodePoint(bytes, 0xFFFD);
            pendingHigh = 0;
        }
    };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = reply.at(i);
        if (c == QLatin1Char('%')) {
            const bool wide =
                i + 1 < n && (reply.at(i + 1) == QLatin1Char('u') || reply.at(i + 1) == QLatin1Char('U'));
            const int len = wide ? 6 : 3;
            if (i + len > n) {
                // An escape cut off by the end of the text is kept as it stands rather than lost.
                flushHigh();
                bytes += reply.mid(i).toUtf8();
                break;
            }
            const int v = wide ? readHex(reply, i + 2, 4) : readHex(reply, i + 1, 2);
            i += len;
            if (v < 0) continue; // not hexadecimal: the escape gives nothing
            if (!wide) {
                flushHigh();
                bytes += char(v);
                continue;
            }
            const char16_t unit = char16_t(v);
            if (QChar::isHighSurrogate(unit)) {
                flushHigh();
                pendingHigh = unit;
            } else if (QChar::isLowSurrogate(unit)) {
                if (pendingHigh) {
                    appendCodePoint(bytes, QChar::surrogateToUcs4(pendingHigh, unit));
                    pendingHigh = 0;
                } else {
                    appendCodePoint(bytes, 0xFFFD);
                }
            } else {
                flushHigh();
                appendCodePoint(bytes, unit);
            }
            continue;
        }
        flushHigh();
        if (c.unicode() < 0x80) {
            bytes += char(c.unicode());
            ++i;
            continue;
        }
        // Unescaped non-ASCII text is kept whole instead of being cut to its low byte.
        qsizetype j = i + 1;
        while (j < n && reply.at(j).unicode() >= 0x80)
            ++j;
        bytes += reply.mid(i, j - i).toUtf8();
        i = j;
    }
    flushHigh();
    return QString::fromUtf8(bytes);
}

bool readInnerReplyLean(QStringView reply, InnerReply *out) {
    LeanReader r(reply);
    bool seenD = false;
    LeanReader::Buffer d;
    const bool read = r.readWholeObject([&](QStringView name) {
        if (name == u"d") return !std::exchange(seenD, true) && r.readString(&d);
        return r.skipScalar();
    });
    return read && seenD && readLeanInner(QStringView(d.constData(), d.size()), out);
}

InnerReply readInnerReplyGeneral(const QString &reply) {
    InnerReply r;
    QJsonObject outer, o;
    if (!codejson::parseObject(reply, &outer) || !codejson::innerObject(outer, &o)) return r;
    r.readable = true;
    r.code = intReading(o.value(QLatin1String("code")));
    r.data = textReading(o.value(QLatin1String("data")));
    return r;
}

InnerReply readInnerReply(const QString &reply) {
    InnerReply r;
    if (readInnerReplyLean(reply, &r)) return r;
    return readInnerReplyGeneral(reply);
}

InnerReply readMsgReply(const QString &reply) {
    if (reply.isEmpty()) return {};
    return readInnerReply(percentDecode(reply));
}

} // namespace qv::service
