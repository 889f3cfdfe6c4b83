// The project application window, offscreen, against a scripted service: the checks on leaving a field, the
// layout by type, the request and what follows the service's answer.
#include "ShellTestKit.h"
#include "core/service/CallPolicy.h"
#include "ui/projects/ProjectApplicationWindow.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSpinBox>
#include <QTabWidget>

using qvtest::ScriptedResponse;
using qvtest::ScriptedServer;

namespace {
// The tests route this path for the service's verdict and count the requests to it to tell whether
// a form was really sent.
const QByteArray kAdd = "/webservice.asmx/Add_Project";
// The answer to the button while a field still counts as invalid. It comes before any request is
// sent, so tests pair it with a request count of 0.
const QString kInvalid = QStringLiteral("输入信息有误，请检查信息是否输入正确！");
const QString kApplied = QStringLiteral("申请新的项目成功，请等待申核！！");

// Leaves a field the way the keyboard does.
void leave(QWidget *w) {
    // The reason is part of the test: the window checks a field left by Tab but ignores a focus
    // loss with ActiveWindowFocusReason. sendEvent() returns after the event has been handled, so
    // mark and Tag can be read on the next line, and the field need not have had the focus.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(w, &out);
}
} // namespace

class TestProjectApplicationWindow : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();

    void layout();
    void applyAtOnceRefused();
    void leavingName();
    void countAndPrice_data();
    void countAndPrice();
    void typeSwitch();
    void emptySmsTextRefused();
    void exactBody();
    void typedPriceKeepsCents_data();
    void typedPriceKeepsCents();
    void refusalKeepsEntries();
    void successFreesWindow();

  private:
    // setCurrentIndex() from code does not emit activated(), which Qt keeps for a choice made by
    // the user, so the helper emits it to make the window react as it would to a real choice.
    void choose(int type) {
        w->CbbType->setCurrentIndex(type);
        emit w->CbbType->activated(type);
    }
    // Setting the text is not enough: both fields start with Tag 1, and the check that clears it
    // runs when the field is left. The memos that depend on the type stay with the calling test.
    void fillNameAndAddress() {
        w->edtName->setText(QStringLiteral("新项目"));
        leave(w->edtName);
        w->edtWeb->setText(QStringLiteral("http://new.example"));
        leave(w->edtWeb);
    }
    // Keeps the plain boxes and drops the other kinds, such as the "info" hints of the field
    // checks. Joining with '|' means that equality with one message also rules out a second plain
    // box.
    QString plainTexts() const {
        QStringList l;
        for (const auto &e : prompts->entries)
            if (e.kind == "plain") l << e.text;
        return l.join('|');
    }

    std::unique_ptr<ScriptedServer> server;
    std::unique_ptr<RecordingPrompts> prompts;
    std::unique_ptr<TCode> code;
    // The window frees itself after a successful application. A QPointer turns null then, so tests
    // can watch for it.
    QPointer<TFmAddPro> w;
};

void TestProjectApplicationWindow::init() {
    server = std::make_unique<ScriptedServer>();
    QVERIFY(server->listen());
    // The default verdict is success; a test that needs another one routes the path again.
    server->route(kAdd, ScriptedResponse::d(1));
    prompts = std::make_unique<RecordingPrompts>();
    code = std::make_unique<TCode>();
    code->setmHost(server->baseUrl());
    // The application object gets a bare pointer and code keeps the ownership, so the pointer has
    // to be cleared before the client is freed, as cleanup() does. It is set before the window is
    // built.
    qv::app().code = code.get();
    w = new TFmAddPro;
    w->show();
}

void TestProjectApplicationWindow::cleanup() {
    // The window goes first, while the client, prompts and server it works with still exist. If a
    // test has deleted it already, the QPointer gives null and delete does nothing.
    delete w.data();
    qv::app().code = nullptr;
    code.reset();
    prompts.reset();
    server.reset();
}

