// The service client against quorvane-sim: log-in, user information, rent, release, a project page, areas,
// a history page and a recharge check, through the real protocol.
#include "CLocale.h"
#include "SimHarness.h"
#include "core/service/Poster.h"
#include "core/service/ServiceClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// Each test makes a TCode of its own, calls the service through it and checks the returned record
// or, after a refusal, the service's text in CodeErrMsg. init() resets the simulator first, so the
// balances, counts and rentals compared below build on its starting figures.
class TestCodeFlow : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void loginAndUserInfo();
    void wrongPasswordAndNoSession();
    void rentAndRelease();
    void projectPageAndAreas();
    void historyPage();
    void usedRechargeOrder();
    void closedConnectionSendsOnce_data();
    void closedConnectionSendsOnce();

  private:
    SimHarness sim;
    QString root;
};

void TestCodeFlow::initTestCase() {
    QVERIFY2(sim.open(), qPrintable(sim.errorString()));
    root = sim.rootUrl();
}

void TestCodeFlow::init() {
    QVERIFY(sim.reset());
}

void TestCodeFlow::loginAndUserInfo() {
    TCode code;
    code.setmHost(root);
    QVERIFY2(code.Login("demo001", "demo123456"), qPrintable(code.CodeErrMsg));
    QVERIFY2(code.aCookie.startsWith("QVSESSION="), qPrintable(code.aCookie));

    const tUserInfo u = code.GetUserInfos();
    QCOMPARE(u.Money, QString("100"));
    QCOMPARE(u.UserType, QStringLiteral("用户"));
    QCOMPARE(u.UserStatu, QStringLiteral("正常使用"));
    QCOMPARE(u.VipJiFeng, QString("20"));
    QCOMPARE(u.MaxMobNum, QString("10"));

    // What went over the wire, as the service logged it.
    const QJsonArray log = QJsonDocument::fromJson(sim.control("GET", "_sim/log")).array();
    // The body is compared as text, so the order of the keys, the spacing and the quoted "0" all
    // count. sawLogin makes the test fail when no log entry matches and the loop has checked
    // nothing.
    bool sawLogin = false;
    for (const QJsonValue &e : log) {
        const QJsonObject o = e.toObject();
        if (o.value("path").toString().endsWith("/CheckLogin")) {
            sawLogin = true;
            QCOMPARE(o.value("path").toString(), QString("/webservice.asmx/CheckLogin"));
            QCOMPARE(o.value("body").toString(),
                     QString(R"({"name":"demo001","pwd":"demo123456","Sign":"0"})"));
        }
    }
    QVERIFY(sawLogin);
}

void TestCodeFlow::wrongPasswordAndNoSession() {
    TCode code;
    code.setmHost(root);
    QVERIFY(!code.Login("demo001", "wrong-password"));
    QCOMPARE(code.CodeErrMsg, QStringLiteral("用户名或密码错误！"));
    // Without a session a call returns an empty record or a Count of -1, which sets it apart from
    // a list with 0 entries. The two calls word the missing log-in differently, so both texts are
    // checked.
    QCOMPARE(code.GetUserInfos(), tUserInfo{});
    QCOMPARE(code.CodeErrMsg, QStringLiteral("用户还没有登陆，请先登陆！"));
    QCOMPARE(code.GetFavList(tFavParam{"1", "30", "", "", "0", "", ""}).Count, -1);
    QCOMPARE(code.CodeErrMsg, QStringLiteral("用户没有登陆！"));
}

