// The call table: which calls may ever go out twice, what their replies may take, what a lost reply means.
#include "core/service/CallPolicy.h"
#include "core/service/ServiceClient.h"

#include <QTest>

using qv::net::CallEffect;
using qv::net::callPolicy;

class TestCallPolicy : public QObject {
    Q_OBJECT
  private slots:
    void onlyPureQueriesMayBeResent_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("resend");
        // Every method of the command table, and the posters' own.
        const QSet<QString> queries = {
            "CheckName",     "GetAdjPros",    "GetAdjProsL", "GetMyAdj",    "GetMyPer",       "GetPros_User",
            "GetProsList",   "GetSendRecord", "GetUserTel",  "GetVip",      "MySpend",        "MySpend_A",
            "SearchProject", "SumCount",      "SumPay",      "GetProvince", "GetCity",        "GetPayInfo",
            "Deposit",       "CarPer",        "WithDraw",    "GetUserInfo", "GetSendSmsStat", "GetMsgRecord"};
        for (int i = 0; i < CodeCmdTypeCount; ++i) {
            const QString m = CodeCmdName(CodeCmdType(i));
            QTest::newRow(qPrintable(m)) << m << queries.contains(m);
        }
        QTest::newRow("SendEmail") << QStringLiteral("SendEmail") << false;
        QTest::newRow("an unknown name") << QStringLiteral("NoSuchMethod") << false;
    }
    void onlyPureQueriesMayBeResent() {
        QFETCH(QString, method);
        QFETCH(bool, resend);
        QCOMPARE(callPolicy(method).mayResend(), resend);
        QCOMPARE(qv::net::isAtMostOnce(method), !resend);
        QVERIFY(callPolicy(method).maxReplyBytes <= TCode::MaxReplyBytes);
        QVERIFY(callPolicy(method).maxReplyBytes >= 64 * 1024);
        QCOMPARE(callPolicy(method).totalTimeoutMs, 30000);
    }

    // A lost reply to a send, a money move or an account change is an unknown result, told as such; a poll
    // charges the SMS it hands out and is never resent, though it tells nothing itself (the task looks in the
    // records).
    void whatALostReplyMeans_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<int>("effect");
        QTest::addColumn<bool>("tells");
        QTest::newRow("poll") << "GetMsg" << int(CallEffect::Poll) << false;
        QTest::newRow("send") << "SendSms" << int(CallEffect::Send) << true;
        QTest::newRow("rent") << "GetMobileNum" << int(CallEffect::Rent) << false;
        QTest::newRow("release") << "DisposeNum" << int(CallEffect::Release) << false;
        QTest::newRow("blacklist") << "BlackList" << int(CallEffect::Release) << false;
        QTest::newRow("log-in") << "CheckLogin" << int(CallEffect::Session) << false;
        for (const char *m : {"Recharge", "PayToUsers", "Add_WithDraw", "AddToCost"})
            QTest::newRow(m) << m << int(CallEffect::Money) << true;
        for (const char *m : {"ChangePwd", "Changesp", "UserRegiste", "ChangeInfo", "Add_Project"})
            QTest::newRow(m) << m << int(CallEffect::Account) << true;
    }
    void whatALostReplyMeans() {
        QFETCH(QString, method);
        QFETCH(int, effect);
        QFETCH(bool, tells);
        const qv::net::CallPolicy &p = callPolicy(method);
        QCOMPARE(int(p.effect), effect);
        QCOMPARE(p.tellsUnknownOutcome(), tells);
        if (tells) QVERIFY(!qv::net::unknownOutcomeText(p.effect).isEmpty());
    }

    // The log-in starts a session: it carries no cookie of an earlier one.
    void logInCarriesNoCookie() {
        QCOMPARE(int(callPolicy(QStringLiteral("CheckLogin")).cookies), int(qv::net::CookieScope::None));
        QCOMPARE(int(callPolicy(QStringLiteral("GetMsg")).cookies), int(qv::net::CookieScope::SessionOrigin));
    }
};

QTEST_GUILESS_MAIN(TestCallPolicy)
#include "tst_CallPolicy.moc"
