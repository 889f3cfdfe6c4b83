// GetCodeBySms under varied extraction settings. The first byte holds the switches (bit 0: letters count,
// bit 1: smart extraction, bit 2: the user's own keywords instead of the default ones), the second the length
// of those keywords; they follow it, and the rest is the SMS.
#include "FuzzSupport.h"
#include "core/codes/ExtractionSettings.h"

using fuzz::require;

namespace {

// The code a token's text stands for: its digits and letters, full-width ones as plain, nothing else.
bool sameCode(QStringView place, const QString &code) {
    QString plain;
    for (QChar c : place) {
        char16_t u = c.unicode();
        if (u >= 0xFF10 && u <= 0xFF19)
            u = u'0' + (u - 0xFF10);
        else if (u >= 0xFF21 && u <= 0xFF3A)
            u = u'A' + (u - 0xFF21);
        else if (u >= 0xFF41 && u <= 0xFF5A)
            u = u'a' + (u - 0xFF41);
        if ((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z'))
            plain += QChar(u);
        else if (u != u' ' && u != u'-' && u != 0x3000 && u != 0xFF0D)
            return false;
    }
    return plain == code && !code.isEmpty();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2) return 0;
    const uint8_t flags = data[0];
    const size_t keyLength = qMin<size_t>(data[1], size - 2);
    TSysInfo sys;
    sys.CodeType = qint8(flags & 1);
    sys.SmartCode = flags & 2;
    const QString keys = flags & 4 ? fuzz::utf8(data + 2, keyLength) : TSysInfo::defaultGetKey();
    sys.setGetKey(keys);
    require(sys.GetKey() == keys);
    const QString sms = fuzz::utf8(data + 2 + keyLength, size - 2 - keyLength);

    // A code is taken from the SMS itself: the plain search cuts out a run of code characters; the smart one
    // a token whose place it reports, digits and letters written there (full-width forms, a blank or dash
    // between two groups).
    const QString code = sys.GetCodeBySms(sms);
    const qv::codes::CodePick pick = sys.pickCode(sms);
    require(pick.code == code);
    if (!sys.SmartCode) {
        require(code.isEmpty() || sms.contains(code));
        for (const QChar c : code)
            require(TSysInfo::isCodeChar(c, sys.CodeType));
    }
    if (!code.isEmpty()) {
        require(pick.codeStart >= 0 && pick.codeLength > 0 && pick.codeStart + pick.codeLength <= sms.size());
        // Only the smart search takes a text that is nothing but its code, without a keyword.
        if (pick.keywordStart >= 0)
            require(pick.keywordStart + pick.keywordLength <= sms.size());
        else
            require(sys.SmartCode);
        if (sys.SmartCode) require(sameCode(QStringView(sms).mid(pick.codeStart, pick.codeLength), code));
    }
    for (const qv::codes::CodeToken &t : pick.tokens) {
        require(t.start >= 0 && t.length > 0 && t.start + t.length <= sms.size());
        require(sameCode(QStringView(sms).mid(t.start, t.length), t.code));
    }
    require(TSysInfo::withoutSignatures(sms, sys.CodeType).size() <= sms.size());
    return 0;
}
