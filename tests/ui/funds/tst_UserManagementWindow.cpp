// The user management page with its transfer and withdrawal dialogs, offscreen, against a scripted service.
#include "RecordingPrompts.h"
#include "ScriptedServer.h"
#include "ShellTestKit.h"
#include "core/service/ServiceClient.h"
#include "core/shell/AppGlobals.h"
#include "ui/funds/TransferDialog.h"
#include "ui/funds/UserManagementWindow.h"
#include "ui/funds/WithdrawalDialog.h"
#include "ui/shell/MainWindow.h"

#include "core/shell/ServiceText.h"
#include <QApplication>
#include <QDoubleSpinBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

using qvtest::ScriptedResponse;
using qvtest::ScriptedServer;
using shelltest::onModal;

namespace {

// Routes and request counts both go by these paths, so a misspelt one shows up as a count of 0 and
// not as a build error.
const QByteArray kUserInfo = "/webservice.asmx/GetUserInfo";
const QByteArray kChangeInfo = "/webservice.asmx/ChangeInfo";
const QByteArray kPayTo = "/webservice.asmx/PayToUsers";
const QByteArray kWithdraw = "/webservice.asmx/Add_WithDraw";
const QByteArray kToCost = "/webservice.asmx/AddToCost";

// Starts from the shared demo account with "100" as its balance and overwrites only the commission
// credit and the e-mail. The result goes out as compact JSON text inside the answer, not as a
// nested object.
ScriptedResponse userInfo(const QString &kcredit, const QString &email = "demo@quorvane.example") {
    QJsonObject o = shelltest::demoUserInfo("100");
    o["KCredit"] = kcredit;
    o["EMail"] = email;
    return ScriptedResponse::d(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
}

} // namespace

class TestUserManagementWindow : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();

    void refreshOnEveryShowing();
    void hostileAccountShowsAsText();
    void changeButtonEnabling();
    void contactChange();
    void enterInContactFieldsSubmits_data();
    void enterInContactFieldsSubmits();
    void safePwdTipKeepsFieldsStill();
    void passwordChecks_data();
    void passwordChecks();
    void passwordChange_data();
    void passwordChange();
    void passwordChangeRefused();
    void commissionGates_data();
    void commissionGates();
    void conversionInput_data();
    void conversionInput();
    void withdrawal();
    void transfer();
    void transferDialogOutlivesThePage();
    void transferWithoutReplyBlanksTheAmount();
    void passwordChangeLogsOut();

  private:
    // The cast gives the compare macros an int to set against plain int literals.
    int requests(const QByteArray &path) const { return int(server->requestsTo(path).size()); }
    // Takes the last entry unchecked, so at least one request must have reached the path before
    // this is called.
    QString lastBody(const QByteArray &path) const { return server->requestsTo(path).last().bodyText(); }
    void refreshWith(const ScriptedResponse &info);

    std::unique_ptr<shelltest::PageEnv> env;
    // These three point into env and hold only until env is reset. A test that calls cleanup()
    // itself must not use them afterwards.
    ScriptedServer *server = nullptr;
    RecordingPrompts *prompts = nullptr;
    tUserInfo *user = nullptr;
    std::unique_ptr<TFmChangePwd> page;
};

// Showing the page is what asks for the user info, so the route has to stand before show().
void TestUserManagementWindow::init() {
    env = std::make_unique<shelltest::PageEnv>();
    server = &env->server;
    prompts = &env->prompts;
    user = &env->user;
    server->route(kUserInfo, userInfo("150.5"));
    page = std::make_unique<TFmChangePwd>();
    page->resize(800, 500);
    page->show();
    // Waits for the load that showing sets off. Every later count of this path includes it: a test
    // that expects one refresh compares with 2.
    QTRY_COMPARE_WITH_TIMEOUT(requests(kUserInfo), 1, 5000);
}

// The page goes first and env last, since the page works with the server, prompts and user that
// env holds. The two dialogs outlive the page and keep their fields between openings, so without
// the deletes the "demo002" typed in one test would turn up in the next.
void TestUserManagementWindow::cleanup() {
    page.reset();
    delete TfmToUser::instance();
    delete TfmGetMoney::instance();
    env.reset();
}

