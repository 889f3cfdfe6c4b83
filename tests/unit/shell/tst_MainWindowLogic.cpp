/*
 * Checks the rules and texts behind the main window as plain functions, without creating a window.
 * Most tests pass a string in and compare the returned title, label, colour, address or hint. Two
 * work on data that outlives a call: the program name in the shared qv::app() object, and a
 * tUserInfo that is updated from a second one. The table-driven tests put their rows where a rule
 * changes its answer.
 */
#include "core/service/Records.h"
#include "core/shell/AppGlobals.h"
#include "core/shell/MainWindowLogic.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace qv::shell;

class TestMainWindowLogic : public QObject {
    Q_OBJECT
  private slots:
    // The name is cut at the last dot, so "abc.def.exe" keeps "abc.def". If nothing is left, as
    // for ".exe" or an empty file name, the built-in program name takes its place.
    void appName_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("name");
        QTest::newRow("no extension") << "Quorvane"
                                      << "Quorvane";
        QTest::newRow("exe") << "Quorvane.exe"
                             << "Quorvane";
        QTest::newRow("two dots") << "abc.def.exe"
                                  << "abc.def";
        QTest::newRow("only extension") << ".exe"
                                        << "Quorvane";
        QTest::newRow("empty") << ""
                               << "Quorvane";
        QTest::newRow("trailing dot") << "tool."
                                      << "tool";
    }
    void appName() {
        QFETCH(QString, file);
        QFETCH(QString, name);
        QCOMPARE(exeAppName(file), name);
        QCOMPARE(mainTitle(name), name + QStringLiteral(" V1.0"));
    }

    // The name lives in the shared application object, so it is emptied first to get the fallback
    // title and emptied again at the end for the tests that follow.
    void applicationTitleFollowsTheProgramName() {
        qv::app().appName.clear();
        QCOMPARE(applicationTitle(), QStringLiteral("Quorvane V1.0"));
        qv::app().appName = QStringLiteral("abc.def");
        QCOMPARE(applicationTitle(), QStringLiteral("abc.def V1.0"));
        qv::app().appName.clear();
    }

    // Merges a fresh account record into the logged-in user. Money, fMoney and UserStatu are taken
    // over, while the name, the password and both login switches must survive, although the record
    // carries another name and has no password set.
    void accountFiguresKeepTheLogin() {
        tUserInfo user;
        user.UserName = "demo001";
        user.PassWord = "secret";
        user.autoLogin = user.rePwd = true;
        // An old amount that differs from the new one shows that the value is replaced and not
        // only filled in when empty.
        user.Money = "1";
        tUserInfo info;
        info.UserName = "other";
        info.Money = "110";
        info.fMoney = "150.5";
        info.UserStatu = QStringLiteral("正常使用");
        takeAccountFigures(user, info);
        QCOMPARE(user.Money, QStringLiteral("110"));
        QCOMPARE(user.fMoney, QStringLiteral("150.5"));
        QCOMPARE(user.UserStatu, QStringLiteral("正常使用"));
        QCOMPARE(user.UserName, QStringLiteral("demo001"));
        QCOMPARE(user.PassWord, QStringLiteral("secret"));
        QVERIFY(user.autoLogin && user.rePwd);
    }

    // The texts of the user panel; the window test checks that the panel shows them.
    void panelLines() {
        QCOMPARE(userLine(QStringLiteral("u")), QStringLiteral("用   户   名:  u"));
        QCOMPARE(moneyLine(QStringLiteral("5")), QStringLiteral("帐户余额:  5 元"));
        // An empty amount gets no placeholder; the blanks around it and the unit remain.
        QCOMPARE(moneyLine(QString()), QStringLiteral("帐户余额:   元"));
        // This label ends in a full-width colon, unlike its neighbours. The blanks and colons are
        // part of the expected text, so they have to match character by character.
        QCOMPARE(lockMoneyLine(QStringLiteral("0")), QStringLiteral("锁定金额： 0 元"));
        QCOMPARE(pointsLine(QStringLiteral("7")), QStringLiteral("积          分:  7"));
        QCOMPARE(maxNumLine(QStringLiteral("3")), QStringLiteral("最大号码数:  3"));
        QCOMPARE(vipLine(QStringLiteral("V")), QStringLiteral("会员  等级:  V"));
    }

    // The amount is read as an integer and is green from 2 upwards. Text that is no integer counts
    // as low, so "12.50" is red although it is worth more than 2.
    void moneyColourRule_data() {
        QTest::addColumn<QString>("money");
        // The colours are cast because QFETCH needs the column to have exactly the type of the
        // variable it fills.
        QTest::addColumn<unsigned>("colour");
        QTest::newRow("1 is low") << "1" << unsigned(Red);
        QTest::newRow("2 is enough") << "2" << unsigned(Green);
        QTest::newRow("5") << "5" << unsigned(Green);
        QTest::newRow("12.50 is not an integer") << "12.50" << unsigned(Red);
        QTest::newRow("empty") << "" << unsigned(Red);
        QTest::newRow("negative") << "-30" << unsigned(Red);
    }
    void moneyColourRule() {
        QFETCH(QString, money);
        QFETCH(unsigned, colour);
        QCOMPARE(qv::shell::moneyColour(money), colour);
    }

    // The number of codes is capped at 10, so 25 gives 10 and 3 stays 3. Unreadable text is
    // reported through ok.
    void maxNumbers() {
        bool ok = false;
        QCOMPARE(codePageMaxNumbers(QStringLiteral("25"), &ok), 10);
        QVERIFY(ok);
        QCOMPARE(codePageMaxNumbers(QStringLiteral("3"), &ok), 3);
        // ok is still true from the call before, so the check below proves that a failure really
        // writes false. The returned number is not looked at.
        codePageMaxNumbers(QString(), &ok);
        QVERIFY(!ok);
        QCOMPARE(notAnIntegerText(QStringLiteral("x")), QStringLiteral("'x' is not a valid integer value"));
    }

    void mailBox_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("url");
        QTest::newRow("plain") << "a@qq.com"
                               << "http://mail.qq.com";
        QTest::newRow("first @ counts") << "a@b@c.com"
                                        << "http://mail.b@c.com";
        QTest::newRow("nothing after") << "a@"
                                       << "http://mail.";
    }
    void mailBox() {
        QFETCH(QString, email);
        QFETCH(QString, url);
        QCOMPARE(mailBoxUrl(email), url);
    }

    // The name holds a quote, a backslash and a line feed, which would break the body if they were
    // put in without escaping.
    void sendEmailBodyIsValidJson() {
        const QString body = sendEmailBody(QStringLiteral("a\"b\\c\n"), QStringLiteral("邮@x"));
        QVERIFY(body.startsWith(QStringLiteral("{\"UName\":")));
        // The order is checked on the text because a QJsonObject keeps its keys sorted: the parsed
        // object could not show it, and a body written from one would have EMail first.
        QVERIFY(body.indexOf(QStringLiteral("\"UName\"")) < body.indexOf(QStringLiteral("\"EMail\"")));
        QJsonParseError err;
        const QJsonObject o = QJsonDocument::fromJson(body.toUtf8(), &err).object();
        // A failed parse gives an empty object, so this check tells a syntax error from a missing
        // value.
        QCOMPARE(err.error, QJsonParseError::NoError);
        QCOMPARE(o.value(QStringLiteral("UName")).toString(), QStringLiteral("a\"b\\c\n"));
        QCOMPARE(o.value(QStringLiteral("EMail")).toString(), QStringLiteral("邮@x"));
    }

    // An address passes when at least one character stands before its first @. What follows is not
    // examined, so "x@" is valid while "@a@b" fails at position 0.
    void emailRule_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("valid");
        QTest::newRow("x@") << "x@" << true;
        QTest::newRow("@x") << "@x" << false;
        QTest::newRow("@a@b: the first @ decides") << "@a@b" << false;
        QTest::newRow("none") << "ab" << false;
    }
    void emailRule() {
        QFETCH(QString, email);
        QFETCH(bool, valid);
        // The function returns a hint for the user; an empty hint means the address is accepted.
        QCOMPARE(regEmailTip(email).isEmpty(), valid);
    }
};

QTEST_GUILESS_MAIN(TestMainWindowLogic)
#include "tst_MainWindowLogic.moc"
