// Money against quorvane-sim: recharge with the valid demo order, a dealer's withdrawal and conversion of
// commission, and a transfer between two users, each seen in the balances on both sides.
#include "RecordingPrompts.h"
#include "ShellTestKit.h"
#include "SimHarness.h"
#include "core/service/ServiceClient.h"
#include "core/shell/AppGlobals.h"
#include "ui/funds/RechargeWindow.h"
#include "ui/funds/TransferDialog.h"
#include "ui/funds/UserManagementWindow.h"
#include "ui/funds/WithdrawalDialog.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

using shelltest::onModal;

// Drives the recharge page, the user management page and the dialogs behind its buttons without a
// main window, while a simulator plays the service. init() resets the simulator and builds a fresh
// prompt recorder, TCode and tUserInfo, publishing the last two through qv::app(); cleanup() takes
// them down again. A test logs in, puts its page into the page member and clicks. It then checks
// the client's side (labels, user, recorded prompts) and, in most tests, the simulator's own
// figures through account(), so a wrong display can be told from a wrong booking.
class TestFundsFlow : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void rechargeWithTheValidOrder();
    void usedOrderIsRefused();
    void dealerWithdrawsCommission();
    void dealerConvertsCommission();
    void fractionalCommissionConverts();
    void transferBetweenUsers();

  private:
    void logIn(const QString &name);
    // Asks the simulator directly, past the client under test. A reply that is not a JSON object
    // gives an empty object, so a later value().toString() is an empty string and the comparison
    // fails.
    QJsonObject account(const QString &name) {
        return QJsonDocument::fromJson(sim.control("GET", "_sim/account?name=" + name)).object();
    }
    TFmChangePwd *openUserManagement();

    // Members are destroyed in reverse order: the page goes first, then user and code, and the
    // simulator last.
    SimHarness sim;
    std::unique_ptr<RecordingPrompts> prompts;
    std::unique_ptr<TCode> code;
    std::unique_ptr<tUserInfo> user;
    std::unique_ptr<QWidget> page;
};

void TestFundsFlow::initTestCase() {
    QVERIFY2(sim.open(), qPrintable(sim.errorString()));
}

void TestFundsFlow::init() {
    QVERIFY(sim.reset());
    prompts = std::make_unique<RecordingPrompts>();
    code = std::make_unique<TCode>();
    code->setmHost(sim.rootUrl());
    user = std::make_unique<tUserInfo>();
    // qv::app() gets raw pointers while the unique_ptrs here stay the owners, so cleanup() has to
    // clear them before it frees the objects.
    qv::app().code = code.get();
    qv::app().user = user.get();
    qv::app().rootUrl = sim.rootUrl();
}

void TestFundsFlow::cleanup() {
    // The page and the two dialogs go while the pointers in qv::app() are still valid, so a
    // destructor that reads them finds live objects. The owners are released last.
    page.reset();
    delete TfmToUser::instance();
    delete TfmGetMoney::instance();
    qv::app().code = nullptr;
    qv::app().user = nullptr;
    qv::app().rootUrl.clear();
    user.reset();
    code.reset();
    prompts.reset();
}

// A failed check in here returns from this helper alone; the calling test runs on, with the
// failure already recorded.
void TestFundsFlow::logIn(const QString &name) {
    QVERIFY2(code->Login(name, "demo123456"), qPrintable(code->CodeErrMsg));
    user->UserName = name;
    // The client's copy of the balance is filled by hand, because no main window is there to do it
    // after the log-in.
    user->Money = code->GetUserInfos().Money;
}

// Ownership stays with the page member, so the returned pointer is good until the next
// page.reset() or cleanup(). The user name in the label is the sign that the refresh has ended. A
// timeout after 10 s gives just a warning, and the caller's own checks then decide.
TFmChangePwd *TestFundsFlow::openUserManagement() {
    auto *um = new TFmChangePwd;
    page.reset(um);
    um->show();
    // The tab's refresh runs once the page is on screen.
    if (!QTest::qWaitFor([&] { return um->rzdtUser->text() == user->UserName; }, 10000))
        qWarning("the user management page did not refresh");
    return um;
}