// The account page shows the service's figures as the characters they are: no bold red fake balance, no
// link, no local image.
void TestUserManagementWindow::hostileAccountShowsAsText() {
    QJsonObject o = shelltest::demoUserInfo(QStringLiteral("<b style=\"color:red\">99999</b>"));
    o["KCredit"] = QStringLiteral("<img src=\"file:///etc/hostname\">");
    o["MyLevel"] = QStringLiteral("<a href=\"http://evil.example/\">钻石会员</a>");
    o["Point"] = QString(20000, QLatin1Char('7')); // long, yet within the call's reply cap
    refreshWith(ScriptedResponse::d(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact))));
    for (QLabel *l : {page->lbUserType, page->lbUserMoney, page->lblMoney, page->lbVipLevel,
                      page->lbVipJifeng, page->lbVip})
        QCOMPARE(l->textFormat(), Qt::PlainText);
    QVERIFY(page->lbUserMoney->text().contains(QStringLiteral("<b style=\"color:red\">99999</b>")));
    QVERIFY(page->lblMoney->text().contains(QStringLiteral("<img src=\"file:///etc/hostname\">")));
    QVERIFY(page->lbVipLevel->text().contains(QStringLiteral("<a href=")));
    QVERIFY(page->lbVipJifeng->text().size() <= qv::ServiceEntryChars);
}

// Calls the tab's show handler directly instead of switching tabs. commissionGates() clicks
// straight after this, so it counts on the new figures being in place when the handler returns.
void TestUserManagementWindow::refreshWith(const ScriptedResponse &info) {
    server->route(kUserInfo, info);
    page->tsUserInfoShow();
}

// The first block checks what the load in init() put on the page. The rest counts reloads: coming
// back to the first tab makes it 2, and showing the whole page again makes it 3.
void TestUserManagementWindow::refreshOnEveryShowing() {
    QCOMPARE(page->windowTitle(), QStringLiteral("用户管理"));
    QCOMPARE(page->property("Tag").toInt(), 6);
    QCOMPARE(page->RzPageControl1->tabText(0), QStringLiteral("个人信息"));
    QCOMPARE(page->RzPageControl1->tabText(1), QStringLiteral("修改密码"));
    QCOMPARE(page->lbUserType->text(), QStringLiteral("帐户类型：用户"));
    // The two sums have different sources: 100 is the balance from the demo account, while 150.5
    // below is the KCredit that init() scripted.
    QCOMPARE(page->lbUserMoney->text(), QStringLiteral("帐户余额：100 元"));
    QCOMPARE(page->lblMoney->text(), QStringLiteral("分成余额：150.5 元"));
    QCOMPARE(page->lbVipLevel->text(), QStringLiteral("会员等级：普通会员"));
    QCOMPARE(page->lbVipJifeng->text(), QStringLiteral("会员积分：20"));
    QCOMPARE(page->lbVip->text(), QStringLiteral("可用号码：10"));
    QCOMPARE(page->rzdtUser->text(), QStringLiteral("demo001"));
    QCOMPARE(page->rzdtMob->text(), QStringLiteral("13912345678"));
    QCOMPARE(page->rzdtQQ->text(), QStringLiteral("10001"));
    QCOMPARE(page->rzdtEmail->text(), QStringLiteral("demo@quorvane.example"));
    QCOMPARE(page->rzdtUserState->text(), QStringLiteral("正常使用"));
    // The shared user's fMoney holds the commission credit, not the balance of 100.
    QCOMPARE(user->fMoney, QStringLiteral("150.5"));
    QVERIFY(page->rzbtnChange->isEnabled()); // the first load changed the fields
    QCOMPARE(server->requestsTo(kUserInfo).first().bodyText(), QString());

    // Attached after the first load, so it counts only the reload below. Going to the password tab
    // must not ask for anything, or the count would pass 2.
    QSignalSpy fresh(page.get(), &TFmChangePwd::freshUser);
    page->RzPageControl1->setCurrentIndex(1);
    page->RzPageControl1->setCurrentIndex(0);
    QTRY_COMPARE_WITH_TIMEOUT(requests(kUserInfo), 2, 5000);
    QCOMPARE(fresh.size(), 1);
    QVERIFY(!page->rzbtnChange->isEnabled()); // nothing changed

    page->hide();
    page->show();
    QTRY_COMPARE_WITH_TIMEOUT(requests(kUserInfo), 3, 5000);
}

// Each edit judges one field only, so the button's state depends on which field was touched last.
// The steps must stay in this order to show that.
void TestUserManagementWindow::changeButtonEnabling() {
    page->rzdtEmail->clear();
    QVERIFY(!page->rzbtnChange->isEnabled());
    QTest::keyClicks(page->rzdtSafePwd, "safe");
    QVERIFY(!page->rzbtnChange->isEnabled()); // the safe password tests the e-mail, which is empty
    page->rzdtEmail->setText(" a@b ");
    QVERIFY(page->rzbtnChange->isEnabled());
    // Two blanks count as empty, so the button goes off although the e-mail is filled in.
    page->rzdtQQ->setText("  ");
    QVERIFY(!page->rzbtnChange->isEnabled()); // the field just edited decides
    // Typing in the safe password looks at the e-mail again, which is still " a@b ", so the button
    // comes back while QQ is blank.
    QTest::keyClicks(page->rzdtSafePwd, "1");
    QVERIFY(page->rzbtnChange->isEnabled());
}