void TestProjectApplicationWindow::layout() {
    QCOMPARE(w->windowTitle(), QStringLiteral("添加项目"));
    QCOMPARE(w->property("Tag").toInt(), 7);
    QCOMPARE(w->gbAdd->title(), QStringLiteral("添加新项目"));
    QCOMPARE(w->gpTip->title(), QStringLiteral("提示信息"));
    QCOMPARE(w->edtName->placeholderText(), QStringLiteral("请输入申请项目名称"));
    QCOMPARE(w->edtWeb->placeholderText(), QStringLiteral("发送验证码的网址或官网"));
    QCOMPARE(w->edtNum->value(), 1);
    QCOMPARE(w->edtPric->value(), 0.1);
    QCOMPARE(w->edtPric->text(), QStringLiteral("0.1"));
    QCOMPARE(w->CbbType->currentIndex(), 0);
    QCOMPARE(w->CbbType->count(), 3);
    QCOMPARE(w->mmMob->toolTip(), QString()); // the memos show no tooltip
    QVERIFY(w->mmCont->statusTip().startsWith(QStringLiteral("注册帐号时收到的短信完整内容")));
    QVERIFY(w->RzLabel1->text().contains(QStringLiteral("如不符合要求将\n直接删除")));
    // Receiving type: the SMS text takes the first type row, the numbers are hidden.
    QVERIFY(w->mmCont->isVisible());
    QVERIFY(!w->mmMob->isVisible());
    QVERIFY(!w->lbMobTip->isVisible());
    // The hidden numbers memo keeps its place, so its y still gives the first type row, which the
    // SMS text now takes.
    QCOMPARE(w->mmCont->y(), w->mmMob->y());
    QCOMPARE(w->mmInfo->y(), w->mmCont->y() + 75);
    // The casts give the braced list one common element type; with a line edit beside a memo it
    // could not be deduced.
    for (QWidget *f : {static_cast<QWidget *>(w->edtName), static_cast<QWidget *>(w->edtWeb),
                       static_cast<QWidget *>(w->mmCont)}) {
        QCOMPARE(f->property("Tag").toInt(), 1); // invalid from the start, without a mark
        QCOMPARE(w->markOf(f), -1);
    }
}

void TestProjectApplicationWindow::applyAtOnceRefused() {
    w->btnAddPro->click();
    QCOMPARE(plainTexts(), kInvalid);
    // Counts requests to any path, so the refusal is shown to come from the window without asking
    // the service.
    QCOMPARE(server->requestCount(), 0);
}

void TestProjectApplicationWindow::leavingName() {
    w->edtName->setText(QStringLiteral("abc"));
    leave(w->edtName);
    QCOMPARE(w->markOf(w->edtName), 1);
    QCOMPARE(w->edtName->property("Tag").toInt(), 0);
    QVERIFY(prompts->entries.isEmpty());
    // Two blanks are not an empty string, yet they are refused as one: white space alone does not
    // make a name.
    w->edtName->setText(QStringLiteral("  "));
    leave(w->edtName);
    QCOMPARE(prompts->entries.size(), 1);
    QCOMPARE(prompts->entries.first().kind, QStringLiteral("info"));
    QCOMPARE(prompts->entries.first().time, 1000);
    QCOMPARE(prompts->lastText(), QStringLiteral("项目名称不能为空！"));
    QCOMPARE(w->markOf(w->edtName), 0);
    QCOMPARE(w->edtName->property("Tag").toInt(), 1);

    // A box coming up takes the focus from the window: that is no leave.
    prompts->clear();
    // The same event type as in leave(), but with another reason, sent to a field that is still
    // empty and tagged invalid.
    QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(w->edtWeb, &away);
    QVERIFY(prompts->entries.isEmpty());
}

void TestProjectApplicationWindow::countAndPrice_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    // An empty tip marks a row whose input is accepted. The field column holds an object name,
    // which the test looks up with findChild().
    QTest::addColumn<QString>("tip");
    QTest::newRow("count 0") << "edtNum"
                             << "0" << QStringLiteral("使用次数必须大于0");
    QTest::newRow("count 12") << "edtNum"
                              << "12" << QString();
    QTest::newRow("price 0") << "edtPric"
                             << "0" << QStringLiteral("项目单价不能低于0.1元！");
    QTest::newRow("price 0.0") << "edtPric"
                               << "0.0" << QStringLiteral("项目单价不能低于0.1元！");
    QTest::newRow("price 1.5") << "edtPric"
                               << "1.5" << QString();
}

void TestProjectApplicationWindow::countAndPrice() {
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, tip);
    // QAbstractSpinBox is the common base of the whole-number count and the decimal price, so one
    // test body can drive both.
    auto *spin = w->findChild<QAbstractSpinBox *>(field);
    QVERIFY(spin);
    spin->setFocus();
    // Selecting first makes the typed text replace the starting value. Otherwise a 0 typed after
    // the count's 1 could be read as 10 and be accepted.
    spin->selectAll();
    QTest::keyClicks(spin, typed);
    leave(spin);
    QCOMPARE(prompts->lastText(), tip);
    // Mark and Tag run opposite ways: count 12 is accepted with mark 1 and Tag 0, while count 0 is
    // refused with mark 0 and Tag 1.
    QCOMPARE(w->markOf(spin), tip.isEmpty() ? 1 : 0);
    QCOMPARE(spin->property("Tag").toInt(), tip.isEmpty() ? 0 : 1);
}

