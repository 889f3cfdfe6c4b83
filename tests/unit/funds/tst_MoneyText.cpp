/*
 * Checks the helpers that read decimal amounts from text and print amounts as text. Each _data
 * function fills a table, and Qt Test runs the function of the same name once per row. The limit
 * test feeds the same text to decimalBelow and isDecimalText, so the two must agree on what counts
 * as a number.
 */
#include "core/funds/MoneyText.h"
#include <QTest>

using namespace qv::funds;

class TestMoneyText : public QObject {
    Q_OBJECT
  private slots:
    void belowLimit_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("below");
        QTest::newRow("99") << "99" << true << true;
        QTest::newRow("99.99") << "99.99" << true << true;
        QTest::newRow("100") << "100" << true << false;
        QTest::newRow("100.00") << "100.00" << true << false;
        QTest::newRow("150.5") << "150.5" << true << false;
        // Digits count by value, not by length: 000100 equals 100 and is therefore not below the
        // limit.
        QTest::newRow("leading zeros") << "000100" << true << false;
        QTest::newRow("blanks around") << " 150.50 " << true << false;
        QTest::newRow("negative") << "-150" << true << true;
        QTest::newRow("zero") << "0" << true << true;
        QTest::newRow("huge") << "123456789012345678901234" << true << false;
        QTest::newRow("empty") << "" << false << false;
        QTest::newRow("group separator") << "1,000" << false << false;
        QTest::newRow("letters") << "abc" << false << false;
        QTest::newRow("point only") << "100." << false << false;
        QTest::newRow("exponent") << "1e3" << false << false;
    }
    void belowLimit() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(bool, below);
        // Seeded with the opposite of the expected flag, so a decimalBelow that leaves it
        // unwritten fails the row.
        bool good = !ok;
        QCOMPARE(decimalBelow(text, 100, &good), below);
        QCOMPARE(good, ok);
        QCOMPARE(isDecimalText(text), ok);
    }

    void plainAmount_data() {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 1000.0 << "1000";
        QTest::newRow("half") << 1000.5 << "1000.5";
        QTest::newRow("cents") << 0.25 << "0.25";
        QTest::newRow("largest") << 99999.0 << "99999";
        // At most two decimals, with trailing zeros dropped: 12.345678 gives 12.35, while 1000.5
        // keeps one decimal.
        QTest::newRow("rounded to cents") << 12.345678 << "12.35";
        QTest::newRow("zero") << 0.0 << "0";
    }
    void plainAmount() {
        QFETCH(double, amount);
        QFETCH(QString, text);
        QCOMPARE(plainAmountText(amount), text);
    }
};

QTEST_GUILESS_MAIN(TestMoneyText)
#include "tst_MoneyText.moc"
