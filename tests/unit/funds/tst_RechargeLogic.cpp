#include "core/funds/RechargeLogic.h"
#include <QTest>

using namespace qv::funds;

class TestRechargeLogic : public QObject {
    Q_OBJECT
  private slots:
    void orderLength_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("19 digits") << QString(19, QLatin1Char('1')) << false;
        QTest::newRow("20 digits") << QString(20, QLatin1Char('1')) << true;
        QTest::newRow("31 digits") << "2015052800040011100430018085423" << true;
        // 23 characters in all but 19 once the blanks are trimmed: padding must not lift a number
        // over the minimum of 20.
        QTest::newRow("19 with blanks around") << "  " + QString(19, QLatin1Char('1')) + "\t " << false;
        QTest::newRow("20 with blanks around") << "  " + QString(20, QLatin1Char('1')) << true;
        QTest::newRow("empty") << "" << false;
    }
    void orderLength() {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QCOMPARE(orderNumberAccepted(typed), accepted);
    }

    void payRequestKeepsTheTypedText() {
        const QString typed = "  " + QString(20, QLatin1Char('7'));
        QCOMPARE(payParam(typed, PayQQ).toJson(),
                 QStringLiteral("{\"order\":\"  77777777777777777777\",\"paytype\":\"2\",\"t\":\"0\"}"));
        // payParam leaves the length check to its caller: a one-digit order still gets its
        // paytype.
        QCOMPARE(payParam("1", PayNone).paytype, QStringLiteral("0"));
    }

    void keyFilter_data() {
        QTest::addColumn<QChar>("c");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("0") << QChar('0') << true;
        QTest::newRow("9") << QChar('9') << true;
        QTest::newRow("point") << QChar('.') << true;
        QTest::newRow("Ctrl+A") << QChar(1) << true;
        QTest::newRow("Ctrl+C") << QChar(3) << true;
        QTest::newRow("Backspace") << QChar(8) << true;
        QTest::newRow("Ctrl+V") << QChar(22) << true;
        QTest::newRow("letter") << QChar('a') << false;
        QTest::newRow("blank") << QChar(' ') << false;
        QTest::newRow("Ctrl+X") << QChar(24) << false;
        QTest::newRow("full-width digit") << QChar(0xFF11) << false;
    }
    void keyFilter() {
        QFETCH(QChar, c);
        QFETCH(bool, allowed);
        QCOMPARE(orderKeyAllowed(c), allowed);
    }

    void kindTexts() {
        tPayInfo info;
        info.PayAli = "pay@example";
        info.PayQQ = "1800";
        QCOMPARE(payeeAccount(info, PayAli), QStringLiteral("pay@example"));
        QCOMPARE(payeeAccount(info, PayQQ), QStringLiteral("1800"));
        QCOMPARE(orderHint(PayAli), QStringLiteral("请输入交易号，如:2015052800040011100430018085423"));
        QCOMPARE(orderHint(PayQQ), QStringLiteral("请输入交易号，如:1214001101201510280143888312"));
        QCOMPARE(payTip(PayAli), QStringLiteral("温馨提示：此处为支付宝充值方式"));
        QCOMPARE(
            payTip(PayQQ),
            QStringLiteral(
                "温馨提示：此处为财付通充值方式\r\n   QQ钱包支付，请填写“商家订单”号验证，非“交易单号”"));
        QCOMPARE(rechargeDoneText("10"), QStringLiteral("充值成功！\r\n充值金额：10元"));
    }
};

QTEST_GUILESS_MAIN(TestRechargeLogic)
#include "tst_RechargeLogic.moc"
