/*
 * Reads and writes minisign key and signature texts, and signs and checks data with Ed25519
 * through libsodium. Signing takes the message, or its BLAKE2b-512 hash, to signatureText(), which
 * makes two signatures: one over the message, one over that signature plus the trusted comment.
 * Checking parses the text, compares key numbers, picks hash or raw content by the algorithm tag
 * and tests both signatures in check(). libsodium has to be initialised first, which key parsing,
 * signing and verifying do through ready().
 */
#include "core/platform/Minisign.h"
#include <QFile>
#include <QStringList>
#include <sodium.h>

namespace qv::minisign {
namespace {

constexpr int KeyNumBytes = 8;
constexpr int SigBytes = crypto_sign_BYTES; // 64
const QByteArray AlgLegacy("Ed");
const QByteArray AlgHashed("ED");
// The length is given because a construction from the bare literal would stop at the first zero
// byte and give an empty array.
const QByteArray KdfNone("\0\0", 2);
const QByteArray ChkBlake("B2");

// sodium_init() returns 0 the first time, 1 when the library is already set up and -1 on failure,
// hence the test for 0 or more. The static keeps the first result for every later call.
bool ready() {
    static const bool ok = sodium_init() >= 0;
    return ok;
}

// Strict base64 (the standard alphabet with padding); nothing on failure.
std::optional<QByteArray> fromBase64(const QString &text) {
    const auto r = QByteArray::fromBase64Encoding(
        text.trimmed().toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    // Empty text is no decoding error and gives an empty array; the size checks in the callers
    // turn it away.
    if (!r) return std::nullopt;
    return r.decoded;
}

// The lines of a key or signature file without their line ends; blank lines at the end dropped.
QStringList linesOf(const QString &text) {
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = t.split(QLatin1Char('\n'));
    // A text ending in a line feed splits into one empty string too many, and parseSignature()
    // wants exactly four lines. Blank lines further up are kept and make it fail there.
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    return lines;
}

// The base64 payload of a key file: the line after the comment, or the only line.
QString keyPayload(const QString &text) {
    const QStringList lines = linesOf(text);
    // Takes the first line that is neither blank nor the untrusted comment, so a bare base64 line
    // works as well as a whole key file. Lines after it are ignored.
    for (const QString &l : lines)
        if (!l.startsWith(QLatin1String("untrusted comment:")) && !l.trimmed().isEmpty()) return l.trimmed();
    return {};
}

// Unkeyed BLAKE2b of outLen bytes: 32 for the secret key's checksum, 64 for a message. The length
// goes into the hash itself, so the 32-byte result is not the start of the 64-byte one.
QByteArray blake2b(const QByteArray &data, size_t outLen) {
    QByteArray out(int(outLen), '\0');
    crypto_generichash(reinterpret_cast<unsigned char *>(out.data()), outLen,
                       reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size()),
                       nullptr, 0);
    return out;
}

// BLAKE2b-512 of a file, read in pieces; nothing when it cannot be read.
std::optional<QByteArray> deviceHash(QIODevice &f);

std::optional<QByteArray> fileHash(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return deviceHash(f);
}

std::optional<QByteArray> deviceHash(QIODevice &f) {
    // A seekable device is rewound, so the hash covers its whole content wherever the caller left
    // the position. A sequential one is hashed from where it stands.
    if (!f.isReadable() || (!f.isSequential() && !f.seek(0))) return std::nullopt;
    crypto_generichash_state st;
    crypto_generichash_init(&st, nullptr, 0, crypto_generichash_BYTES_MAX);
    QByteArray buf(1 << 16, '\0');
    for (;;) {
        // Pieces of at most 64 KiB keep memory use flat for large files. A read error drops the
        // whole hash, since a hash of the part read so far would look like one of a shorter file.
        const qint64 n = f.read(buf.data(), buf.size());
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        crypto_generichash_update(&st, reinterpret_cast<const unsigned char *>(buf.constData()), size_t(n));
    }
    QByteArray out(crypto_generichash_BYTES_MAX, '\0');
    crypto_generichash_final(&st, reinterpret_cast<unsigned char *>(out.data()), size_t(out.size()));
    return out;
}

// sk must hold the full 64 bytes: libsodium gets a bare pointer and reads that many without
// knowing the array's size. parseSecretKey() and generateKey() both give that length.
QByteArray detached(const QByteArray &sk, const QByteArray &message) {
    QByteArray sig(SigBytes, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char *>(sig.data()), nullptr,
                         reinterpret_cast<const unsigned char *>(message.constData()),
                         (unsigned long long)message.size(),
                         reinterpret_cast<const unsigned char *>(sk.constData()));
    return sig;
}

// libsodium reads 64 bytes of sig and 32 of pk whatever the arrays hold. The size checks in
// parseSignature() and parsePublicKey() guarantee them; a PublicKey filled in by hand must keep to
// the same lengths.
bool checks(const QByteArray &pk, const QByteArray &sig, const QByteArray &message) {
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(sig.constData()),
                                       reinterpret_cast<const unsigned char *>(message.constData()),
                                       (unsigned long long)message.size(),
                                       reinterpret_cast<const unsigned char *>(pk.constData())) == 0;
}

// The key number is stored with its lowest byte first, so it is read from the end: bytes 01 02 03
// 04 05 06 07 08 give "0807060504030201". Zeros on the left keep it at 16 digits.
QString keyIdText(const QByteArray &keyNum) {
    quint64 id = 0;
    for (int i = KeyNumBytes - 1; i >= 0; --i)
        id = (id << 8) | quint8(keyNum.at(i));
    return QStringLiteral("%1").arg(id, 16, 16, QLatin1Char('0')).toUpper();
}

// A parsed signature file.
struct Parsed {
    QByteArray alg, keyNum, sig, trustedComment, globalSig;
};

// Checks only the form: four lines, both prefixes, 2 + 8 + 64 = 74 bytes in the first blob and 64
// in the second. The signatures themselves are tested later, in check().
std::optional<Parsed> parseSignature(const QString &text) {
    const QStringList lines = linesOf(text);
    if (lines.size() != 4 || !lines[0].startsWith(QLatin1String("untrusted comment:"))) return std::nullopt;
    static const QString trustedPrefix = QStringLiteral("trusted comment: ");
    if (!lines[2].startsWith(trustedPrefix)) return std::nullopt;
    const auto sigBlob = fromBase64(lines[1]);
    const auto global = fromBase64(lines[3]);
    if (!sigBlob || !global || sigBlob->size() != 2 + KeyNumBytes + SigBytes || global->size() != SigBytes)
        return std::nullopt;
    Parsed p;
    p.alg = sigBlob->left(2);
    if (p.alg != AlgLegacy && p.alg != AlgHashed) return std::nullopt;
    p.keyNum = sigBlob->mid(2, KeyNumBytes);
    p.sig = sigBlob->mid(2 + KeyNumBytes);
    // Not trimmed: the global signature covers these exact bytes, so losing a trailing space would
    // make a good signature fail.
    p.trustedComment = lines[2].mid(trustedPrefix.size()).toUtf8();
    p.globalSig = *global;
    return p;
}

// signedMessage is the hash for "ED" and the content for "Ed"; the caller has picked it and
// compared the key numbers. The second test covers signature and comment together, so a comment
// taken from another signature does not pass.
Verdict check(const PublicKey &pk, const Parsed &p, const QByteArray &signedMessage) {
    if (!checks(pk.key, p.sig, signedMessage)) return Verdict::BadSignature;
    if (!checks(pk.key, p.globalSig, p.sig + p.trustedComment)) return Verdict::BadSignature;
    return Verdict::Valid;
}

// For AlgHashed the caller passes the hash as message; nothing is hashed here.
QString signatureText(const SecretKey &sk, const QByteArray &alg, const QByteArray &message,
                      const QString &trustedComment) {
    const QByteArray sig = detached(sk.key, message);
    QString comment = trustedComment;
    // A line break in the comment would add a fifth line that parseSignature() refuses. It is
    // replaced before signing, so the bytes signed are the bytes written.
    comment.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QByteArray global = detached(sk.key, sig + comment.toUtf8());
    return QStringLiteral("untrusted comment: signature from minisign secret key\n") +
           QString::fromLatin1((alg + sk.keyNum + sig).toBase64()) + QStringLiteral("\ntrusted comment: ") +
           comment + QLatin1Char('\n') + QString::fromLatin1(global.toBase64()) + QLatin1Char('\n');
}

} // namespace

