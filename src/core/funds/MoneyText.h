#pragma once
// Money figures as decimal texts: reading them against whole-number limits and writing amounts for the
// service.
#include <QString>

namespace qv::funds {

// True when the text, without blanks and control characters around it, is a plain decimal figure: an optional
// sign, digits, and optionally "." and more digits ("150", "150.50", "-3"). Group separators do not count.
bool isDecimalText(const QString &text);

// Whether a decimal figure is below a whole-number limit (limit >= 0), compared exactly: "99.99" is below
// 100, "100" and "150.5" are not. ok is false, and the result false, when the text is no decimal figure.
bool decimalBelow(const QString &text, qint64 limit, bool *ok = nullptr);

// An amount as the service takes it: plain decimal text, "." as the point, no group separators and no
// trailing zeros (1000 -> "1000", 1000.5 -> "1000.5", 0.25 -> "0.25"); rounded to cents.
QString plainAmountText(double amount);

// The conversion error of a figure that is no number.
QString notANumberText(const QString &text);

} // namespace qv::funds
