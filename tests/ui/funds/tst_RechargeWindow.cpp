// The recharge page, offscreen, against a scripted service; and its hand-overs in the main window.
#include "CLocale.h"
#include "RecordingPrompts.h"
#include "ScriptedServer.h"
#include "ShellTestKit.h"
#include "core/codes/ExtractionSettings.h"
#include "core/service/ServiceClient.h"
#include "core/shell/AppGlobals.h"
#include "ui/codes/CodePage.h"
#include "ui/funds/RechargeWindow.h"
#include "ui/shell/MainWindow.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <memory>

using qvtest::ScriptedResponse;
using qvtest::ScriptedServer;

namespace {

// The scripted server is routed and later queried by these paths. They have to match what the
// client requests, or the request counts below stay at zero.
const QByteArray kPayInfo = "/webservice.asmx/GetPayInfo";
const QByteArray kRecharge = "/webservice.asmx/Recharge";
const QByteArray kUserInfo = "/webservice.asmx/GetUserInfo";

// An array keeps its brackets and any other value goes through toObject(), so a value that is
// neither array nor object comes out as an empty object.
QString jsonText(const QJsonValue &v) {
    return QString::fromUtf8(v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                                         : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
}

// The account under "alipay" is the one the page shows for payType 1, the one under "cft" for
// payType 2.
ScriptedResponse payees() {
    return ScriptedResponse::d(
        jsonText(QJsonObject{{"alipay", "pay@quorvane.example"}, {"cft", "1800012345"}}));
}

// Wraps a reply object with its numeric code. The main window test further down reuses it for the
// phone number request, whose reply has the same shape.
ScriptedResponse rechargeReply(const QJsonObject &o) {
    return ScriptedResponse::d(jsonText(o));
}

} // namespace

// Drives the page by real clicks and keys, then checks three sides: the widgets, the bodies that
// reached the scripted server, and the prompts recorded instead of shown. QtTest runs init() and
// cleanup() around each slot, so routes and page state do not carry over. The last two tests drop
// this page and its environment and start a whole main window instead. Replies are checked right
// after the click with no waiting, so they rely on the page finishing its request inside the
// click.
class TestRechargeWindow : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();

    void openingChoosesAlipay();
    void tenpayAfterFailedFetch();
    void orderLength_data();
    void orderLength();
    void keysTyped();
    void enterRecharges();
    void validOrderCreditsTheBalance();
    void refusals_data();
    void refusals();
    void copyAccount();
    void mainWindowPanelShowsTheCredit();
    void codePageRefusalOpensRecharge();

  private:
    // Comparing the whole list with an expected one checks the number of requests and their bodies
    // in one step.
    QStringList bodiesTo(const QByteArray &path) const {
        QStringList l;
        for (const auto &r : server->requestsTo(path))
            l << r.bodyText();
        return l;
    }

    // Owns the objects that server, prompts and user point into. Those three pointers dangle once
    // cleanup() has run, so a test that calls cleanup() itself must not use them afterwards. The
    // page is declared last and so is destroyed first if cleanup() is ever skipped.
    std::unique_ptr<shelltest::PageEnv> env;
    ScriptedServer *server = nullptr;
    RecordingPrompts *prompts = nullptr;
    tUserInfo *user = nullptr;
    std::unique_ptr<TFmPay> page;
};

// The user starts with 100 while the service would report 110, so a later change of Money shows
// that the user information was read again. GetPayInfos() is left to the tests, because some of
// them need a page without accounts.
void TestRechargeWindow::init() {
    env = std::make_unique<shelltest::PageEnv>();
    server = &env->server;
    prompts = &env->prompts;
    user = &env->user;
    server->route(kPayInfo, payees());
    server->route(kUserInfo, ScriptedResponse::d(jsonText(shelltest::demoUserInfo("110"))));
    user->Money = "100";
    page = std::make_unique<TFmPay>();
    page->resize(700, 400);
    page->show();
}

