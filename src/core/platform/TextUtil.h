#pragma once
// Small text rules shared by the settings file, the service client and the pages.
#include <QChar>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <optional>

namespace qv {

// s without the blanks and control characters (U+0000 to U+0020) at both ends; nothing inside is touched.
// Unlike QString::trimmed(), other Unicode spaces stay and every control character goes.
QString trimBlanks(const QString &s);

// Splits a text like a delimited string list in its non-strict form: blanks and control characters around an
// item are skipped and also end it, a double-quoted item may hold blanks (two quotes stand for one; without a
// closing quote it runs to the end), two delimiters in a row give an empty item, a delimiter at the end gives
// an empty last item. The text ends at a NUL character, as the 8-bit list always did.
QStringList splitDelimited(const QString &text, QChar delimiter);

// How an integer text may be written. Every form is an optional sign and decimal digits with nothing else
// inside, within 32 bits; the forms differ in what may stand around the number.
enum class IntText {
    Exact,    // nothing (a JSON string member)
    Trimmed,  // white space (QString::trimmed): edits and the account figures
    Settings, // blanks and control characters (trimBlanks); also "0x" with up to eight hexadecimal digits,
              // read as a 32-bit pattern (0xFFFFFFFF is -1): the settings file
};
// The integer a text holds, or nothing when it is written otherwise or lies outside 32 bits.
std::optional<int> parseInt(const QString &text, IntText form);

// A date-time as the user reads it: the locale's short date, a blank and its long time (without any zone
// name); the time is left out when it is exactly midnight. The date-time is taken as it is, never converted.
QString dateTimeText(const QDateTime &dt, const QLocale &locale = QLocale::system());

// A date-time as the service reads it, whatever the user's locale: "yyyy/M/d", followed by a blank and
// "H:mm:ss" unless the time is exactly midnight (the form of the systems the service was written for; it
// ignores a filter in any other form). Taken as it is, never converted.
QString wireDateTimeText(const QDateTime &dt);

} // namespace qv