std::optional<PublicKey> parsePublicKey(const QString &text) {
    if (!ready()) return std::nullopt;
    const auto blob = fromBase64(keyPayload(text));
    // 2 + 8 + 32 = 42 bytes. Keys carry the tag "Ed" whichever kind of signature they are used
    // for.
    if (!blob || blob->size() != 2 + KeyNumBytes + int(crypto_sign_PUBLICKEYBYTES) ||
        blob->left(2) != AlgLegacy)
        return std::nullopt;
    return PublicKey{blob->mid(2, KeyNumBytes), blob->mid(2 + KeyNumBytes)};
}

QString publicKeyLine(const PublicKey &pk) {
    return QString::fromLatin1((AlgLegacy + pk.keyNum + pk.key).toBase64());
}

QString publicKeyText(const PublicKey &pk) {
    return QStringLiteral("untrusted comment: minisign public key ") + keyIdText(pk.keyNum) +
           QLatin1Char('\n') + publicKeyLine(pk) + QLatin1Char('\n');
}

std::optional<SecretKey> parseSecretKey(const QString &text) {
    if (!ready()) return std::nullopt;
    const auto blob = fromBase64(keyPayload(text));
    // alg, kdf, checksum kind, salt 32, opslimit 8, memlimit 8, key number, secret key, checksum 32
    constexpr int head = 2 + 2 + 2 + 32 + 8 + 8;
    constexpr int skBytes = int(crypto_sign_SECRETKEYBYTES);
    // head is 54, so the blob has 54 + 8 + 64 + 32 = 158 bytes. The fixed offsets below rely on
    // this check.
    if (!blob || blob->size() != head + KeyNumBytes + skBytes + 32) return std::nullopt;
    if (blob->left(2) != AlgLegacy || blob->mid(4, 2) != ChkBlake) return std::nullopt;
    if (blob->mid(2, 2) != KdfNone) return std::nullopt; // a password-protected key: not read here
    SecretKey sk{blob->mid(head, KeyNumBytes), blob->mid(head + KeyNumBytes, skBytes)};
    const QByteArray chk = blob->mid(head + KeyNumBytes + skBytes);
    // The checksum covers tag, key number and key, so a damaged key is refused here instead of
    // producing signatures that fail later.
    if (blake2b(AlgLegacy + sk.keyNum + sk.key, 32) != chk) return std::nullopt;
    return sk;
}