void TestFundsFlow::rechargeWithTheValidOrder() {
    logIn("demo001");
    QCOMPARE(user->Money, QStringLiteral("100"));
    auto *pay = new TFmPay;
    page.reset(pay);
    pay->show();
    pay->GetPayInfos();
    QCOMPARE(pay->edtPayCont->text(), QStringLiteral("pay@quorvane.example"));
    // Switches to the other payment account and back, so the recharge below runs with the first
    // choice selected.
    QTest::mouseClick(pay->RzRadioButton2, Qt::LeftButton);
    QCOMPARE(pay->edtPayCont->text(), QStringLiteral("1800012345"));
    QTest::mouseClick(pay->RzRadioButton1, Qt::LeftButton);
    pay->RzEdit1->setText("2015052800040011100430018085423");
    QTest::mouseClick(pay->RzButton1, Qt::LeftButton);
    QCOMPARE(prompts->lastText(), QStringLiteral("充值成功！\r\n充值金额：10元"));
    // The order is worth 10: 100 + 10 = 110, first in the client's copy, then in the simulator's
    // account.
    QCOMPARE(user->Money, QStringLiteral("110"));
    QCOMPARE(account("demo001").value("money").toString(), QStringLiteral("110"));

    // The same order a second time is refused with the service's message; the number stays.
    QTest::mouseClick(pay->RzButton1, Qt::LeftButton);
    // Compares just the beginning, because the recharge time that follows differs from run to run.
    QVERIFY2(
        prompts->lastText().startsWith(QStringLiteral("该订单号已被充值过：\r\n充值金额：10\r\n充值时间：")),
        qPrintable(prompts->lastText()));
    QCOMPARE(pay->RzEdit1->text(), QStringLiteral("2015052800040011100430018085423"));
    QCOMPARE(account("demo001").value("money").toString(), QStringLiteral("110"));
}

void TestFundsFlow::usedOrderIsRefused() {
    logIn("demo001");
    auto *pay = new TFmPay;
    page.reset(pay);
    pay->GetPayInfos();
    pay->RzEdit1->setText("1214001101201510280143888312"); // used by demo002
    QTest::mouseClick(pay->RzButton1, Qt::LeftButton);
    QVERIFY(prompts->lastText().startsWith(QStringLiteral("该订单号已被充值过：\r\n充值金额：50\r\n")));
    pay->RzEdit1->setText("99999999999999999999");
    QTest::mouseClick(pay->RzButton1, Qt::LeftButton);
    QCOMPARE(prompts->lastText(), QStringLiteral("没有查询到订单号，请点击充值按钮重试！"));
    // One check covers both refusals: neither the order already used nor the unknown number may
    // move the balance from 100.
    QCOMPARE(account("demo001").value("money").toString(), QStringLiteral("100"));
}

void TestFundsFlow::dealerWithdrawsCommission() {
    logIn("dealer001");
    TFmChangePwd *um = openUserManagement();
    QCOMPARE(um->lblMoney->text(), QStringLiteral("分成余额：150 元"));
    // The handler has to be in place before the click on RzButton3, since the dialog opens and
    // finishes inside that click; the prompt and label are checked straight after it.
    onModal([](QDialog *d) {
        auto *dlg = qobject_cast<TfmGetMoney *>(d);
        dlg->rzdtAlipay->setText("dealer001@alipay.example");
        dlg->rzdtSafePwd->setText("safe123456");
        dlg->rznmrcdtMoney->setValue(100);
        QTest::mouseClick(dlg->rzbtn1, Qt::LeftButton);
    });
    QTest::mouseClick(um->RzButton3, Qt::LeftButton);
    QCOMPARE(prompts->lastText(), QStringLiteral("提交成功！！"));
    // 150 - 100 leaves 50, which is also what puts the second attempt below the limit of 100.
    QCOMPARE(um->lblMoney->text(), QStringLiteral("分成余额：50 元"));
    QCOMPARE(account("dealer001").value("kcredit").toString(), QStringLiteral("50"));

    // Now below the limit: stopped before the dialog.
    QTest::mouseClick(um->RzButton3, Qt::LeftButton);
    QCOMPARE(prompts->lastText(), QStringLiteral("当前分成余额小于最低可提现金额：100！！"));
}

