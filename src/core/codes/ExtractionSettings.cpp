#include "core/codes/ExtractionSettings.h"
#include "core/platform/TextUtil.h"

namespace {

// A code is expected to have 4 to 8 characters; shorter or longer runs are taken only when nothing better
// is there.
bool isPreferred(const QString &run) {
    return run.size() > 3 && run.size() <= 8;
}

bool isBlank(QChar c) {
    return c.unicode() <= 0x20 || c.unicode() == 0x3000;
}

bool isAsciiLetter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}

// The bracket forms a sender signature comes in.
struct BracketPair {
    QChar open;
    QChar close;
};
const BracketPair kBrackets[] = {
    {QChar(0x3010), QChar(0x3011)}, // 【】
    {QLatin1Char('['), QLatin1Char(']')},
    {QChar(0xFF3B), QChar(0xFF3D)}, // ［］
};

// A signature names its sender: a short text that is not itself a run of code characters, so that a code
// written in brackets ("[583921]") is never set aside.
constexpr qsizetype kMaxSignature = 24;
bool isSignature(QStringView inner, qint8 codeType) {
    if (inner.isEmpty() || inner.size() > kMaxSignature) return false;
    for (QChar c : inner)
        if (!TSysInfo::isCodeChar(c, codeType)) return true;
    return false;
}

// The first place where k stands as a word of its own (a Latin keyword is not found inside "barcode"), any
// case; -1 when nowhere.
qsizetype findWord(const QString &s, const QString &k) {
    const bool latin = !k.isEmpty() && isAsciiLetter(k.front());
    qsizetype from = 0;
    while (true) {
        const qsizetype at = s.indexOf(k, from, Qt::CaseInsensitive);
        if (at < 0 || !latin) return at;
        const qsizetype end = at + k.size();
        const bool startOk = at == 0 || !isAsciiLetter(s[at - 1]);
        const bool endOk = end >= s.size() || !isAsciiLetter(s[end]);
        if (startOk && endOk) return at;
        from = at + 1;
    }
}

} // namespace

QString TSysInfo::defaultGetKey() {
    return QStringLiteral("验证码,校检码,激活码");
}

bool TSysInfo::isCodeChar(QChar c, qint8 codeType) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return true;
    if (codeType == 0) return false;
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}

QStringList TSysInfo::splitKeywords(const QString &value) {
    QString text = value;
    text.replace(QChar(0xFF0C), QLatin1Char(','));
    return qv::splitDelimited(text, QLatin1Char(','));
}

void TSysInfo::setGetKey(const QString &value) {
    SLKey = splitKeywords(value);
    _GetKey = value;
}

QString TSysInfo::codeNear(const QString &s, qsizetype at, qsizetype len, qint8 type, bool *found) {
    // Forward: skip what cannot be part of a code, then take the unbroken run.
    qsizetype i = at + len;
    int forwardDistance = 0;
    while (i < s.size() && !isCodeChar(s[i], type)) {
        ++i;
        ++forwardDistance;
    }
    const qsizetype fStart = i;
    while (i < s.size() && isCodeChar(s[i], type))
        ++i;
    const QString forward = s.mid(fStart, i - fStart);

    // Backward, from the keyword towards the start; the run keeps its order in the text.
    qsizetype j = at - 1;
    int backwardDistance = 0;
    while (j >= 0 && !isCodeChar(s[j], type)) {
        --j;
        ++backwardDistance;
    }
    const qsizetype bEnd = j + 1;
    while (j >= 0 && isCodeChar(s[j], type))
        --j;
    const QString backward = s.mid(j + 1, bEnd - (j + 1));

    *found = !forward.isEmpty() || !backward.isEmpty();
    if (!*found) return {};

    QString candidate;
    bool haveCandidate = false;
    if (isPreferred(forward)) {
        candidate = forward;
        haveCandidate = true;
    }
    if (isPreferred(backward)) {
        // At equal distance the run before the keyword wins.
        if (!haveCandidate || backwardDistance <= forwardDistance) {
            candidate = backward;
            haveCandidate = true;
        }
    }
    if (!haveCandidate) candidate = forward.isEmpty() ? backward : forward;
    return candidate;
}

QStringList TSysInfo::commonKeywords() {
    return {QStringLiteral("验证码"),
            QStringLiteral("校验码"),
            QStringLiteral("动态码"),
            QStringLiteral("确认码"),
            QStringLiteral("verification code"),
            QStringLiteral("code")};
}

QString TSysInfo::withoutSignatures(const QString &text, qint8 codeType) {
    QString s = text;
    bool changed = true;
    while (changed) {
        changed = false;
        qsizetype a = 0;
        while (a < s.size() && isBlank(s[a]))
            ++a;
        qsizetype b = s.size();
        while (b > a && isBlank(s[b - 1]))
            --b;
        if (a >= b) break;
        // A bracketed part that is the whole text is the message itself, not its signature.
        for (const BracketPair &p : kBrackets) {
            if (s[a] == p.open) {
                const qsizetype close = s.indexOf(p.close, a + 1);
                if (close > a && close < b - 1 &&
                    isSignature(QStringView(s).mid(a + 1, close - a - 1), codeType)) {
                    s.remove(a, close - a + 1);
                    changed = true;
                    break;
                }
            }
            if (b - 1 > a && s[b - 1] == p.close) {
                const qsizetype open = s.lastIndexOf(p.open, b - 2);
                if (open > a && isSignature(QStringView(s).mid(open + 1, b - 2 - open), codeType)) {
                    s.remove(open, b - open);
                    changed = true;
                    break;
                }
            }
        }
    }
    return s;
}

QString TSysInfo::GetCodeBySms(const QString &str) const {
    if (str.isEmpty()) return {};
    QString s = str;
    // The digits of a bracketed sender number are never searched.
    if (s.contains(QStringLiteral("[发送号码"))) {
        const qsizetype close = s.indexOf(QLatin1Char(']'));
        if (close >= 0) s.remove(0, close + 1);
    }
    const qint8 type = CodeType;
    if (SmartCode) s = withoutSignatures(s, type);

    for (const QString &k : SLKey) {
        if (k.isEmpty()) continue;
        const qsizetype at = s.indexOf(k, 0, Qt::CaseSensitive);
        if (at < 0) continue;
        bool found = false;
        const QString code = codeNear(s, at, k.size(), type, &found);
        if (found) return code;
    }
    if (!SmartCode) return {};

    // The common keywords the user did not list; the Latin ones in any case, as whole words.
    for (const QString &k : commonKeywords()) {
        if (SLKey.contains(k)) continue;
        const qsizetype at = findWord(s, k);
        if (at < 0) continue;
        bool found = false;
        const QString code = codeNear(s, at, k.size(), type, &found);
        if (found) return code;
    }
    return {};
}