QString secretKeyText(const SecretKey &sk) {
    // Must keep the field order and the checksum input that parseSecretKey() expects.
    QByteArray blob = AlgLegacy + KdfNone + ChkBlake;
    blob += QByteArray(32 + 8 + 8, '\0'); // no password: no salt and no limits
    blob += sk.keyNum + sk.key + blake2b(AlgLegacy + sk.keyNum + sk.key, 32);
    return QStringLiteral("untrusted comment: minisign secret key without password\n") +
           QString::fromLatin1(blob.toBase64()) + QLatin1Char('\n');
}

PublicKey publicKeyOf(const SecretKey &sk) {
    // The Ed25519 secret key carries its public half in its second 32 bytes.
    return PublicKey{sk.keyNum, sk.key.mid(32)};
}

SecretKey generateKey() {
    ready();
    SecretKey sk;
    sk.keyNum = QByteArray(KeyNumBytes, '\0');
    randombytes_buf(sk.keyNum.data(), size_t(KeyNumBytes));
    // libsodium writes the public half here as well; it is dropped because publicKeyOf() can take
    // it from the secret key.
    QByteArray pk(crypto_sign_PUBLICKEYBYTES, '\0');
    sk.key = QByteArray(crypto_sign_SECRETKEYBYTES, '\0');
    crypto_sign_keypair(reinterpret_cast<unsigned char *>(pk.data()),
                        reinterpret_cast<unsigned char *>(sk.key.data()));
    return sk;
}