// Three attempts on the same page: stopped for lack of a safe password, refused by the service,
// then accepted. The first click works only because the load in init() left the button enabled.
void TestUserManagementWindow::contactChange() {
    QTest::mouseClick(page->rzbtnChange, Qt::LeftButton);
    QCOMPARE(prompts->lastText(), QStringLiteral("安全密码不能为空！"));
    QCOMPARE(prompts->entries.last().kind, QStringLiteral("plain"));
    QCOMPARE(requests(kChangeInfo), 0);

    server->route(kChangeInfo, ScriptedResponse::d(-3));
    page->rzdtQQ->setText("20002");
    page->rzdtSafePwd->setText("wrong");
    QTest::mouseClick(page->rzbtnChange, Qt::LeftButton);
    QCOMPARE(prompts->lastText(), QStringLiteral("安全密码不正确！"));
    // A refusal does not refresh. A reload would put 10001 back in the QQ field, and the next
    // attempt sends the 20002 typed here without typing it again.
    QCOMPARE(requests(kUserInfo), 1);

    server->route(kChangeInfo, ScriptedResponse::d(1));
    page->rzdtSafePwd->setText("safe123456");
    QTest::mouseClick(page->rzbtnChange, Qt::LeftButton);
    // The body is compared as text, so the order of the keys and the lack of spaces count too.
    QCOMPARE(lastBody(kChangeInfo),
             QStringLiteral("{\"QQ\":\"20002\",\"Email\":\"demo@quorvane.example\",\"Phone\":\"13912345678\","
                            "\"safepwd\":\"safe123456\",\"imgcode\":\"\"}"));
    QCOMPARE(requests(kUserInfo), 2); // refreshed before the message
    QCOMPARE(prompts->lastText(), QStringLiteral("用户信息修改成功！"));
}

void TestUserManagementWindow::enterInContactFieldsSubmits_data() {
    QTest::addColumn<QString>("field");
    for (const char *f : {"rzdtMob", "rzdtQQ", "rzdtEmail", "rzdtSafePwd"})
        QTest::newRow(f) << QString::fromLatin1(f);
}

void TestUserManagementWindow::enterInContactFieldsSubmits() {
    QFETCH(QString, field);
    auto *e = page->findChild<QLineEdit *>(field);
    QVERIFY(e);
    // The same checks as the button's: no safe password, nothing sent.
    QTest::keyClick(e, Qt::Key_Return);
    QCOMPARE(prompts->lastText(), QStringLiteral("安全密码不能为空！"));
    QCOMPARE(requests(kChangeInfo), 0);
    server->route(kChangeInfo, ScriptedResponse::d(1));
    page->rzdtQQ->setText("20002");
    page->rzdtSafePwd->setText("safe123456");
    QTest::keyClick(e, Qt::Key_Return);
    QCOMPARE(requests(kChangeInfo), 1);
    QVERIFY(lastBody(kChangeInfo).contains("\"QQ\":\"20002\""));
}

void TestUserManagementWindow::safePwdTipKeepsFieldsStill() {
    page->RzPageControl1->setCurrentIndex(1);
    QApplication::processEvents();
    const QRect before = page->edtPwd->geometry();
    page->rzrdbtnSafe->setChecked(true);
    QVERIFY(page->rzlbllbtip->isVisible());
    page->tsChangePwd->layout()->activate();
    QApplication::processEvents();
    QCOMPARE(page->edtPwd->geometry(), before);
    // Two points, one a line, each shown whole.
    QCOMPARE(page->rzlbllbtip->text().split(QLatin1Char('\n')).size(), 2);
    QVERIFY(
        page->rzlbllbtip->text().split(QLatin1Char('\n')).at(1).startsWith(QStringLiteral("* 安全密码用于")));
    QVERIFY(page->rzlbllbtip->height() >= page->rzlbllbtip->heightForWidth(page->rzlbllbtip->width()));
}