// The page goes before the environment it works in. A second call is harmless, since resetting an
// empty pointer does nothing; that matters for the tests that call this early and get it again
// from QtTest.
void TestRechargeWindow::cleanup() {
    page.reset();
    env.reset();
}

void TestRechargeWindow::openingChoosesAlipay() {
    QCOMPARE(page->windowTitle(), QStringLiteral("在线充值"));
    QCOMPARE(page->property("Tag").toInt(), 4);
    // Nothing is chosen before the accounts arrive, and the tip has only its opening words.
    QVERIFY(!page->RzRadioButton1->isChecked());
    QCOMPARE(page->lbTip1->text(), QStringLiteral("温馨提示："));
    page->GetPayInfos();
    // One body in the list also shows that building and showing the page sent no request of its
    // own.
    QCOMPARE(bodiesTo(kPayInfo), QStringList{"{\"stype\":\"0\"}"});
    QVERIFY(page->RzRadioButton1->isChecked());
    QCOMPARE(page->payType, 1);
    QCOMPARE(page->edtPayCont->text(), QStringLiteral("pay@quorvane.example"));
    QCOMPARE(page->RzEdit1->placeholderText(),
             QStringLiteral("请输入交易号，如:2015052800040011100430018085423"));
    QCOMPARE(page->lbTip1->text(), QStringLiteral("温馨提示：此处为支付宝充值方式"));
    QCOMPARE(page->lbTip2->text(), QStringLiteral("登陆你的支付宝直接付款给："));
    QVERIFY(prompts->entries.isEmpty());

    // The second account comes from the reply already held: the request count at the end is still
    // 1.
    QTest::mouseClick(page->RzRadioButton2, Qt::LeftButton);
    QCOMPARE(page->payType, 2);
    QCOMPARE(page->edtPayCont->text(), QStringLiteral("1800012345"));
    QCOMPARE(page->lbTip1->text(), QStringLiteral("温馨提示：此处为财付通充值方式\r\n"
                                                  "   QQ钱包支付，请填写“商家订单”号验证，非“交易单号”"));
    QCOMPARE(page->lbTip2->text(), QStringLiteral("登陆你的支付宝直接付款给：")); // fixed text
    QCOMPARE(server->requestsTo(kPayInfo).size(), 1);                             // fetched once
}

void TestRechargeWindow::tenpayAfterFailedFetch() {
    server->route(kPayInfo, ScriptedResponse::withStatus(500));
    page->GetPayInfos();
    // isGet stays false after the failed reply, and that is what lets a later click fetch again.
    QVERIFY(!page->payInfo.isGet);
    QVERIFY(!page->RzRadioButton1->isChecked() && !page->RzRadioButton2->isChecked());
    QVERIFY(page->edtPayCont->text().isEmpty());
    QVERIFY(prompts->entries.isEmpty()); // silent

    // Each click while the accounts are missing retries; a fetch started by Tenpay keeps Tenpay.
    server->route(kPayInfo, payees());
    QTest::mouseClick(page->RzRadioButton2, Qt::LeftButton);
    // One request failed above and one was started by this click.
    QCOMPARE(server->requestsTo(kPayInfo).size(), 2);
    QVERIFY(page->RzRadioButton2->isChecked());
    QCOMPARE(page->payType, 2);
    QCOMPARE(page->edtPayCont->text(), QStringLiteral("1800012345"));
    QCOMPARE(page->RzEdit1->placeholderText(),
             QStringLiteral("请输入交易号，如:1214001101201510280143888312"));
}

