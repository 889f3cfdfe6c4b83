/*
 * Reads money figures from decimal texts without going through floating point, and writes amounts
 * back as short decimal text. Both readers trim the text and match it against one shared pattern,
 * so they accept the same figures. The comparison then works on the captured sign, whole digits
 * and fraction.
 */
#include "core/funds/MoneyText.h"
#include "core/platform/TextUtil.h"
#include <QRegularExpression>

namespace qv::funds {

namespace {
// Digits are needed on both sides of a point: "5." and ".5" do not match.
const QRegularExpression &decimalPattern() {
    static const QRegularExpression re(QStringLiteral("^([+-]?)([0-9]+)(?:\\.([0-9]+))?$"));
    return re;
}
} // namespace

bool isDecimalText(const QString &text) {
    return decimalPattern().match(qv::trimBlanks(text)).hasMatch();
}

bool decimalBelow(const QString &text, qint64 limit, bool *ok) {
    const QRegularExpressionMatch m = decimalPattern().match(qv::trimBlanks(text));
    if (ok) *ok = m.hasMatch();
    if (!m.hasMatch()) return false;
    QString whole = m.captured(2);
    // Leading zeros go so that the length test below counts only digits that matter; "000" stays
    // "0".
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    const QString frac = m.captured(3);
    const bool zero = whole == QLatin1String("0") && frac.count(QLatin1Char('0')) == frac.size();
    // "-0.00" is not negative: it goes on to the whole-number comparison as 0.
    if (m.captured(1) == QLatin1String("-") && !zero) return true;
    // The fraction never lifts a figure over the next whole number, so the whole part decides.
    if (whole.size() > 18) return false;
    return whole.toLongLong() < limit;
}

QString plainAmountText(double amount) {
    QString s = QString::number(amount, 'f', 2);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    }
    // -0.001 is rounded to "-0.00", cut to "-0" and loses its sign here.
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

QString notANumberText(const QString &text) {
    return QStringLiteral("'%1' is not a valid floating point value").arg(text);
}

} // namespace qv::funds