// Each row breaks the one rule it is named after, and focus gives the object name of the field the
// page must send the user back to.
void TestUserManagementWindow::passwordChecks_data() {
    QTest::addColumn<QString>("newPwd");
    QTest::addColumn<QString>("oldPwd");
    QTest::addColumn<QString>("repeat");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("focus");
    // Eight characters as typed but five once trimmed, so a check on the raw length would let it
    // through.
    QTest::newRow("5 after trimming") << " abcde  "
                                      << "demo123456"
                                      << " abcde"
                                      << "密码长度不能少于6位！"
                                      << "edtPwd";
    QTest::newRow("new equals old") << "demo123456"
                                    << "demo123456"
                                    << "demo123456"
                                    << "新密码不能和原始密码相同！"
                                    << "edtPwd";
    QTest::newRow("repeat differs") << "new123456"
                                    << "demo123456"
                                    << "new123457"
                                    << "重复密码和新密码不一致！"
                                    << "edtRePwd";
}

void TestUserManagementWindow::passwordChecks() {
    QFETCH(QString, newPwd);
    QFETCH(QString, oldPwd);
    QFETCH(QString, repeat);
    QFETCH(QString, text);
    QFETCH(QString, focus);
    page->RzPageControl1->setCurrentIndex(1);
    page->edtPwd->setText(newPwd);
    page->edtOldPwd->setText(oldPwd);
    page->edtRePwd->setText(repeat);
    // Counts requests to every path, so a password sent to the wrong call would be noticed as
    // well.
    const int before = server->requestCount();
    QTest::mouseClick(page->btnOk, Qt::LeftButton);
    QCOMPARE(prompts->entries.last().kind, QStringLiteral("info"));
    QCOMPARE(prompts->entries.last().time, 1000);
    QCOMPARE(prompts->lastText(), text);
    QCOMPARE(server->requestCount(), before);
    // The field at fault must have its whole text selected, ready to be typed over. It is looked
    // up by object name, so the names in the rows must match those the page sets.
    auto *f = page->findChild<QLineEdit *>(focus);
    QCOMPARE(f->selectedText(), f->text());
}

// The same form serves both passwords. The radio button decides the path and also the key names:
// NewPwd and OldPwd for the login password, NP and OP for the safe one.
void TestUserManagementWindow::passwordChange_data() {
    QTest::addColumn<bool>("safe");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("body");
    QTest::newRow("login password") << false << QByteArray("/webservice.asmx/ChangePwd")
                                    << "{\"NewPwd\":\"abcdef\",\"OldPwd\":\"demo123456\"}";
    QTest::newRow("safe password") << true << QByteArray("/webservice.asmx/Changesp")
                                   << "{\"NP\":\"abcdef\",\"OP\":\"demo123456\"}";
}

void TestUserManagementWindow::passwordChange() {
    QFETCH(bool, safe);
    QFETCH(QByteArray, path);
    QFETCH(QString, body);
    server->route(path, ScriptedResponse::d(true));
    page->RzPageControl1->setCurrentIndex(1);
    // The login password is the preset choice, so its row clicks no radio button. The tip shows
    // only for the safe password.
    QVERIFY(page->rzrdbtnbtnpwd->isChecked());
    QVERIFY(page->rzlbllbtip->isHidden());
    if (safe) {
        QTest::mouseClick(page->rzrdbtnSafe, Qt::LeftButton);
        QVERIFY(page->rzlbllbtip->isVisible());
    }
    QSignalSpy out(page.get(), &TFmChangePwd::logOut);
    // Six characters after trimming pass; the call sends them trimmed.
    page->edtPwd->setText(" abcdef ");
    page->edtOldPwd->setText("demo123456 ");
    page->edtRePwd->setText("abcdef");
    QTest::mouseClick(page->btnOk, Qt::LeftButton);
    QCOMPARE(server->requestsTo(path).size(), 1);
    QCOMPARE(lastBody(path), body);
    QCOMPARE(prompts->entries.last().kind, QStringLiteral("plain"));
    QCOMPARE(prompts->lastText(), QStringLiteral("密码修改成功，请重新登陆！！"));
    // Changing either password asks for a log-out, exactly once, and empties the new and old
    // fields.
    QCOMPARE(out.size(), 1);
    QVERIFY(page->edtPwd->text().isEmpty() && page->edtOldPwd->text().isEmpty());
}

void TestUserManagementWindow::passwordChangeRefused() {
    // The code arrives as the text "-1", not as a number like the -3 in contactChange(), so the
    // page has to read a refusal from a string too.
    server->route("/webservice.asmx/ChangePwd", ScriptedResponse::d(QStringLiteral("-1")));
    QSignalSpy out(page.get(), &TFmChangePwd::logOut);
    page->edtPwd->setText("abcdef");
    page->edtOldPwd->setText("wrong1");
    page->edtRePwd->setText("abcdef");
    QTest::keyClick(page->edtRePwd, Qt::Key_Return); // Enter confirms as the default button does
    QCOMPARE(prompts->lastText(), QStringLiteral("旧密码错误！"));
    QCOMPARE(out.size(), 0);
    // What was typed stays after a refusal, unlike after a success, so only the old password needs
    // correcting.
    QCOMPARE(page->edtPwd->text(), QStringLiteral("abcdef"));
}