void TestCodeFlow::rentAndRelease() {
    TCode code;
    code.setmHost(root);
    QVERIFY(code.Login("demo001", "demo123456"));
    const tUserInfo got = code.GetMobNum(tGetMobParam{"0", "1001", "0", "", "0", "0", "0", "0", "1"});
    // RetMob is "-1" on failure and otherwise the numbers joined by semicolons; one was asked for,
    // so one part is expected. LockMoney stands at 0.1 after the rent and is back at 0 after the
    // release.
    QVERIFY2(got.RetMob != "-1", qPrintable(code.CodeErrMsg));
    QCOMPARE(got.RetMob.split(';').size(), 1);
    QVERIFY(!got.Money.isEmpty());
    QCOMPARE(got.LockMoney, QString("0.1"));

    const tUserInfo rel = code.RelaseMob(got.RetMob);
    QVERIFY2(rel.IsDispoe, qPrintable(code.CodeErrMsg));
    QCOMPARE(rel.LockMoney, QString("0"));
    // Releasing it again: not rented any more.
    QVERIFY(!code.RelaseMob(got.RetMob).IsDispoe);
    QCOMPARE(code.CodeErrMsg, QStringLiteral("释放号码失败！"));

    // A number rented by someone else.
    const tUserInfo busy =
        code.GetMobNum(tGetMobParam{"0", "1001", "0", "13801101001", "0", "0", "0", "0", "1"});
    QCOMPARE(busy.RetMob, QString("-1"));
    QCOMPARE(code.CodeErrMsg, QStringLiteral("当前号码已被其他用户占用，请5分钟后再试！"));
}

void TestCodeFlow::projectPageAndAreas() {
    TCode code;
    code.setmHost(root);
    QVERIFY(code.Login("demo001", "demo123456"));
    const tListRecord page = code.GetFavList(tFavParam{"1", "30", "", "", "0", "", ""});
    // Count is the total and not the size of the page: 64 projects at 30 a page fill two pages and
    // leave 4 for a third.
    QCOMPARE(page.Count, 64);
    QVERIFY(page.proList());
    QCOMPARE(page.proList()->size(), 30);
    for (const tProRecord &p : *page.proList())
        QVERIFY(!p.PID.isEmpty() && !p.PName.isEmpty());

    const tListRecord prov = code.GetArea("0", 0);
    QCOMPARE(prov.Count, 10);
    // The second argument keeps provinces (0) and cities (1) in separate lists, so this call must
    // leave the list behind prov as it was.
    const tListRecord city = code.GetArea("3", 1);
    QCOMPARE(city.Count, 4);
    QCOMPARE(city.areaList()->at(0).InfoName, QStringLiteral("广州"));
    QCOMPARE(prov.areaList()->size(), 10); // the provinces are still there
    QCOMPARE(prov.areaList()->at(2).InfoName, QStringLiteral("广东"));

    QVERIFY(code.FavPro("1005"));
    QVERIFY(code.DelPro("1005"));
    QVERIFY(!code.DelPro("1005"));
    QCOMPARE(code.CodeErrMsg, QStringLiteral("取消收藏失败！"));
}

void TestCodeFlow::historyPage() {
    TCode code;
    code.setmHost(root);
    QVERIFY(code.Login("demo001", "demo123456"));
    const tListRecord sms =
        code.GetAddMoney(CodeCmdType::GetMsgRecord, TGetAdjParam{"1", "30", "", "", "", ""});
    QCOMPARE(sms.Count, 35);
    QCOMPARE(sms.moneyList()->size(), 30);
    for (const TMoneyRecord &r : *sms.moneyList()) {
        // AddTime is either empty or a plain number in text form; a formatted date would fail
        // toLongLong().
        bool digits = false;
        r.AddTime.toLongLong(&digits);
        if (!r.AddTime.isEmpty()) QVERIFY2(digits, qPrintable(r.AddTime));
    }

    // The SMS records have to be checked before this call: sms and wd lead to one list, which
    // holds the withdrawals afterwards.
    const tListRecord wd = code.GetAddMoney(CodeCmdType::WithDraw, TGetAdjParam{"1", "30", "", "", "", ""});
    QCOMPARE(wd.Count, 33);
    QStringList states;
    for (const TMoneyRecord &r : *wd.moneyList()) {
        states << r.aType;
        if (r.aType == QStringLiteral("待审核")) QCOMPARE(r.ExamDate, QStringLiteral("未完成"));
    }
    states.removeDuplicates();
    states.sort();
    QStringList expected{QStringLiteral("待审核"), QStringLiteral("已审核"), QStringLiteral("拒绝")};
    expected.sort();
    QCOMPARE(states, expected);
    QVERIFY(sms.moneyList() == wd.moneyList()); // one shared list
}