// An empty body column means that the order must be refused before anything is sent.
void TestRechargeWindow::orderLength_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("body");
    QTest::newRow("19 digits") << QString(19, '1') << QString();
    // The limit is counted without the blanks: 3 blanks and 19 digits make 22 characters, yet the
    // order is refused as too short.
    QTest::newRow("19 digits and blanks") << "   " + QString(19, '1') << QString();
    QTest::newRow("20 digits") << QString(20, '1')
                               << "{\"order\":\"11111111111111111111\",\"paytype\":\"1\",\"t\":\"0\"}";
    // The blanks do not count towards the length but are sent along: 2 blanks and 20 digits pass,
    // and the body still begins with both blanks.
    QTest::newRow("20 digits pasted with two blanks")
        << "  " + QString(20, '2') << "{\"order\":\"  22222222222222222222\",\"paytype\":\"1\",\"t\":\"0\"}";
}

void TestRechargeWindow::orderLength() {
    QFETCH(QString, typed);
    QFETCH(QString, body);
    // The reply code plays no part here, as the checks look at what was sent or at the refusal
    // before sending.
    server->route(kRecharge, rechargeReply({{"code", 0}}));
    page->GetPayInfos();
    page->RzEdit1->setText(typed);
    QTest::mouseClick(page->RzButton1, Qt::LeftButton);
    if (body.isEmpty()) {
        QCOMPARE(server->requestsTo(kRecharge).size(), 0);
        QCOMPARE(prompts->entries.size(), 1);
        QCOMPARE(prompts->entries.last().kind, QStringLiteral("plain"));
        QCOMPARE(prompts->lastText(), QStringLiteral("订单号不正确，请重新输入！！"));
        // The refused text is selected whole, so the next key typed replaces it.
        QCOMPARE(page->RzEdit1->selectedText(), typed);
    } else {
        QCOMPARE(bodiesTo(kRecharge), QStringList{body});
    }
}