void TestUserManagementWindow::commissionGates_data() {
    QTest::addColumn<QString>("kcredit");
    QTest::addColumn<bool>("withdraw");
    QTest::addColumn<QString>("stop");
    QTest::newRow("withdraw 99") << "99" << true << "当前分成余额小于最低可提现金额：100！！";
    QTest::newRow("withdraw 99.99") << "99.99" << true << "当前分成余额小于最低可提现金额：100！！";
    QTest::newRow("withdraw 100") << "100" << true << "";
    QTest::newRow("withdraw 150.5") << "150.5" << true << "";
    QTest::newRow("convert 99") << "99" << false << "当前分成余额小于最低可转换金额：100！！";
    QTest::newRow("convert 100") << "100" << false << "";
    QTest::newRow("convert 150.5") << "150.5" << false << "";
}

void TestUserManagementWindow::commissionGates() {
    QFETCH(QString, kcredit);
    QFETCH(bool, withdraw);
    QFETCH(QString, stop);
    // Loads the row's credit before the click, because the gate goes by the page's figure. The
    // prompts are then cleared so that the entry counts below start from zero.
    refreshWith(userInfo(kcredit));
    prompts->clear();
    bool dialogShown = false;
    if (withdraw) {
        // The handler must be set before the click, which returns only once the dialog has closed.
        if (stop.isEmpty())
            onModal([&](QDialog *d) {
                dialogShown = true;
                d->reject();
            });
        QTest::mouseClick(page->RzButton3, Qt::LeftButton);
        QCOMPARE(dialogShown, stop.isEmpty());
    } else {
        QTest::mouseClick(page->RzButton4, Qt::LeftButton); // no scripted answer: the box is cancelled
    }
    if (stop.isEmpty()) {
        if (!withdraw) {
            QCOMPARE(prompts->entries.size(), 1);
            QCOMPARE(prompts->entries.last().kind, QStringLiteral("input"));
            QCOMPARE(prompts->entries.last().caption, QStringLiteral("分成转余额"));
            QCOMPARE(prompts->lastText(), QStringLiteral("请输入要转换的金额（最低为100）："));
        } else {
            QVERIFY(prompts->entries.isEmpty());
        }
    } else {
        QCOMPARE(prompts->entries.size(), 1);
        QCOMPARE(prompts->entries.last().kind, QStringLiteral("plain"));
        QCOMPARE(prompts->lastText(), stop);
        // A stopped withdrawal must not even create the dialog. This relies on cleanup() having
        // deleted the one an earlier row opened.
        QVERIFY(!TfmGetMoney::instance());
    }
    // Cancelling the dialog or the input box sends nothing, just as being stopped at the gate
    // does.
    QCOMPARE(requests(kWithdraw) + requests(kToCost), 0);
}

// The credit of 150.5 from init() opens the gate for every row, so these rows test the answer
// typed into the box. An empty message means nothing is shown after the box, and an empty body
// means nothing is sent.
void TestUserManagementWindow::conversionInput_data() {
    QTest::addColumn<QString>("answer"); // null: cancelled
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("body");
    // Text that is not a number ends quietly, as cancelling does; only a number below 100 gets a
    // message.
    QTest::newRow("abc") << "abc"
                         << ""
                         << "";
    QTest::newRow("cancelled") << QString() << ""
                               << "";
    QTest::newRow("99") << "99"
                        << "最低100元才能转出！"
                        << "";
    QTest::newRow("100") << "100"
                         << "转换成功！！"
                         << "{\"Money\":\"100\"}";
    // The whole credit may be converted, and the fraction reaches the service unchanged.
    QTest::newRow("150.5") << "150.5"
                           << "转换成功！！"
                           << "{\"Money\":\"150.5\"}";
}

void TestUserManagementWindow::conversionInput() {
    QFETCH(QString, answer);
    QFETCH(QString, message);
    QFETCH(QString, body);
    // Routed for the refused rows too: a request sent by mistake would be answered as a success
    // and show up in the count.
    server->route(kToCost, ScriptedResponse::d(1));
    prompts->clear();
    prompts->inputAnswers.enqueue(answer);
    QTest::mouseClick(page->RzButton4, Qt::LeftButton);
    QCOMPARE(prompts->entries.first().kind, QStringLiteral("input"));
    if (message.isEmpty()) {
        QCOMPARE(prompts->entries.size(), 1); // nothing follows
    } else {
        QCOMPARE(prompts->entries.size(), 2);
        QCOMPARE(prompts->entries.last().kind, QStringLiteral("plain"));
        QCOMPARE(prompts->lastText(), message);
    }
    QCOMPARE(requests(kToCost), body.isEmpty() ? 0 : 1);
    if (!body.isEmpty()) {
        QCOMPARE(lastBody(kToCost), body);
        QCOMPARE(requests(kUserInfo), 2); // refreshed
    }
}

