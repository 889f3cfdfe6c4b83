/*
 * Converts between the service's values and the text it stores or exchanges: cents and decimal
 * amounts, times and date strings, salted password hashes, LIKE patterns and percent escapes. The
 * parsers trim their input first and return nullopt on refusal, so a caller can tell bad text from
 * a real zero. checkSecret repeats the hash of makeSecret, so both must keep the same "salt$hash"
 * layout. No state is kept between calls; only the clock and the random device are read from
 * outside.
 */
#include "util.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <random>

#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace sim {

int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Works on the magnitude and puts the sign back last. -1250 splits into 12 and 50, "50" loses its
// zero, and the result is "-12.5".
std::string money(int64_t cents) {
    bool neg = cents < 0;
    uint64_t v = neg ? static_cast<uint64_t>(-cents) : static_cast<uint64_t>(cents);
    std::string out = std::to_string(v / 100);
    unsigned frac = static_cast<unsigned>(v % 100);
    if (frac) {
        char buf[4];
        // The two-digit form keeps a leading zero, so 105 cents become "1.05" and not "1.5".
        std::snprintf(buf, sizeof buf, "%02u", frac);
        std::string f(buf);
        if (f.back() == '0') f.pop_back();
        out += "." + f;
    }
    return neg ? "-" + out : out;
}

namespace {

std::string sha256Hex(const std::string &data) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(data.data(), data.size(), md, &len, EVP_sha256(), nullptr);
    static const char *hex = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < len; ++i) {
        out += hex[md[i] >> 4];
        out += hex[md[i] & 15];
    }
    return out;
}

} // namespace

std::string makeSecret(const std::string &password) {
    static const char *hex = "0123456789abcdef";
    std::random_device rd;
    std::string salt;
    for (int i = 0; i < 16; ++i)
        salt += hex[rd() & 15];
    // The salt is 16 hex digits and so can't contain '$'; the first '$' therefore ends it when
    // checkSecret splits the text.
    return salt + "$" + sha256Hex(salt + password);
}

bool checkSecret(const std::string &stored, const std::string &given) {
    auto dollar = stored.find('$');
    if (dollar == std::string::npos) return false;
    std::string want = stored.substr(dollar + 1);
    std::string got = sha256Hex(stored.substr(0, dollar) + given);
    // Sizes are compared first because CRYPTO_memcmp reads the same number of bytes from both. Its
    // running time doesn't depend on where the texts differ.
    return want.size() == got.size() && CRYPTO_memcmp(want.data(), got.data(), got.size()) == 0;
}

std::string trim(const std::string &s) {
    size_t b = 0, e = s.size();
    // Without the unsigned cast, UTF-8 bytes from 0x80 up would be negative where char is signed
    // and would be trimmed as blanks.
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ')
        --e;
    return s.substr(b, e - b);
}

// Touches A-Z only, so UTF-8 sequences pass unchanged whatever the locale.
std::string lower(std::string s) {
    for (auto &c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::optional<int64_t> parseMoney(const std::string &text) {
    std::string t = trim(text);
    // Twelve characters at most keep the later multiplication by 100 far inside int64_t.
    if (t.empty() || t.size() > 12) return std::nullopt;
    int64_t whole = 0, frac = 0;
    size_t i = 0, digits = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
        whole = whole * 10 + (t[i] - '0');
        ++i;
        ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (i < t.size()) {
        if (t[i] != '.') return std::nullopt;
        ++i;
        size_t fd = 0;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
            if (++fd > 2) return std::nullopt;
            frac = frac * 10 + (t[i] - '0');
            ++i;
        }
        // A single decimal means tenths: "12.5" gives whole 12 and frac 5, then 50, so 1250 cents.
        if (fd == 1) frac *= 10;
        if (i != t.size()) return std::nullopt;
    }
    return whole * 100 + frac;
}

std::optional<int64_t> parseCount(const std::string &text) {
    std::string t = trim(text);
    if (t.empty() || t.size() > 9) return std::nullopt;
    int64_t v = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

std::string aspDate(int64_t ms) {
    return "/Date(" + std::to_string(ms) + ")/";
}

std::optional<int64_t> parseDateTime(const std::string &text, bool endOfDay) {
    std::string t = trim(text);
    if (t.empty()) return std::nullopt;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char s1 = 0, s2 = 0;
    // The field count tells the forms apart: 5 is a bare date, 7 adds hours and minutes, 8 adds
    // seconds.
    int n = std::sscanf(t.c_str(), "%d%c%d%c%d %d:%d:%d", &y, &s1, &mo, &s2, &d, &h, &mi, &s);
    if (n < 5 || s1 != s2 || (s1 != '-' && s1 != '/' && s1 != '.')) return std::nullopt;
    if (y < 1970 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > 31) return std::nullopt;
    if (n < 7) {
        if (endOfDay) h = 23, mi = 59, s = 59;
    } else if (n < 8) {
        s = 0;
    }
    if (h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59) return std::nullopt;
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    // timegm reads the fields as UTC; mktime would shift the result by the host's time zone.
    int64_t secs = static_cast<int64_t>(timegm(&tm));
    // A bare date used as an upper bound ends at 23:59:59.999, so records within the last second
    // still count.
    return secs * 1000 + (endOfDay && n < 7 ? 999 : 0);
}

std::string likeContains(const std::string &text) {
    std::string out = "%";
    for (char c : text) {
        if (c == '%' || c == '_' || c == '\\') out += '\\';
        out += c;
    }
    out += '%';
    return out;
}

std::string percentEncodeNonAscii(const std::string &utf8) {
    static const char *hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(utf8.size() * 2);
    for (unsigned char c : utf8) {
        if (c >= 0x80 || c == '%') {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string percentUEncodeNonAscii(const std::string &utf8) {
    static const char *hex = "0123456789ABCDEF";
    std::string out;
    auto unit = [&](unsigned u) {
        out += "%u";
        out += hex[(u >> 12) & 15];
        out += hex[(u >> 8) & 15];
        out += hex[(u >> 4) & 15];
        out += hex[u & 15];
    };
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            if (c == '%')
                unit('%');
            else
                out += static_cast<char>(c);
            ++i;
            continue;
        }
        // A stray continuation byte (0x80 to 0xBF) counts as one unit of length 1 and comes out as
        // U+FFFD.
        int len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        unsigned cp = len == 4 ? c & 0x07 : len == 3 ? c & 0x0F : len == 2 ? c & 0x1F : 0xFFFD;
        for (int k = 1; k < len; ++k) {
            // A sequence cut off by the end of the text becomes U+FFFD; the step below then passes
            // the end and stops the loop.
            if (i + k >= utf8.size()) {
                cp = 0xFFFD;
                break;
            }
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        i += len;
        if (cp >= 0x10000) {
            // Above U+FFFF a surrogate pair is needed: U+1F600 leaves 0xF600, which splits into
            // 0x3D and 0x200 and gives %uD83D%uDE00.
            cp -= 0x10000;
            unit(0xD800 + (cp >> 10));
            unit(0xDC00 + (cp & 0x3FF));
        } else {
            unit(cp);
        }
    }
    return out;
}

} // namespace sim