void TestProjectApplicationWindow::typeSwitch() {
    fillNameAndAddress();
    choose(1);
    QVERIFY(!w->mmCont->isVisible());
    QVERIFY(!w->lbContTip->isVisible());
    QVERIFY(w->mmMob->isVisible());
    QVERIFY(w->lbMobTip->isVisible());
    QCOMPARE(w->mmCont->property("Tag").toInt(), 0); // a hidden SMS text stops counting
    // With name and address accepted and the SMS text out of play, this 1 is what makes the next
    // click fail.
    QCOMPARE(w->mmMob->property("Tag").toInt(), 1);
    QCOMPARE(w->mmInfo->y(), w->mmMob->y() + 75);

    // The receiving numbers are required now.
    w->btnAddPro->click();
    QCOMPARE(plainTexts(), kInvalid);
    leave(w->mmMob);
    QCOMPARE(prompts->lastText(), QStringLiteral("接收号码不能为空！"));
    QCOMPARE(w->markOf(w->mmMob), 0);
    w->mmMob->setPlainText(QStringLiteral("10690001"));
    leave(w->mmMob);
    QCOMPARE(w->markOf(w->mmMob), 1);
    // Without this, the earlier refusal would still be in the list and plainTexts() would give two
    // messages joined by '|'.
    prompts->clear();
    w->btnAddPro->click();
    QCOMPARE(server->requestsTo(kAdd).size(), 1);
    QCOMPARE(plainTexts(), kApplied);
}

void TestProjectApplicationWindow::emptySmsTextRefused() {
    // Name and address are accepted, but the SMS text still has the Tag 1 it started with, so this
    // one field stops the request.
    fillNameAndAddress();
    w->btnAddPro->click();
    QCOMPARE(plainTexts(), kInvalid);
    QCOMPARE(server->requestCount(), 0);

    // Away to the sending type and back: the SMS text comes back invalid until it has been filled and left.
    w->mmCont->setPlainText(QStringLiteral("验证码1234"));
    leave(w->mmCont);
    QCOMPARE(w->mmCont->property("Tag").toInt(), 0);
    // Type 1 sets the hidden SMS text's Tag to 0. Going back sets it to 1 again and takes the mark
    // away, although the text is still there. Leaving the memo once more is enough to have it
    // accepted, without typing again.
    choose(1);
    choose(0);
    QVERIFY(w->mmCont->isVisible());
    QCOMPARE(w->mmCont->property("Tag").toInt(), 1);
    QCOMPARE(w->markOf(w->mmCont), -1);
    QCOMPARE(w->mmCont->y(), w->mmMob->y());
    leave(w->mmCont);
    QCOMPARE(w->markOf(w->mmCont), 1);
}

void TestProjectApplicationWindow::exactBody() {
    fillNameAndAddress();
    choose(2);
    // Type 2 shows both memos in rows 75 apart: the numbers at y, the SMS text at y + 75 and the
    // info memo at y + 150. With one memo hidden, the info memo moves up to y + 75.
    QCOMPARE(w->mmCont->y(), w->mmMob->y() + 75);
    QCOMPARE(w->mmInfo->y(), w->mmCont->y() + 75);
    // Count and price are set without leaving the fields. They do not hold the request back, and
    // the new values still reach the body.
    w->edtNum->setValue(3);
    w->edtPric->setValue(2.5);
    w->mmMob->setPlainText(QStringLiteral("10690001\n10690002"));
    leave(w->mmMob);
    w->mmCont->setPlainText(QStringLiteral("【新项目】验证码\"1234\""));
    leave(w->mmCont);
    w->mmInfo->setPlainText(QStringLiteral("APP"));
    w->btnAddPro->click();
    const auto reqs = server->requestsTo(kAdd);
    QCOMPARE(reqs.size(), 1);
    // Count, type and price travel as JSON strings, not numbers. The quotes in the SMS text and
    // the line break between the two numbers must arrive escaped, and since the body is compared
    // as text, key order matters too.
    const QString expected =
        QStringLiteral("{\"pro_name\":\"新项目\",\"pro_address\":\"http://new.example\","
                       "\"pro_msg\":\"【新项目】验证码\\\"1234\\\"\",\"pro_info\":\"APP\","
                       "\"pro_count\":\"3\",\"protype\":\"2\","
                       "\"recvdata\":\"10690001\\n10690002\",\"cost\":\"2.5\"}");
    QCOMPARE(reqs.first().bodyText(), expected);
}