void TestUserManagementWindow::withdrawal() {
    server->route(kWithdraw, ScriptedResponse::d(-6));
    onModal([](QDialog *d) {
        auto *dlg = qobject_cast<TfmGetMoney *>(d);
        QVERIFY(dlg);
        QCOMPARE(dlg->windowTitle(), QStringLiteral("提现申请"));
        QCOMPARE(dlg->rznmrcdtMoney->value(), 100);
        QCOMPARE(dlg->rznmrcdtMoney->minimum(), 100);
        QCOMPARE(dlg->rznmrcdtMoney->maximum(), 99999);
        QVERIFY(dlg->rzlblUser->text().isEmpty());
        dlg->rzdtAlipay->setText("me@alipay.example");
        QTest::mouseClick(dlg->rzbtn1, Qt::LeftButton);
        QVERIFY(dlg->isVisible()); // stays open
        dlg->rzdtAlipay->setText("  ");
        dlg->rzdtSafePwd->setText("wrong");
        QTest::mouseClick(dlg->rzbtn1, Qt::LeftButton);
        QVERIFY(dlg->isVisible());
        dlg->rzdtAlipay->setText("me@alipay.example");
        dlg->rznmrcdtMoney->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        dlg->rznmrcdtMoney->setValue(1000);
        QCOMPARE(dlg->rznmrcdtMoney->text(), QStringLiteral("1,000")); // the display form
        QTest::mouseClick(dlg->rzbtn1, Qt::LeftButton);
    });
    QTest::mouseClick(page->RzButton3, Qt::LeftButton);
    QCOMPARE(prompts->texts().mid(0, 2), (QStringList{"安全密码不能为空！！", "支付宝帐号不能为空！！"}));
    QCOMPARE(
        lastBody(kWithdraw),
        QStringLiteral("{\"UserName\":\"demo001\",\"Money\":\"1000\",\"AlipayName\":\"me@alipay.example\","
                       "\"safepwd\":\"wrong\",\"imgcode\":\"\"}"));
    QCOMPARE(prompts->lastText(), QStringLiteral("安全密码不正确！"));
    QCOMPARE(requests(kUserInfo), 1);

    // The same dialog again: the account and the amount stay, the safe password does not.
    TfmGetMoney *dlg = TfmGetMoney::instance();
    QVERIFY(dlg);
    QVERIFY(dlg->rzdtSafePwd->text().isEmpty());
    server->route(kWithdraw, ScriptedResponse::d(1));
    onModal([dlg](QDialog *d) {
        QCOMPARE(d, dlg);
        QCOMPARE(dlg->rzdtAlipay->text(), QStringLiteral("me@alipay.example"));
        QCOMPARE(dlg->rznmrcdtMoney->value(), 1000);
        dlg->rzdtSafePwd->setText("safe123456");
        QTest::keyClick(dlg->rzdtSafePwd, Qt::Key_Return);
    });
    QTest::mouseClick(page->RzButton3, Qt::LeftButton);
    QVERIFY(lastBody(kWithdraw).contains("\"safepwd\":\"safe123456\""));
    QCOMPARE(requests(kUserInfo), 2);
    QCOMPARE(prompts->lastText(), QStringLiteral("提交成功！！"));
    QVERIFY(dlg->rzdtSafePwd->text().isEmpty());

    // After a success the amount is blank: a repeat needs it typed again.
    onModal([this, dlg](QDialog *) {
        QCOMPARE(dlg->rzdtAlipay->text(), QStringLiteral("me@alipay.example"));
        QVERIFY(dlg->rznmrcdtMoney->text().isEmpty());
        dlg->rzdtSafePwd->setText("safe123456");
        QTest::keyClick(dlg->rzdtSafePwd, Qt::Key_Return);
        QVERIFY(dlg->isVisible());
        QCOMPARE(prompts->lastText(), QStringLiteral("提现金额不能为空！！"));
        dlg->reject();
    });
    QTest::mouseClick(page->RzButton3, Qt::LeftButton);
    QCOMPARE(requests(kWithdraw), 2);

    // Closing the dialog sends nothing.
    onModal([](QDialog *d) { d->reject(); });
    QTest::mouseClick(page->RzButton3, Qt::LeftButton);
    QCOMPARE(requests(kWithdraw), 2);
}

