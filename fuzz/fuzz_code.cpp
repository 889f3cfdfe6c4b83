// GetCodeBySms under varied extraction settings. The first byte holds the switches (bit 0: letters count,
// bit 1: smart extraction, bit 2: the user's own keywords instead of the default ones), the second the length
// of those keywords; they follow it, and the rest is the SMS.
#include "FuzzSupport.h"
#include "core/codes/ExtractionSettings.h"

using fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2) return 0;
    const uint8_t flags = data[0];
    const size_t keyLength = qMin<size_t>(data[1], size - 2);
    TSysInfo sys;
    sys.CodeType = qint8(flags & 1);
    sys.SmartCode = flags & 2;
    const QString keys =
        flags & 4 ? fuzz::utf8(data + 2, keyLength) : TSysInfo::defaultGetKey();
    sys.setGetKey(keys);
    require(sys.GetKey() == keys);
    const QString sms = fuzz::utf8(data + 2 + keyLength, size - 2 - keyLength);

    // A code is a run of code characters taken from the SMS itself.
    const QString code = sys.GetCodeBySms(sms);
    require(code.isEmpty() || sms.contains(code));
    for (const QChar c : code)
        require(TSysInfo::isCodeChar(c, sys.CodeType));
    require(TSysInfo::withoutSignatures(sms, sys.CodeType).size() <= sms.size());
    return 0;
}
