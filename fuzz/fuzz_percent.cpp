// The percent-decoding of SMS poll replies: every text comes back from its "%XX" and "%uXXXX" forms, and a
// text without "%" is left as it is.
#include "FuzzSupport.h"
#include "core/codes/CodePageLogic.h"

using fuzz::require;
using qv::codepage::percentDecode;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = fuzz::utf8(data, size);
    const QString decoded = percentDecode(text);
    qv::codepage::readMsgReply(text);
    if (!text.contains(QLatin1Char('%'))) require(decoded == text);

    QString bytesEscaped, unitsEscaped;
    for (const char b : text.toUtf8())
        bytesEscaped += QStringLiteral("%%1").arg(uint(uchar(b)), 2, 16, QLatin1Char('0'));
    for (const QChar c : text)
        unitsEscaped += QStringLiteral("%u%1").arg(uint(c.unicode()), 4, 16, QLatin1Char('0')).toUpper();
    require(percentDecode(bytesEscaped) == text);
    require(percentDecode(unitsEscaped) == text);
    return 0;
}
