#pragma once
// DesBlockCipher and the DES hex encoding of the saved password.
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <array>

// The saved-password cipher of client.cfg: DES (FIPS 46-3) in electronic codebook mode, zero-padded, the
// result written as uppercase hexadecimal. All texts are 8-bit (GBK); callers convert on the way in and out.
// The key is the program setting AppSettings::cipherKey, never a literal at the call site.

// Error texts, as they always were.
inline constexpr char DesErrorLastCharNull[] = "Error: the last char is NULL char.";
inline constexpr char DesErrorNotHex[] = "Error: not a Hex String";

// One DES key schedule; blocks are 64-bit numbers whose most significant bit is the standard's bit 1.
class DesBlockCipher {
  public:
    // The first 8 bytes of key, extended with zero bytes when shorter. Parity bits are ignored.
    explicit DesBlockCipher(const QByteArray &key);
    quint64 encrypt(quint64 block) const;
    quint64 decrypt(quint64 block) const;

  private:
    quint64 run(quint64 block, bool decrypt) const;
    std::array<quint64, 16> m_subkeys{};
};

// Each function below reports a failure by returning a null byte array (or -1) and, when error is given,
// leaving the error text there; on success *error is cleared.

// Data zero-padded to a multiple of 8 and enciphered block by block. Data ending in a zero byte fails with
// DesErrorLastCharNull (the padding could not be told from it).
QByteArray DesEncodeText(const QByteArray &data, const QByteArray &key, QString *error = nullptr);
// Every complete 8-byte block deciphered (a trailing incomplete block is dropped), zero bytes at the end
// removed. Never fails.
QByteArray DesDecodeText(const QByteArray &data, const QByteArray &key);
// DesEncodeText rendered as two uppercase hexadecimal digits per byte.
QByteArray DesEncodeHex(const QByteArray &text, const QByteArray &key, QString *error = nullptr);
// Hexadecimal pairs (either case; a single last character is ignored) deciphered. A character that is not
// a hexadecimal digit fails with DesErrorNotHex.
QByteArray DesDecodeHex(const QByteArray &text, const QByteArray &key, QString *error = nullptr);
// The value of hexadecimal digits, left to right; -1 and DesErrorNotHex for any other character and for a
// value beyond int (eight digits from "80000000" on).
int HexPairValue(const QByteArray &chars, QString *error = nullptr);
