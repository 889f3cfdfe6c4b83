#include "packages.h"

#include <openssl/evp.h>

#include <chrono>
#include <cstdint>
#include <memory>

namespace sim {
namespace {

std::string base64(const std::string &in) {
    // The extra byte holds the NUL that EVP_EncodeBlock writes after the text. For the 74 bytes of
    // a signature line this reserves 4 * 25 + 1 = 101, and the resize below leaves 100.
    std::string out(4 * ((in.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char *>(out.data()),
                            reinterpret_cast<const unsigned char *>(in.data()), static_cast<int>(in.size()));
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

std::optional<std::string> unbase64(const std::string &in) {
    // Refusing empty input here also covers a key text without a key line, and keeps in.back()
    // below valid.
    if (in.empty() || in.size() % 4 != 0) return std::nullopt;
    std::string out(in.size() / 4 * 3, '\0');
    int n = EVP_DecodeBlock(reinterpret_cast<unsigned char *>(out.data()),
                            reinterpret_cast<const unsigned char *>(in.data()), static_cast<int>(in.size()));
    if (n < 0) return std::nullopt;
    // EVP_DecodeBlock counts padding as decoded zero bytes, so they are cut off by hand: "QQ=="
    // decodes to n = 3, pad is 2, and one byte remains.
    size_t pad = 0;
    if (in.back() == '=') ++pad;
    if (in.size() > 1 && in[in.size() - 2] == '=') ++pad;
    out.resize(static_cast<size_t>(n) - pad);
    return out;
}

std::string blake2b512(const std::string &data) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned len = 0;
    EVP_Digest(data.data(), data.size(), md, &len, EVP_blake2b512(), nullptr);
    return std::string(reinterpret_cast<char *>(md), len);
}

std::string ed25519(const SigningKey &key, const std::string &message) {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
        EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr,
                                     reinterpret_cast<const unsigned char *>(key.seed.data()),
                                     key.seed.size()),
        EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!pkey || !ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return {};
    unsigned char sig[64];
    size_t len = sizeof(sig);
    if (EVP_DigestSign(ctx.get(), sig, &len, reinterpret_cast<const unsigned char *>(message.data()),
                       message.size()) != 1)
        return {};
    return std::string(reinterpret_cast<char *>(sig), len);
}

uint32_t crc32Of(const std::string &data) {
    static uint32_t table[256];
    static bool ready = false;
    if (!ready) {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
        ready = true;
    }
    // Starting from all ones and inverting at the end is the CRC-32 form that zip readers check;
    // empty data gives 0.
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char ch : data)
        crc = table[(crc ^ ch) & 0xff] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

void le16(std::string &s, unsigned v) {
    s += static_cast<char>(v & 0xff);
    s += static_cast<char>((v >> 8) & 0xff);
}
// Low half first: 0x04034b50 comes out as the bytes 50 4b 03 04.
void le32(std::string &s, uint32_t v) {
    le16(s, v & 0xffff);
    le16(s, v >> 16);
}

} // namespace

std::optional<std::string> decodeBase64(const std::string &in) {
    return unbase64(in);
}

std::optional<SigningKey> parseSigningKey(const std::string &text) {
    std::string line;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string l = text.substr(start, end - start);
        while (!l.empty() && (l.back() == '\r' || l.back() == ' '))
            l.pop_back();
        if (!l.empty() && l.rfind("untrusted comment:", 0) != 0) {
            line = l;
            break;
        }
        start = end + 1;
    }
    auto blob = unbase64(line);
    // "Ed", no KDF, "B2", salt 32, limits 16, key number 8, secret key 64, checksum 32
    if (!blob || blob->size() != 6 + 32 + 16 + 8 + 64 + 32) return std::nullopt;
    if (blob->substr(0, 2) != "Ed" || (*blob)[2] != 0 || (*blob)[3] != 0) return std::nullopt;
    return SigningKey{blob->substr(54, 8), blob->substr(62, 32)};
}

std::string releaseComment(const std::string &file, const std::string &version) {
    const auto secs =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    return "timestamp:" + std::to_string(secs) + "\tfile:" + file + "\tversion:" + version;
}

std::string signPackage(const SigningKey &key, const std::string &data, const std::string &trustedComment) {
    const std::string sig = ed25519(key, blake2b512(data));
    // Covering the first signature as well ties the comment to this very package.
    const std::string global = ed25519(key, sig + trustedComment);
    return "untrusted comment: signature from quorvane-sim\n" + base64("ED" + key.keyNum + sig) +
           "\ntrusted comment: " + trustedComment + "\n" + base64(global) + "\n";
}

std::string storedZip(const std::vector<ZipFile> &files) {
    std::string out, central;
    for (const ZipFile &f : files) {
        const uint32_t offset = static_cast<uint32_t>(out.size());
        const uint32_t crc = crc32Of(f.data);
        const uint32_t size = static_cast<uint32_t>(f.data.size());
        // These 24 bytes are identical in the local header and the central entry, so they are
        // built once.
        std::string common;
        le16(common, 0x0800); // UTF-8 names
        le16(common, 0);      // stored
        le16(common, 0);      // time
        le16(common, 0x21);   // 1980-01-01
        le32(common, crc);
        le32(common, size);
        // Stored data has equal compressed and uncompressed sizes, hence the same value twice.
        le32(common, size);
        le16(common, static_cast<unsigned>(f.name.size()));
        le16(common, 0); // extra
        le32(out, 0x04034b50);
        le16(out, 20);
        out += common + f.name + f.data;
        le32(central, 0x02014b50);
        le16(central, (3u << 8) | 20u); // made on Unix
        le16(central, 20);
        central += common;
        le16(central, 0); // comment
        le16(central, 0); // disk
        le16(central, 0); // internal attributes
        // Unix modes sit in the upper half: 0100755 becomes 0x81ED0000.
        le32(central, static_cast<uint32_t>(f.mode) << 16);
        le32(central, offset);
        central += f.name;
    }
    // Must be taken before the directory is appended, as the end record points to its start.
    const uint32_t cdOffset = static_cast<uint32_t>(out.size());
    out += central;
    le32(out, 0x06054b50);
    le16(out, 0);
    le16(out, 0);
    le16(out, static_cast<unsigned>(files.size()));
    le16(out, static_cast<unsigned>(files.size()));
    le32(out, static_cast<uint32_t>(central.size()));
    le32(out, cdOffset);
    le16(out, 0);
    return out;
}

} // namespace sim
