#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace sim {

int64_t nowMs();

// Money is kept in cents. It goes out as the shortest decimal text: 100.00 -> "100", 0.50 -> "0.5".
std::string money(int64_t cents);
// Parses "12", "12.5", "12.50" (blanks around allowed). Rejects signs, exponents, more than 2 decimals.
std::optional<int64_t> parseMoney(const std::string &text);
// A non-negative decimal integer, at most 9 digits.
std::optional<int64_t> parseCount(const std::string &text);

// The ASP.NET script-service date form.
std::string aspDate(int64_t ms);
// Parses a date or date-time typed in a common short form (2015-06-01, 2015/6/1, 2015.6.1, optionally
// followed by H:M[:S]). Returns milliseconds since 1970 read as UTC, or nothing.
std::optional<int64_t> parseDateTime(const std::string &text, bool endOfDay);

// Escapes % _ and \ for a LIKE pattern that uses ESCAPE '\'.
std::string likeContains(const std::string &text);

// Percent-encodes every byte >= 0x80 and '%' itself (UTF-8 bytes as %XX).
std::string percentEncodeNonAscii(const std::string &utf8);
// Encodes every non-ASCII character and '%' as %uXXXX (UTF-16 code units).
std::string percentUEncodeNonAscii(const std::string &utf8);

// Passwords are kept as "salt$sha256(salt + password)" in hex, never as given.
std::string makeSecret(const std::string &password);
bool checkSecret(const std::string &stored, const std::string &given);

std::string trim(const std::string &s);
std::string lower(std::string s);

} // namespace sim