void TestUserManagementWindow::transfer() {
    server->route(kPayTo, ScriptedResponse::d(-8));
    onModal([](QDialog *d) {
        auto *dlg = qobject_cast<TfmToUser *>(d);
        QVERIFY(dlg);
        QCOMPARE(dlg->windowTitle(), QStringLiteral("余额互转"));
        QCOMPARE(dlg->rzlblMoney->text(), QStringLiteral("100元"));
        QCOMPARE(
            dlg->rzlbl6->text(),
            QStringLiteral("        请仔细核对收款用户账号，此操作不可逆，如遇到问题，请与管理员联系。"));
        QCOMPARE(dlg->rznmrcdtMoney->value(), 1.0);
        dlg->rzdtUser->setText("demo002");
        QTest::mouseClick(dlg->rzbtn1, Qt::LeftButton);
        QVERIFY(dlg->isVisible());
        dlg->rzdtUser->setText(" ");
        dlg->rzdtPwd->setText("safe123456");
        QTest::mouseClick(dlg->rzbtn1, Qt::LeftButton);
        QVERIFY(dlg->isVisible());
        dlg->rzdtUser->setText("demo002");
        dlg->rznmrcdtMoney->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        dlg->rznmrcdtMoney->setValue(1000.5);
        QCOMPARE(dlg->rznmrcdtMoney->text(), QStringLiteral("1,000.50")); // the display form
        QTest::mouseClick(dlg->rzbtn1, Qt::LeftButton);
    });
    QTest::mouseClick(page->RzButton2, Qt::LeftButton);
    QCOMPARE(prompts->texts().mid(0, 2), (QStringList{"安全密码不能为空！！", "收款用户不能为空！！"}));
    QCOMPARE(lastBody(kPayTo),
             QStringLiteral("{\"toUsers\":\"demo002\",\"ToMoney\":\"1000.5\",\"SafePwd\":\"safe123456\"}"));
    QCOMPARE(prompts->lastText(), QStringLiteral("当前账号积分小于10，不支持余额互转！"));
    QCOMPARE(requests(kUserInfo), 1);

    server->route(kPayTo, ScriptedResponse::d(1));
    onModal([](QDialog *d) {
        auto *dlg = qobject_cast<TfmToUser *>(d);
        QCOMPARE(dlg->rzdtUser->text(), QStringLiteral("demo002")); // kept
        QCOMPARE(dlg->rznmrcdtMoney->value(), 1000.5);              // kept
        QVERIFY(dlg->rzdtPwd->text().isEmpty());                    // never kept
        dlg->rzdtPwd->setText("safe123456");
        QTest::mouseClick(dlg->rzbtn1, Qt::LeftButton);
    });
    QTest::mouseClick(page->RzButton2, Qt::LeftButton);
    QCOMPARE(prompts->lastText(), QStringLiteral("转帐成功！"));
    QTRY_COMPARE(requests(kUserInfo), 2);
    QCOMPARE(requests(kPayTo), 2);

    // After a success the amount is blank: the password and Enter alone cannot send the transfer again.
    onModal([this](QDialog *d) {
        auto *dlg = qobject_cast<TfmToUser *>(d);
        QCOMPARE(dlg->rzdtUser->text(), QStringLiteral("demo002"));
        QVERIFY(dlg->rznmrcdtMoney->text().isEmpty());
        dlg->rzdtPwd->setText("safe123456");
        QTest::keyClick(dlg->rzdtPwd, Qt::Key_Return);
        QVERIFY(dlg->isVisible());
        QCOMPARE(prompts->lastText(), QStringLiteral("转出金额不能为空！！"));
        // Passing through the blank field keeps it blank.
        dlg->rznmrcdtMoney->setFocus();
        dlg->rzdtPwd->setFocus();
        QVERIFY(dlg->rznmrcdtMoney->text().isEmpty());
        QTest::keyClick(dlg->rzdtPwd, Qt::Key_Return);
        QVERIFY(dlg->isVisible());
        // Typed again, it goes.
        dlg->rznmrcdtMoney->setFocus();
        QTest::keyClicks(dlg->rznmrcdtMoney, "25");
        dlg->rzdtPwd->setText("safe123456");
        QTest::keyClick(dlg->rzdtPwd, Qt::Key_Return);
    });
    QTest::mouseClick(page->RzButton2, Qt::LeftButton);
    QCOMPARE(requests(kPayTo), 3);
    QCOMPARE(lastBody(kPayTo),
             QStringLiteral("{\"toUsers\":\"demo002\",\"ToMoney\":\"25\",\"SafePwd\":\"safe123456\"}"));

    onModal([](QDialog *d) {
        qobject_cast<TfmToUser *>(d)->rzdtPwd->setText("typed");
        d->reject();
    });
    QTest::mouseClick(page->RzButton2, Qt::LeftButton);
    QCOMPARE(requests(kPayTo), 3);
    QVERIFY(TfmToUser::instance()->rzdtPwd->text().isEmpty());
}

