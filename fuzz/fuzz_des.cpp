// The DES hex decoding of the saved password: any text either fails with its error text or gives a
// password that enciphers back to the same form.
#include "FuzzSupport.h"
#include "core/shell/PasswordCipher.h"

using fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray input = fuzz::bytes(data, size);
    const QByteArray key("mpzt8163");
    QString error;

    // Any run of digits: a value and no error, or the failure value with the error text.
    const int value = HexPairValue(input.left(8), &error);
    require(value >= 0 ? error.isEmpty() : value == -1 && error == QLatin1String(DesErrorNotHex));

    const QByteArray plain = DesDecodeHex(input, key, &error);
    require(plain.isNull() ? error == QLatin1String(DesErrorNotHex) : error.isEmpty());
    if (!plain.isEmpty()) {
        const QByteArray hex = DesEncodeHex(plain, key, &error);
        require(error.isEmpty() && DesDecodeHex(hex, key) == plain);
    }

    // And the input itself as a password.
    const QByteArray stored = DesEncodeHex(input, key, &error);
    if (input.endsWith('\0')) require(stored.isNull() && error == QLatin1String(DesErrorLastCharNull));
    else require(DesDecodeHex(stored, key) == input);
    return 0;
}