void TestRechargeWindow::keysTyped() {
    page->RzEdit1->setFocus();
    QTest::keyClicks(page->RzEdit1, QStringLiteral("12ab.3 x4"));
    QCOMPARE(page->RzEdit1->text(), QStringLiteral("12.34"));
    QTest::keyClick(page->RzEdit1, Qt::Key_Backspace);
    QCOMPARE(page->RzEdit1->text(), QStringLiteral("12.3"));
    QTest::keyClick(page->RzEdit1, Qt::Key_Home);
    QTest::keyClick(page->RzEdit1, Qt::Key_Delete);
    QCOMPARE(page->RzEdit1->text(), QStringLiteral("2.3"));
    // Pasted text is not filtered.
    QGuiApplication::clipboard()->setText(QStringLiteral("ab"));
    QTest::keyClick(page->RzEdit1, Qt::Key_End);
    QTest::keyClick(page->RzEdit1, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(page->RzEdit1->text(), QStringLiteral("2.3ab"));
    // Ctrl+A selects the old number, so that the new one replaces it.
    QTest::keyClick(page->RzEdit1, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(page->RzEdit1->selectedText(), QStringLiteral("2.3ab"));
    QTest::keyClicks(page->RzEdit1, QStringLiteral("2015"));
    QCOMPARE(page->RzEdit1->text(), QStringLiteral("2015"));
}

// The field is empty and therefore too short. Getting the same refusal as from the button shows
// that Return runs the same check.
void TestRechargeWindow::enterRecharges() {
    page->RzEdit1->setFocus();
    QTest::keyClick(page->RzEdit1, Qt::Key_Return);
    QCOMPARE(prompts->lastText(), QStringLiteral("订单号不正确，请重新输入！！"));
}

void TestRechargeWindow::validOrderCreditsTheBalance() {
    server->route(kRecharge, rechargeReply({{"code", 1}, {"credit", "10"}}));
    // The spy has to be connected before the click, because it records only signals emitted after
    // its creation.
    QSignalSpy fresh(page.get(), &TFmPay::freshUser);
    page->GetPayInfos();
    page->RzEdit1->setText("2015052800040011100430018085423");
    QTest::mouseClick(page->RzButton1, Qt::LeftButton);
    QCOMPARE(prompts->entries.size(), 1);
    QCOMPARE(prompts->entries.last().kind, QStringLiteral("info"));
    QCOMPARE(prompts->entries.last().time, 1000);
    QCOMPARE(prompts->lastText(), QStringLiteral("充值成功！\r\n充值金额：10元"));
    // The old 100 plus the credit of 10 would also give 110, so this request is the proof that the
    // new balance was read from the service and not added up in the page.
    QCOMPARE(server->requestsTo(kUserInfo).size(), 1);
    QCOMPARE(server->requestsTo(kUserInfo).first().bodyText(), QString());
    QCOMPARE(user->Money, QStringLiteral("110"));
    QCOMPARE(user->UserName, QStringLiteral("demo001")); // the log-in fields stay
    QCOMPARE(user->PassWord, QStringLiteral("demo123456"));
    QCOMPARE(fresh.size(), 1);
    QVERIFY(page->RzButton1->isEnabled());
}

void TestRechargeWindow::refusals_data() {
    QTest::addColumn<QJsonObject>("reply");
    QTest::addColumn<QString>("text");
    // The "used" reply is the one whose credit and time reach the text; time 0 is shown as 1 Jan
    // 1970.
    QTest::newRow("used") << QJsonObject{{"code", -2}, {"credit", "50"}, {"time", 0}}
                          << QStringLiteral("该订单号已被充值过：\r\n充值金额：50\r\n充值时间：1 Jan 1970");
    QTest::newRow("unknown") << QJsonObject{{"code", 0}}
                             << QStringLiteral("没有查询到订单号，请点击充值按钮重试！");
    // A code without a text of its own, here -1, falls back to the general failure message.
    QTest::newRow("other") << QJsonObject{{"code", -1}} << QStringLiteral("充值失败！！");
}

// GetPayInfos() is not called here, so the order goes out with no payment kind chosen. A refusal
// must leave the balance alone: no user information is requested and freshUser is not emitted.
void TestRechargeWindow::refusals() {
    QFETCH(QJsonObject, reply);
    QFETCH(QString, text);
    server->route(kRecharge, rechargeReply(reply));
    QSignalSpy fresh(page.get(), &TFmPay::freshUser);
    const QString order = QStringLiteral("1214001101201510280143888312");
    page->RzEdit1->setText(order);
    QTest::mouseClick(page->RzButton1, Qt::LeftButton);
    QCOMPARE(prompts->entries.size(), 1);
    QCOMPARE(prompts->entries.last().kind, QStringLiteral("plain"));
    QCOMPARE(prompts->lastText(), text);
    QCOMPARE(page->RzEdit1->text(), order); // kept for another try
    QCOMPARE(server->requestsTo(kUserInfo).size(), 0);
    QCOMPARE(fresh.size(), 0);
    // No kind chosen yet (the accounts were never fetched): paytype "0".
    QVERIFY(server->requestsTo(kRecharge).first().bodyText().contains("\"paytype\":\"0\""));
}

void TestRechargeWindow::copyAccount() {
    page->GetPayInfos();
    // Emptied first, so that the text found afterwards can only come from the click on the account
    // field.
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(page->edtPayCont, Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("pay@quorvane.example"));
    QCOMPARE(prompts->entries.last().kind, QStringLiteral("info"));
    QCOMPARE(prompts->lastText(), QStringLiteral("帐号信息已复制！！"));
    QCOMPARE(prompts->entries.last().time, 1000);
}

void TestRechargeWindow::mainWindowPanelShowsTheCredit() {
    cleanup(); // the main window brings its own program-wide objects
    shelltest::Env env;
    // The log-in reports a balance of 100; the route is changed further down to stand for the
    // balance after the recharge.
    env.acceptLogins(shelltest::demoUserInfo("100"));
    env.server.route(kPayInfo, payees());
    env.server.route(kRecharge, rechargeReply({{"code", 1}, {"credit", "10"}}));
    auto m = env.makeMain();
    shelltest::Env::login(*m, "demo001", "demo123456");
    QVERIFY(m->isVisible());
    QTest::mouseClick(shelltest::findIn<QPushButton>(m.get(), "RzGroup3Items1"), Qt::LeftButton);
    // The cast yields null if the menu click did not open a recharge page, and the check below
    // then ends the test before the pointer is used.
    auto *pay = qobject_cast<TFmPay *>(m->page(TfmMain::Recharge));
    QVERIFY(pay);
    QVERIFY(pay->RzRadioButton1->isChecked()); // the docking step fetched the accounts
    QCOMPARE(m->pageControl()->tabText(0), QStringLiteral("在线充值"));

    // Set after the log-in, so the window starts with 100 and meets 110 only when the recharge
    // makes it read the user again.
    env.server.route(kUserInfo, ScriptedResponse::d(jsonText(shelltest::demoUserInfo("110"))));
    pay->RzEdit1->setText("2015052800040011100430018085423");
    QTest::mouseClick(pay->RzButton1, Qt::LeftButton);
    QCOMPARE(m->user().Money, QStringLiteral("110"));
    // The label has to follow the user record. This is the visible end of the chain from the
    // service's reply through the page to the main window.
    QCOMPARE(shelltest::findIn<QLabel>(m.get(), "lbMoney")->text(), QStringLiteral("帐户余额:  110 元"));
    QCOMPARE(shelltest::findIn<QLabel>(m.get(), "lbUser")->text(), QStringLiteral("用   户   名:  demo001"));
}

// A phone number request answered with code -8 leads to the question about recharging, and from
// there to the recharge tab with its accounts loaded. No answer to the question is scripted here,
// so the test relies on the recording prompts letting it go ahead.
void TestRechargeWindow::codePageRefusalOpensRecharge() {
    cleanup();
    shelltest::Env env;
    env.acceptLogins();
    env.server.route(kPayInfo, payees());
    env.server.route("/webservice.asmx/GetPros_User",
                     ScriptedResponse::d(jsonText(
                         QJsonObject{{"total", 1},
                                     {"data", QJsonArray{QJsonObject{{"PID", "1001"},
                                                                     {"PName", QStringLiteral("云购商城")},
                                                                     {"Protype", "0"},
                                                                     {"Cost", "0.1"},
                                                                     {"PUrl", ""},
                                                                     {"State", "1"},
                                                                     {"RecvMob", ""},
                                                                     {"Info", ""},
                                                                     {"IsCollect", "1"}}}}})));
    env.server.route("/webservice.asmx/GetProvince", ScriptedResponse::d(QStringLiteral("[]")));
    env.server.route("/webservice.asmx/GetMobileNum", rechargeReply({{"code", -8}}));
    auto m = env.makeMain();
    shelltest::Env::login(*m, "demo001", "demo123456");
    auto *codePage = qobject_cast<tfrmcode *>(m->OpenPage(TfmMain::CodePage));
    QVERIFY(codePage);
    // The reply holds a single project, expected at index 1 of the box. Setting the index from
    // code does not emit activated(), so the change handler is run by hand.
    codePage->cbopro->setCurrentIndex(1);
    codePage->cboproChange();
    QTest::mouseClick(codePage->btnget, Qt::LeftButton);
    QCOMPARE(env.prompts.lastText(), QStringLiteral("当前余额不足，是否马上充值？"));
    auto *pay = qobject_cast<TFmPay *>(m->page(TfmMain::Recharge));
    QVERIFY(pay);
    // The recharge page must be the tab in front, not merely exist behind the code page.
    QCOMPARE(m->pageControl()->currentWidget(), pay);
    QCOMPARE(pay->edtPayCont->text(), QStringLiteral("pay@quorvane.example"));
}

QTEST_MAIN(TestRechargeWindow)
#include "tst_RechargeWindow.moc"