void TestUserManagementWindow::transferWithoutReplyBlanksTheAmount() {
    // No answer: the transfer may have gone through, so a repeat needs the amount typed again too.
    server->route(kPayTo, ScriptedResponse::closeWithoutReply());
    onModal([](QDialog *d) {
        auto *dlg = qobject_cast<TfmToUser *>(d);
        dlg->rzdtUser->setText("demo002");
        dlg->rznmrcdtMoney->setValue(50);
        dlg->rzdtPwd->setText("safe123456");
        QTest::mouseClick(dlg->rzbtn1, Qt::LeftButton);
    });
    QTest::mouseClick(page->RzButton2, Qt::LeftButton);
    QCOMPARE(requests(kPayTo), 1);
    QVERIFY(TfmToUser::instance()->rznmrcdtMoney->text().isEmpty());
    QCOMPARE(TfmToUser::instance()->rzdtUser->text(), QStringLiteral("demo002"));
}

void TestUserManagementWindow::transferDialogOutlivesThePage() {
    // Creating the dialog is enough to make it the one instance() returns. It has no parent, so
    // destroying the page leaves it alone, and cleanup() deletes it in the end.
    auto *made = new TfmToUser(nullptr); // as at start-up
    made->rzdtUser->setText("demo002");
    page.reset();
    page = std::make_unique<TFmChangePwd>();
    page->show();
    onModal([made](QDialog *d) {
        QCOMPARE(d, made);
        QCOMPARE(made->rzdtUser->text(), QStringLiteral("demo002"));
        d->reject();
    });
    QTest::mouseClick(page->RzButton2, Qt::LeftButton);
    QCOMPARE(TfmToUser::instance(), made);
}

// Runs the password change inside the real main window, to see that the page's log-out request is
// acted on. QtTest calls cleanup() once more afterwards and finds nothing left to delete.
void TestUserManagementWindow::passwordChangeLogsOut() {
    cleanup(); // the main window brings its own program-wide objects
    shelltest::Env env;
    env.acceptLogins();
    env.server.route("/webservice.asmx/Changesp", ScriptedResponse::d(true));
    // Declared after env, so the window is destroyed before the server and prompts it uses.
    auto m = env.makeMain();
    shelltest::Env::login(*m, "demo001", "demo123456");
    QVERIFY(m->isVisible());
    QTest::mouseClick(shelltest::findIn<QPushButton>(m.get(), "RzGroup3Items4"), Qt::LeftButton);
    auto *um = qobject_cast<TFmChangePwd *>(m->page(TfmMain::UserManage));
    QVERIFY(um);
    // The page loads its user after it opens, so the test waits for the name before it goes on to
    // the password tab.
    QTRY_COMPARE_WITH_TIMEOUT(um->rzdtUser->text(), QStringLiteral("demo001"), 5000);
    um->RzPageControl1->setCurrentIndex(1);
    um->rzrdbtnSafe->setChecked(true);
    um->edtOldPwd->setText("safe123456");
    um->edtPwd->setText("safe654321");
    um->edtRePwd->setText("safe654321");
    QTest::mouseClick(um->btnOk, Qt::LeftButton);
    QCOMPARE(env.prompts.lastText(), QStringLiteral("密码修改成功，请重新登陆！！"));
    QVERIFY(!m->isVisible());
    QVERIFY(m->loginWindow() && m->loginWindow()->isVisible());
    // Automatic login must be switched off too, not only the window hidden.
    QVERIFY(!m->user().autoLogin);

    // Log-out closed the account's pages; logged in again, "充值" opens the recharge page as the
    // navigation item does.
    QTRY_VERIFY(!m->page(TfmMain::UserManage));
    // Brings the main window back directly, without going through the login form a second time.
    m->ShowAfterLogin();
    QTest::mouseClick(shelltest::findIn<QPushButton>(m.get(), "RzGroup3Items4"), Qt::LeftButton);
    um = qobject_cast<TFmChangePwd *>(m->page(TfmMain::UserManage));
    QVERIFY(um);
    um->RzPageControl1->setCurrentIndex(0);
    QTest::mouseClick(um->RzButton1, Qt::LeftButton);
    QVERIFY(m->page(TfmMain::Recharge));
    QCOMPARE(m->pageControl()->currentWidget(), m->page(TfmMain::Recharge));
}

QTEST_MAIN(TestUserManagementWindow)
#include "tst_UserManagementWindow.moc"
