#include "core/codes/ExtractionSettings.h"
#include "core/platform/TextUtil.h"

namespace {

// A code is expected to have 4 to 8 characters; shorter or longer runs are taken only when nothing better
// is there.
bool isPreferred(const QString &run) {
    return run.size() > 3 && run.size() <= 8;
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

QString TSysInfo::GetCodeBySms(const QString &str) const {
    if (str.isEmpty()) return {};
    QString s = str;
    // The digits of a bracketed sender number are never searched.
    if (s.contains(QStringLiteral("[发送号码"))) {
        const qsizetype close = s.indexOf(QLatin1Char(']'));
        if (close >= 0) s.remove(0, close + 1);
    }
    const qint8 type = CodeType;
    for (const QString &k : SLKey) {
        if (k.isEmpty()) continue;
        const qsizetype at = s.indexOf(k, 0, Qt::CaseSensitive);
        if (at < 0) continue;

        // Forward: skip what cannot be part of a code, then take the unbroken run.
        qsizetype i = at + k.size();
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

        if (forward.isEmpty() && backward.isEmpty()) continue;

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
    return {};
}
