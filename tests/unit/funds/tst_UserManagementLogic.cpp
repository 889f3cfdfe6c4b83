/*
 * Checks the rules for changing a password, for withdrawing or converting the commission balance
 * and for the required dialog fields, and the exact text of request bodies and account lines. The
 * functions under test turn plain values into a verdict, a message or a body, so the tests share
 * no state and do not depend on their order. Three of the tests are table driven, with a _data
 * function that feeds the test of the same name. For the gates and dialog checks an empty string
 * means that nothing stands in the way.
 */
#include "core/funds/UserManagementLogic.h"
#include <QTest>

using namespace qv::funds;

class TestUserManagementLogic : public QObject {
    Q_OBJECT
  private slots:
    void passwordChecks_data() {
        QTest::addColumn<QString>("newPwd");
        QTest::addColumn<QString>("oldPwd");
        QTest::addColumn<QString>("repeat");
        QTest::addColumn<int>("verdict");
        // The raw text has 7 characters and would pass; the limit of 6 applies to the 5 that are
        // left after trimming.
        QTest::newRow("5 after trimming") << " abcde "
                                          << "old123"
                                          << " abcde " << int(PwdVerdict::TooShort);
        // The blanks around the new password do not count as a difference from the repeat either.
        QTest::newRow("6 after trimming") << " abcdef "
                                          << "old123"
                                          << "abcdef" << int(PwdVerdict::Ok);
        // Here the old password carries the blank, so it too must be trimmed before the two are
        // compared.
        QTest::newRow("equal to old") << "same123"
                                      << " same123"
                                      << "same123" << int(PwdVerdict::SameAsOld);
        QTest::newRow("old differs in case") << "Same123"
                                             << "same123"
                                             << "Same123" << int(PwdVerdict::Ok);
        QTest::newRow("repeat differs") << "new1234"
                                        << "old123"
                                        << "new1235" << int(PwdVerdict::RepeatDiffers);
        // This row breaks all three rules at once. The length is reported, so it has to be tested
        // before the other two.
        QTest::newRow("short wins over same") << "abc"
                                              << "abc"
                                              << "x" << int(PwdVerdict::TooShort);
    }
    void passwordChecks() {
        QFETCH(QString, newPwd);
        QFETCH(QString, oldPwd);
        QFETCH(QString, repeat);
        QFETCH(int, verdict);
        QCOMPARE(int(checkPasswordChange(newPwd, oldPwd, repeat)), verdict);
    }

    void passwordTexts() {
        QCOMPARE(pwdVerdictText(PwdVerdict::TooShort), QStringLiteral("密码长度不能少于6位！"));
        QCOMPARE(pwdVerdictText(PwdVerdict::SameAsOld), QStringLiteral("新密码不能和原始密码相同！"));
        QCOMPARE(pwdVerdictText(PwdVerdict::RepeatDiffers), QStringLiteral("重复密码和新密码不一致！"));
    }

    void commissionGates_data() {
        QTest::addColumn<QString>("fMoney");
        QTest::addColumn<QString>("withdraw");
        QTest::addColumn<QString>("convert");
        const QString wBelow = QStringLiteral("当前分成余额小于最低可提现金额：100！！");
        const QString cBelow = QStringLiteral("当前分成余额小于最低可转换金额：100！！");
        QTest::newRow("99") << "99" << wBelow << cBelow;
        // The balance is compared with its fraction: rounded to a whole number, 99.99 would become
        // 100 and pass. The limit itself is allowed, as the next row shows.
        QTest::newRow("99.99") << "99.99" << wBelow << cBelow;
        QTest::newRow("100") << "100" << QString() << QString();
        QTest::newRow("150.5") << "150.5" << QString() << QString();
        // Text that is not a number gives the conversion error in place of the limit message, with
        // the input quoted in it.
        QTest::newRow("empty") << ""
                               << "'' is not a valid floating point value"
                               << "'' is not a valid floating point value";
    }
    void commissionGates() {
        QFETCH(QString, fMoney);
        QFETCH(QString, withdraw);
        QFETCH(QString, convert);
        QCOMPARE(withdrawGate(fMoney), withdraw);
        QCOMPARE(conversionGate(fMoney), convert);
        // Both gates return a non-empty text for a low balance and for an unreadable one, so a
        // caller needs this function to tell the two apart.
        QCOMPARE(gateIsConversionError(fMoney), fMoney.isEmpty());
    }

