/*
 * Checks three text helpers by tables: trimming blanks, reading integers, and writing a date and
 * time for a locale. Each check slot fetches one row filled in by its _data twin, so a new case is
 * just a new row. The integer rows also name a form, which decides what may stand around the
 * number and whether hexadecimal counts.
 */
#include "core/platform/TextUtil.h"
#include <QDateTime>
#include <QLocale>
#include <QTest>

// QtTest keeps table cells as meta types, so the enum must be declared before addColumn and QFETCH
// can use it.
Q_DECLARE_METATYPE(qv::IntText)

class TestTextUtil : public QObject {
    Q_OBJECT
  private slots:
    void trimBlanks_data() {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("empty") << QString() << QString();
        // A null and an empty QString compare equal, so this row does not fix which of the two
        // comes back.
        QTest::newRow("only blanks") << " \t\r\n " << QString();
        QTest::newRow("both ends") << "  a b  "
                                   << "a b";
        QTest::newRow("inside kept") << "a \t b"
                                     << "a \t b";
        QTest::newRow("controls") << QString(QChar(1) + QStringLiteral("x") + QChar(0x1f)) << "x";
        // The NUL characters are added as QChar because a plain string literal would end at the
        // first one.
        QTest::newRow("nul") << QString(QChar(0) + QStringLiteral("x") + QChar(0)) << "x";
        // Only U+0000..U+0020 count: other spaces are text.
        QTest::newRow("no-break space kept")
            << QStringLiteral("\u00a0x\u3000") << QStringLiteral("\u00a0x\u3000");
        QTest::newRow("chinese") << QStringLiteral(" 验证码 ") << QStringLiteral("验证码");
    }
    void trimBlanks() {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(qv::trimBlanks(in), out);
    }

    void parseInt_data() {
        using qv::IntText;
        QTest::addColumn<QString>("text");
        QTest::addColumn<IntText>("form");
        // Rows that must fail carry 0 here, the value the check falls back to when there is no
        // result.
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("ok");
        // The account figures and the edits.
        QTest::newRow("1") << "1" << IntText::Trimmed << 1 << true;
        QTest::newRow("25") << "25" << IntText::Trimmed << 25 << true;
        QTest::newRow("signed") << "-3" << IntText::Trimmed << -3 << true;
        QTest::newRow("fraction") << "12.50" << IntText::Trimmed << 0 << false;
        QTest::newRow("empty") << "" << IntText::Trimmed << 0 << false;
        QTest::newRow("letters") << "10a" << IntText::Trimmed << 0 << false;
        QTest::newRow("sign only") << "-" << IntText::Trimmed << 0 << false;
        QTest::newRow("too large") << "99999999999" << IntText::Trimmed << 0 << false;
        // U+3000 is dropped around a Trimmed number although trimBlanks keeps it: this form strips
        // more than the characters up to U+0020.
        QTest::newRow("white space around") << "\u3000 7\t" << IntText::Trimmed << 7 << true;
        QTest::newRow("trimmed: no hex") << "0x10" << IntText::Trimmed << 0 << false;
        // JSON string members: nothing around the number.
        QTest::newRow("exact") << "+7" << IntText::Exact << 7 << true;
        QTest::newRow("exact: blank") << " 1" << IntText::Exact << 0 << false;
        // The settings file: blanks and control characters around, hexadecimal.
        QTest::newRow("settings: control around")
            << QString(QChar(1)) + "5 " << IntText::Settings << 5 << true;
        QTest::newRow("settings: no-break space") << "\u00a05" << IntText::Settings << 0 << false;
        QTest::newRow("settings: hex") << "0x1F" << IntText::Settings << 31 << true;
        // All 32 bits set is taken as a bit pattern and not as 4294967295, so as a signed int it
        // reads -1.
        QTest::newRow("settings: 32-bit pattern") << "0xFFFFFFFF" << IntText::Settings << -1 << true;
        // This value needs 33 bits; it is refused rather than cut down to 0.
        QTest::newRow("settings: nine hex digits") << "0x100000000" << IntText::Settings << 0 << false;
        // The minimum is written as a subtraction because 2147483648 by itself does not fit an int
        // literal.
        QTest::newRow("settings: min") << "-2147483648" << IntText::Settings << int(-2147483647 - 1) << true;
    }
    void dateTimeText_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QString>("text");
        // The times are in UTC so that the expected texts do not depend on the time zone of the
        // machine.
        const QDateTime oneAm(QDate(1970, 1, 1), QTime(1, 0), Qt::UTC);
        const QDateTime midnight(QDate(2015, 10, 28), QTime(0, 0), Qt::UTC);
        const QLocale zh(QLocale::Chinese, QLocale::China);
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        // The long time formats carry a zone ("t HH:mm:ss", "h:mm:ss AP t"): a time alone is written without.
        QTest::newRow("zh_CN") << zh << oneAm << QStringLiteral("1970/1/1 01:00:00");
        QTest::newRow("en_US") << us << oneAm << QStringLiteral("1/1/70 1:00:00 AM");
        QTest::newRow("C") << QLocale::c() << oneAm << QStringLiteral("1 Jan 1970 01:00:00");
        QTest::newRow("zh_CN midnight: date alone") << zh << midnight << QStringLiteral("2015/10/28");
        QTest::newRow("en_US midnight: date alone") << us << midnight << QStringLiteral("10/28/15");
    }
    void dateTimeText() {
        QFETCH(QLocale, locale);
        QFETCH(QDateTime, when);
        QFETCH(QString, text);
        QCOMPARE(qv::dateTimeText(when, locale), text);
    }

    void parseInt() {
        QFETCH(QString, text);
        QFETCH(qv::IntText, form);
        QFETCH(int, value);
        QFETCH(bool, ok);
        const std::optional<int> v = qv::parseInt(text, form);
        // Whether there is a value is compared first, since value_or(0) alone could not tell a
        // refusal from a parsed 0.
        QCOMPARE(v.has_value(), ok);
        QCOMPARE(v.value_or(0), value);
    }
};

QTEST_GUILESS_MAIN(TestTextUtil)
#include "tst_TextUtil.moc"