QString sign(const SecretKey &sk, const QByteArray &data, const QString &trustedComment, bool legacy) {
    if (!ready()) return {};
    if (legacy) return signatureText(sk, AlgLegacy, data, trustedComment);
    return signatureText(sk, AlgHashed, blake2b(data, crypto_generichash_BYTES_MAX), trustedComment);
}

QString signFile(const SecretKey &sk, const QString &path, const QString &trustedComment) {
    if (!ready()) return {};
    const auto hash = fileHash(path);
    if (!hash) return {};
    return signatureText(sk, AlgHashed, *hash, trustedComment);
}

QString verdictText(Verdict v) {
    switch (v) {
    case Verdict::Valid:
        return QStringLiteral("valid signature");
    case Verdict::Malformed:
        return QStringLiteral("no usable signature or key");
    case Verdict::WrongKey:
        return QStringLiteral("signed by another key");
    case Verdict::BadSignature:
        return QStringLiteral("signature does not match");
    case Verdict::Unreadable:
        return QStringLiteral("file cannot be read");
    }
    return {};
}

Verdict verify(const PublicKey &pk, const QString &signatureText, const QByteArray &data) {
    if (!ready()) return Verdict::Malformed;
    const auto p = parseSignature(signatureText);
    if (!p) return Verdict::Malformed;
    // Only the key number is compared here, before any hashing. A matching number proves nothing
    // yet; check() does.
    if (p->keyNum != pk.keyNum) return Verdict::WrongKey;
    return check(pk, *p, p->alg == AlgHashed ? blake2b(data, crypto_generichash_BYTES_MAX) : data);
}

Verdict verifyFile(const PublicKey &pk, const QString &signatureText, const QString &path) {
    if (!ready()) return Verdict::Malformed;
    const auto p = parseSignature(signatureText);
    if (!p) return Verdict::Malformed;
    // Text and key number are settled before the file is touched, so a signature by another key
    // gives WrongKey even when the file is missing.
    if (p->keyNum != pk.keyNum) return Verdict::WrongKey;
    if (p->alg == AlgHashed) {
        const auto hash = fileHash(path);
        if (!hash) return Verdict::Unreadable;
        return check(pk, *p, *hash);
    }
    // The legacy kind signs the whole content: it has to be read at once.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return Verdict::Unreadable;
    return check(pk, *p, f.readAll());
}

// Leaves a seekable device at its end after a check, so the caller has to seek back before reading
// the content.
Verdict verifyDevice(const PublicKey &pk, const QString &signatureText, QIODevice &data) {
    if (!ready()) return Verdict::Malformed;
    const auto p = parseSignature(signatureText);
    if (!p) return Verdict::Malformed;
    if (p->keyNum != pk.keyNum) return Verdict::WrongKey;
    if (p->alg == AlgHashed) {
        const auto hash = deviceHash(data);
        if (!hash) return Verdict::Unreadable;
        return check(pk, *p, *hash);
    }
    if (!data.isReadable() || (!data.isSequential() && !data.seek(0))) return Verdict::Unreadable;
    return check(pk, *p, data.readAll());
}

std::optional<QString> trustedComment(const QString &signatureText) {
    const auto p = parseSignature(signatureText);
    if (!p) return std::nullopt;
    return QString::fromUtf8(p->trustedComment);
}

Verdict verifyFile(const QString &publicKeyText, const QString &signatureText, const QString &path) {
    const auto pk = parsePublicKey(publicKeyText);
    // An unusable key ends here, before the signature text or the file is looked at.
    if (!pk) return Verdict::Malformed;
    return verifyFile(*pk, signatureText, path);
}

} // namespace qv::minisign