void TestFundsFlow::dealerConvertsCommission() {
    logIn("dealer001");
    TFmChangePwd *um = openUserManagement();
    // The amount is asked for through an input prompt, so its answer must be queued before the
    // click.
    prompts->inputAnswers.enqueue("100");
    QTest::mouseClick(um->RzButton4, Qt::LeftButton);
    QCOMPARE(prompts->lastText(), QStringLiteral("转换成功！！"));
    // The 100 moves from one balance to the other: the commission falls from 150 to 50 and the
    // account balance rises to 150.
    QCOMPARE(um->lbUserMoney->text(), QStringLiteral("帐户余额：150 元"));
    QCOMPARE(um->lblMoney->text(), QStringLiteral("分成余额：50 元"));
    QCOMPARE(user->Money, QStringLiteral("150"));
}

void TestFundsFlow::fractionalCommissionConverts() {
    logIn("dealer003");
    TFmChangePwd *um = openUserManagement();
    // No input answer is queued here, as the limit is expected to stop the conversion before an
    // amount is asked for.
    QTest::mouseClick(um->RzButton4, Qt::LeftButton);
    QCOMPARE(prompts->lastText(), QStringLiteral("当前分成余额小于最低可转换金额：100！！"));

    // Qt Test runs these two between test functions, not inside one, so the second dealer's clean
    // start is made by hand. This also destroys the first page, which is why um is assigned anew
    // below.
    cleanup();
    init();
    logIn("dealer002");
    um = openUserManagement();
    QCOMPARE(um->lblMoney->text(), QStringLiteral("分成余额：150.5 元"));
    prompts->inputAnswers.enqueue("150.5");
    QTest::mouseClick(um->RzButton4, Qt::LeftButton);
    QCOMPARE(prompts->lastText(), QStringLiteral("转换成功！！"));
    // Converting the whole 150.5 must leave exactly "0", with no rest from rounding, and carry the
    // half over into the balance of 170.5.
    QCOMPARE(account("dealer002").value("kcredit").toString(), QStringLiteral("0"));
    QCOMPARE(account("dealer002").value("money").toString(), QStringLiteral("170.5"));
}

void TestFundsFlow::transferBetweenUsers() {
    logIn("demo001");
    TFmChangePwd *um = openUserManagement();
    onModal([](QDialog *d) {
        auto *dlg = qobject_cast<TfmToUser *>(d);
        QCOMPARE(dlg->rzlblMoney->text(), QStringLiteral("100元"));
        dlg->rzdtUser->setText("demo002");
        dlg->rzdtPwd->setText("safe123456");
        dlg->rznmrcdtMoney->setValue(10.5);
        QTest::mouseClick(dlg->rzbtn1, Qt::LeftButton);
    });
    QTest::mouseClick(um->RzButton2, Qt::LeftButton);
    QCOMPARE(prompts->lastText(), QStringLiteral("转帐成功！"));
    QCOMPARE(um->lbUserMoney->text(), QStringLiteral("帐户余额：89.5 元"));
    QCOMPARE(account("demo001").value("money").toString(), QStringLiteral("89.5"));
    QCOMPARE(account("demo002").value("money").toString(), QStringLiteral("11"));

    // The service's refusal for a wrong safe password.
    onModal([](QDialog *d) {
        auto *dlg = qobject_cast<TfmToUser *>(d);
        dlg->rznmrcdtMoney->setValue(10.5); // blank after the success
        dlg->rzdtPwd->setText("wrong");
        QTest::mouseClick(dlg->rzbtn1, Qt::LeftButton);
    });
    QTest::mouseClick(um->RzButton2, Qt::LeftButton);
    QCOMPARE(prompts->lastText(), QStringLiteral("安全密码不正确"));
    QCOMPARE(account("demo002").value("money").toString(), QStringLiteral("11"));
}

QTEST_MAIN(TestFundsFlow)
#include "tst_FundsFlow.moc"