void TestCodeFlow::usedRechargeOrder() {
    TCode code;
    code.setmHost(root);
    QVERIFY(code.Login("demo001", "demo123456"));
    QVERIFY(!code.OnLinePay(tPayParam{"1214001101201510280143888312", "1", "0"}));
    // The refusal comes as one text with CRLF between its three parts: the reason, then the amount
    // and the time of the earlier recharge.
    const QStringList lines = code.CodeErrMsg.split("\r\n");
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], QStringLiteral("该订单号已被充值过："));
    QCOMPARE(lines[1], QStringLiteral("充值金额：50"));
    QCOMPARE(lines[2], QStringLiteral("充值时间：28 Oct 2015 05:40:23"));

    const tPayInfo pays = code.GetPays("0");
    QVERIFY(pays.isGet);
    QCOMPARE(pays.PayAli, QString("pay@quorvane.example"));
    QCOMPARE(pays.PayQQ, QString("1800012345"));
}

// The macro finds the tests through the slots declared in the class, so the test defined below it
// runs as well.
QTEST_GUILESS_MAIN(TestCodeFlow)
#include "tst_CodeFlow.moc"

void TestCodeFlow::closedConnectionSendsOnce_data() {
    // The column is the service's method name: it selects the call to cut off and is looked up in
    // the request log afterwards. All four change something at the service, so a repeated request
    // could act twice.
    QTest::addColumn<QString>("method");
    QTest::newRow("rent") << "GetMobileNum";
    QTest::newRow("release") << "DisposeNum";
    QTest::newRow("blacklist") << "BlackList";
    QTest::newRow("send sms") << "SendSms";
}

void TestCodeFlow::closedConnectionSendsOnce() {
    // The service takes the request and drops the connection (a keep-alive connection closed under the
    // client). The request log shows what arrived: one request per action, never a resend.
    QFETCH(QString, method);
    TCode code;
    code.setmHost(root);
    QVERIFY(code.Login("demo001", "demo123456"));
    const tUserInfo got = code.GetMobNum(tGetMobParam{"0", "1008", "0", "", "0", "0", "0", "0", "1"});
    QVERIFY2(got.RetMob != "-1", qPrintable(code.CodeErrMsg));
    code.GetUserInfos(); // the connection is reused from here on
    bool ok = false;
    sim.control("POST", "_sim/fault",
                QStringLiteral(R"({"method":"%1","mode":"close"})").arg(method).toUtf8(), &ok);
    QVERIFY(ok);
    sim.control("POST", "_sim/log/clear", {}, &ok);
    QVERIFY(ok);
    if (method == "GetMobileNum") {
        QCOMPARE(code.GetMobNum(tGetMobParam{"0", "1008", "0", "", "0", "0", "0", "0", "1"}).RetMob,
                 QString("-1"));
    } else if (method == "DisposeNum") {
        QVERIFY(!code.RelaseMob(got.RetMob).IsDispoe);
    } else if (method == "BlackList") {
        QVERIFY(!code.AddBlack("1008", got.RetMob));
    } else {
        TPostInfo info;
        info.mHost = root;
        info.cookies = code.aCookie;
        bool done = false;
        TGetHttp::start("SendSms", R"({"pid":"1008","mob":")" + got.RetMob + R"(","recvmob":"","msg":"hi"})",
                        &info, 0, 1, this, [&](TGetHttp *h) {
                            done = true;
                            QVERIFY(h->sRtn.isEmpty());
                        });
        QTRY_VERIFY(done);
    }
    if (method != "SendSms") QCOMPARE(int(code.lastEnd()), int(TCode::CallEnd::NoReply));
    // A resend is decided before the call ends; one more call answered after it shows the log holds all.
    QVERIFY(!code.GetUserInfos().Money.isEmpty());
    int seen = 0;
    for (const QJsonValue &e : QJsonDocument::fromJson(sim.control("GET", "_sim/log")).array())
        if (e.toObject().value("path").toString().endsWith("/" + method)) ++seen;
    QCOMPARE(seen, 1);
}
