#pragma once
// Minisign: detached Ed25519 signatures in minisign's file format (keys, signing, checking).
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <optional>

namespace qv::minisign {

// A public key: the key number and the Ed25519 key. Read from the one base64 line of a minisign public key
// ("RW..."), with or without the "untrusted comment:" line before it.
struct PublicKey {
    QByteArray keyNum; // 8 bytes
    QByteArray key;    // 32 bytes
};
std::optional<PublicKey> parsePublicKey(const QString &text);
// The public key file's text: the comment line and the base64 line.
QString publicKeyText(const PublicKey &pk);
// The base64 line alone (what a program setting holds).
QString publicKeyLine(const PublicKey &pk);

// A secret key without a password (minisign's "-W" keys): key number, Ed25519 secret key (64 bytes).
struct SecretKey {
    QByteArray keyNum;
    QByteArray key;
};
std::optional<SecretKey> parseSecretKey(const QString &text);
QString secretKeyText(const SecretKey &sk);
PublicKey publicKeyOf(const SecretKey &sk);

// A fresh key pair.
SecretKey generateKey();

// The signature file's text for data: prehashed (BLAKE2b-512) unless legacy, with the trusted comment
// bound to it by the global signature.
QString sign(const SecretKey &sk, const QByteArray &data, const QString &trustedComment, bool legacy = false);
// The same for a file, read piece by piece; empty when the file cannot be read.
QString signFile(const SecretKey &sk, const QString &path, const QString &trustedComment);

enum class Verdict {
    Valid,
    Malformed,    // not a minisign signature text, or no usable public key
    WrongKey,     // signed by another key
    BadSignature, // the data or the trusted comment were changed, or the signature is forged
    Unreadable,   // the file could not be read
};
QString verdictText(Verdict v);

// Checks a signature text against data or a file. Both signature kinds are accepted: "ED" (the file's
// BLAKE2b-512 is signed) and the legacy "Ed" (the data itself). The global signature over the trusted comment
// must hold as well.
Verdict verify(const PublicKey &pk, const QString &signatureText, const QByteArray &data);
Verdict verifyFile(const PublicKey &pk, const QString &signatureText, const QString &path);
// The same for an open device, read from its start: what is checked is exactly what the caller goes on to
// read from that device (no second open by name in between).
Verdict verifyDevice(const PublicKey &pk, const QString &signatureText, QIODevice &data);
// The trusted comment of a signature text, or nothing when the text is no signature. Whether it is the
// signer's is known only once verify*() said Valid for that very text.
std::optional<QString> trustedComment(const QString &signatureText);
// With the key as a setting's text: a missing or unreadable key verifies nothing.
Verdict verifyFile(const QString &publicKeyText, const QString &signatureText, const QString &path);

} // namespace qv::minisign
