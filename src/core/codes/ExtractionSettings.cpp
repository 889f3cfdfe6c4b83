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

QString TSysInfo::codeNear(const QString &s, qsizetype at, qsizetype len, qint8 type, bool *found,
                           qsizetype *where) {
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
    qsizetype start = -1;
    bool haveCandidate = false;
    if (isPreferred(forward)) {
        candidate = forward;
        start = fStart;
        haveCandidate = true;
    }
    if (isPreferred(backward)) {
        // At equal distance the run before the keyword wins.
        if (!haveCandidate || backwardDistance <= forwardDistance) {
            candidate = backward;
            start = j + 1;
            haveCandidate = true;
        }
    }
    if (!haveCandidate) {
        candidate = forward.isEmpty() ? backward : forward;
        start = forward.isEmpty() ? j + 1 : fStart;
    }
    if (where) *where = start;
    return candidate;
}

QStringList TSysInfo::commonKeywords() {
    return qv::codes::commonKeywords();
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

QString TSysInfo::plainCode(const QString &str, qv::codes::CodePick *pick) const {
    if (str.isEmpty()) return {};
    QString s = str;
    qsizetype dropped = 0;
    // The digits of a bracketed sender number are never searched.
    if (s.contains(QStringLiteral("[发送号码"))) {
        const qsizetype close = s.indexOf(QLatin1Char(']'));
        if (close >= 0) {
            s.remove(0, close + 1);
            dropped = close + 1;
        }
    }
    for (const QString &k : SLKey) {
        if (k.isEmpty()) continue;
        const qsizetype at = s.indexOf(k, 0, Qt::CaseSensitive);
        if (at < 0) continue;
        bool found = false;
        qsizetype where = -1;
        const QString code = codeNear(s, at, k.size(), CodeType, &found, &where);
        if (!found) continue;
        if (pick) {
            pick->code = code;
            pick->codeStart = dropped + where;
            pick->codeLength = code.size();
            pick->keywordStart = dropped + at;
            pick->keywordLength = k.size();
        }
        return code;
    }
    return {};
}

QString TSysInfo::GetCodeBySms(const QString &str) const {
    if (SmartCode) return qv::codes::smartPick(str, SLKey, CodeType).code;
    return plainCode(str, nullptr);
}

qv::codes::CodePick TSysInfo::pickCode(const QString &str) const {
    if (SmartCode) return qv::codes::smartPick(str, SLKey, CodeType);
    qv::codes::CodePick pick;
    plainCode(str, &pick);
    pick.tokens = qv::codes::codeTokens(str);
    return pick;
}