    void conversionInput_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("result");
        // Confirmed text that is not a number is dropped silently, in contrast to the gates above,
        // which report it.
        QTest::newRow("abc") << "abc" << true << int(ConversionInput::Ignore);
        QTest::newRow("99") << "99" << true << int(ConversionInput::Below);
        QTest::newRow("100") << "100" << true << int(ConversionInput::Send);
        QTest::newRow("150.5") << "150.5" << true << int(ConversionInput::Send);
        QTest::newRow("default 0 typed") << "0" << true << int(ConversionInput::Below);
        // Same text as the row before; only the accepted flag differs, and it turns Below into
        // Ignore, so cancelling brings up no limit message.
        QTest::newRow("cancelled") << "0" << false << int(ConversionInput::Ignore);
    }
    void conversionInput() {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(int, result);
        QCOMPARE(int(checkConversionInput(text, accepted)), result);
    }

    void dialogChecks() {
        QCOMPARE(transferCheck("demo002", ""), QStringLiteral("安全密码不能为空！！"));
        // Both fields are blank here and the message names the user, so the user is checked before
        // the password.
        QCOMPARE(transferCheck("  ", " "), QStringLiteral("收款用户不能为空！！"));
        QCOMPARE(transferCheck("demo002", " "), QString()); // the password is not trimmed
        QCOMPARE(withdrawCheck("a@b", ""), QStringLiteral("安全密码不能为空！！"));
        QCOMPARE(withdrawCheck(" ", "x"), QStringLiteral("支付宝帐号不能为空！！"));
        QCOMPARE(withdrawCheck("a@b", "x"), QString());
        // Unlike the transfer password, this one is trimmed: blanks and tabs alone count as empty.
        QCOMPARE(contactChangeCheck(" \t"), QStringLiteral("安全密码不能为空！"));
        QCOMPARE(contactChangeCheck("s"), QString());
    }

    void requestBodies() {
        // Comparing the whole text fixes the order and the spelling of the keys, which differs
        // between the bodies: SafePwd here, safepwd in the two others. Amounts go out as strings
        // without padding, 1000.5 as "1000.5" and 1000 as "1000".
        QCOMPARE(transferParam("demo002", 1000.5, "safe").toJson(),
                 QStringLiteral("{\"toUsers\":\"demo002\",\"ToMoney\":\"1000.5\",\"SafePwd\":\"safe\"}"));
        // The leading blank of the user name survives: building the body neither trims nor checks
        // its fields.
        QCOMPARE(transferParam(" demo002", 1000, "").toJson(),
                 QStringLiteral("{\"toUsers\":\" demo002\",\"ToMoney\":\"1000\",\"SafePwd\":\"\"}"));
        // No argument supplies imgcode, yet the key must be present with an empty value.
        QCOMPARE(
            withdrawParam("dealer001", 12345, "me@alipay", "safe").toJson(),
            QStringLiteral("{\"UserName\":\"dealer001\",\"Money\":\"12345\",\"AlipayName\":\"me@alipay\","
                           "\"safepwd\":\"safe\",\"imgcode\":\"\"}"));
        QCOMPARE(changeInfo("10001", "a@b", "139", "safe").toJson(),
                 QStringLiteral("{\"QQ\":\"10001\",\"Email\":\"a@b\",\"Phone\":\"139\",\"safepwd\":\"safe\","
                                "\"imgcode\":\"\"}"));
    }

    void accountFigures() {
        tUserInfo u;
        u.UserType = "卡商";
        u.Money = "50";
        u.fMoney = "150.5";
        u.VipLevel = "金牌卡商";
        u.VipJiFeng = "100";
        u.MaxMobNum = "10";
        // The figures are strings and are copied as they stand behind their labels; only the two
        // balances get a unit.
        const AccountLines l = accountLines(u);
        QCOMPARE(l.userType, QStringLiteral("帐户类型：卡商"));
        QCOMPARE(l.money, QStringLiteral("帐户余额：50 元"));
        QCOMPARE(l.fMoney, QStringLiteral("分成余额：150.5 元"));
        QCOMPARE(l.vipLevel, QStringLiteral("会员等级：金牌卡商"));
        QCOMPARE(l.vipJifeng, QStringLiteral("会员积分：100"));
        QCOMPARE(l.maxNum, QStringLiteral("可用号码：10"));
    }
};

QTEST_GUILESS_MAIN(TestUserManagementLogic)
#include "tst_UserManagementLogic.moc"
