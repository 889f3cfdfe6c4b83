// Minisign key and signature files. The first byte chooses: 0, the rest is a public key file; 1, a secret
// key file; otherwise a signature file checked against the test key and a fixed text. A key read back from
// its own text is the same key; a signature that holds for the text never holds for another one.
#include "FuzzSupport.h"
#include "../tests/support/TestSigningKey.h"
#include "core/platform/Minisign.h"

using fuzz::require;
namespace ms = qv::minisign;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    const QString text = fuzz::utf8(data + 1, size - 1);
    switch (data[0] % 3) {
    case 0:
        if (const auto pk = ms::parsePublicKey(text)) {
            const auto again = ms::parsePublicKey(ms::publicKeyText(*pk));
            require(again && again->keyNum == pk->keyNum && again->key == pk->key);
        }
        break;
    case 1:
        if (const auto sk = ms::parseSecretKey(text)) {
            const auto again = ms::parseSecretKey(ms::secretKeyText(*sk));
            require(again && again->keyNum == sk->keyNum && again->key == sk->key);
        }
        break;
    default: {
        static const auto pk = ms::parsePublicKey(testkey::testOnlyPublicKey());
        require(pk.has_value());
        const QByteArray signedText("quorvane fuzz seed\n");
        if (ms::verify(*pk, text, signedText) == ms::Verdict::Valid)
            require(ms::verify(*pk, text, signedText + 'x') == ms::Verdict::BadSignature);
        break;
    }
    }
    return 0;
}
