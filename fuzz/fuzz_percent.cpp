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

    QByteArray bytesEscaped, unitsEscaped;
    for (const char b : text.toUtf8())
        bytesEscaped += '%' + QByteArray(1, b).toHex();
    for (const QChar c : text)
        unitsEscaped += "%u" + QByteArray::number(c.unicode() + 0x10000, 16).mid(1);
    require(percentDecode(QString::fromLatin1(bytesEscaped)) == text);
    require(percentDecode(QString::fromLatin1(unitsEscaped)) == text);
    return 0;
}