void TestProjectApplicationWindow::typedPriceKeepsCents_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("cost");
    QTest::newRow("0.35") << "0.35"
                          << "0.35"
                          << "0.35";
    QTest::newRow("a third decimal is refused as typed") << "0.355"
                                                         << "0.35"
                                                         << "0.35";
    QTest::newRow("12.05") << "12.05"
                           << "12.05"
                           << "12.05";
    QTest::newRow("a whole tenth keeps one decimal") << "0.8"
                                                     << "0.8"
                                                     << "0.8";
}

void TestProjectApplicationWindow::typedPriceKeepsCents() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, cost);
    fillNameAndAddress();
    w->mmCont->setPlainText(QStringLiteral("验证码1234"));
    leave(w->mmCont);
    w->edtPric->setFocus();
    w->edtPric->selectAll();
    QTest::keyClicks(w->edtPric, typed);
    leave(w->edtPric);
    QCOMPARE(w->edtPric->text(), shown);
    w->btnAddPro->click();
    const auto reqs = server->requestsTo(kAdd);
    QCOMPARE(reqs.size(), 1);
    const QJsonObject body = QJsonDocument::fromJson(reqs.first().bodyText().toUtf8()).object();
    QCOMPARE(body.value(QStringLiteral("cost")).toString(), cost);
}

void TestProjectApplicationWindow::refusalKeepsEntries() {
    server->route(kAdd, ScriptedResponse::d(-3));
    fillNameAndAddress();
    w->mmCont->setPlainText(QStringLiteral("验证码1234"));
    leave(w->mmCont);
    w->btnAddPro->click();
    QCOMPARE(plainTexts(), QStringLiteral("项目已存在，可在项目管理里面搜索项目并收藏!"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(w);
    QCOMPARE(w->edtName->text(), QStringLiteral("新项目"));
    QCOMPARE(w->mmCont->toPlainText(), QStringLiteral("验证码1234"));

    // A lost answer is no verdict of the service: the application may have arrived, so no "try again".
    prompts->clear();
    server->route(kAdd, ScriptedResponse::withStatus(500, "<html>busy</html>"));
    w->btnAddPro->click();
    QCOMPARE(plainTexts(), qv::net::unknownOutcomeText(qv::net::CallEffect::Account));
    QVERIFY(w);
}

void TestProjectApplicationWindow::successFreesWindow() {
    // This test needs the page inside the main window, so the window from init() goes first, and
    // the application object lets go of the fixture's client before the shell's environment is set
    // up.
    delete w.data();
    qv::app().code = nullptr;
    prompts.reset(); // the shell's kit brings its own
    shelltest::Env env;
    env.server.route(kAdd, ScriptedResponse::d(1));
    auto m = env.makeMain();
    QPointer<TFmAddPro> page = qobject_cast<TFmAddPro *>(m->OpenPage(TfmMain::AddProject));
    QVERIFY(page);
    page->edtName->setText(QStringLiteral("新项目"));
    leave(page->edtName);
    page->edtWeb->setText(QStringLiteral("http://new.example"));
    leave(page->edtWeb);
    page->mmCont->setPlainText(QStringLiteral("验证码1234"));
    leave(page->mmCont);
    page->btnAddPro->click();
    QCOMPARE(env.prompts.lastText(), kApplied);
    QCOMPARE(env.prompts.entries.last().kind, QStringLiteral("plain"));
    // The page is not expected to be gone when click() returns, so the event loop runs until the
    // QPointer turns null, for at most five seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!page, 5000);
    QCOMPARE(m->pageControl()->count(), 0);
    QVERIFY(!m->page(TfmMain::AddProject));

    // Opening the page again has to build a new one, with an empty name instead of the entries
    // just sent. The request count below stays at 1, so neither closing nor reopening sent the
    // form again.
    auto *fresh = qobject_cast<TFmAddPro *>(m->OpenPage(TfmMain::AddProject));
    QVERIFY(fresh);
    QCOMPARE(fresh->edtName->text(), QString());
    QCOMPARE(env.server.requestsTo(kAdd).size(), 1);
}

QTEST_MAIN(TestProjectApplicationWindow)
#include "tst_ProjectApplicationWindow.moc"
