// The docking page, offscreen, against a scripted service: its tabs and which list each loads when it comes
// into view, the creation form with its request and messages, the project id check, and its place in the
// main window.
#include "DockingTestKit.h"
#include "ShellTestKit.h"
#include "core/service/CallPolicy.h"
#include "ui/projects/DockingListPage.h"
#include "ui/projects/DockingWindow.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

using namespace dockingtest;
using qvtest::ScriptedResponse;

// Qt Test runs init() before and cleanup() after each test function, and again for every data row,
// so request counts start from zero in each case and no route carries over into the next.
class TestDockingWindow : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();

    void layout();
    void eachListLoadsWhenShown();
    void comingBackReloads();
    void loadWaitsForABusyClient();
    void addEntrySwitchesToTheForm();
    void create();
    void createRefusedKeepsTheInput_data();
    void createRefusedKeepsTheInput();
    void amountField();
    void projectIdCheck_data();
    void projectIdCheck();
    void openedFromTheMainWindow();

  private:
    void routeLists();
    // Counts by path alone. The first and the last tab both load from kGetAdjPros, so their visits
    // add up in one count and the request body is needed to tell which list asked.
    int loadsOf(const QByteArray &path) const { return int(env->sent(path).size()); }

    // Held by pointer rather than by value so that openedFromTheMainWindow() can destroy it early,
    // before another environment is set up.
    std::unique_ptr<Env> env;
};

void TestDockingWindow::init() {
    env = std::make_unique<Env>();
    // The routes have to be in place before a test shows its window, because showing it already
    // sends a list request.
    routeLists();
}

void TestDockingWindow::cleanup() {
    env.reset();
}

void TestDockingWindow::routeLists() {
    // The two paths answer with different row counts, two here and one below, so a count check
    // also shows that a list was filled from the path meant for it.
    env->server.route(kGetAdjPros, listReply(2, {adj("5", "1004"), adj("9", "999")}));
    env->server.route(kGetMyAdj, listReply(1, {adj("1", "1001", "1")}));
}

void TestDockingWindow::layout() {
    TfmAdj w;
    QCOMPARE(w.windowTitle(), QStringLiteral("专属对接"));
    QCOMPARE(w.property("Tag").toInt(), 8);
    QTabWidget *tabs = w.RzPageControl1;
    QCOMPARE(tabs->count(), 4);
    QCOMPARE(tabs->tabText(0), QStringLiteral("我创建的对接"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("创建新的对接"));
    QCOMPARE(tabs->tabText(2), QStringLiteral("我接入的对接"));
    QCOMPARE(tabs->tabText(3), QStringLiteral("公开的对接"));
    QCOMPARE(tabs->currentWidget(), w.tsMyAdj);
    // These Tag values come back as the first number of each list's request body:
    // eachListLoadsWhenShown() expects 1, 2 and 3 for the same three lists.
    QCOMPARE(w.fmMyAdj->Tag(), 1);
    QCOMPARE(w.fmJoinedAdj->Tag(), 2);
    QCOMPARE(w.fmPubAdj->Tag(), 3);

    QCOMPARE(w.RzNumericEdit1->value(), 1);
    QCOMPARE(w.RzNumericEdit2->value(), 0.1);
    QCOMPARE(w.RzNumericEdit2->text(), QString("0.1"));
    QCOMPARE(w.RzComboBox1->currentText(), QStringLiteral("否"));
    QCOMPARE(w.RzComboBox2->currentText(), QStringLiteral("否"));
    QCOMPARE(w.RzComboBox1->itemText(1), QStringLiteral("是"));
    QCOMPARE(w.RzButton1->text(), QStringLiteral("创建"));
    // The captions are collected by text, so the check depends neither on the labels' member names
    // nor on their order.
    QStringList labels;
    for (const QLabel *l : w.tsAddAdj->findChildren<QLabel *>())
        labels << l->text();
    for (const char *t :
         {"对接项目ID:", "卡商获取金额:", "是否对用户公开:", "是否对卡商公开:", "项目说明:", "*(必填项)"})
        QVERIFY2(labels.contains(QString::fromUtf8(t)), t);
    QVERIFY(env->server.requests().isEmpty()); // nothing before it is shown
}

void TestDockingWindow::eachListLoadsWhenShown() {
    TfmAdj w;
    w.show();
    // The load need not have gone out when show() returns. QTRY_COMPARE keeps the event loop
    // running until the count matches or the time is up.
    QTRY_COMPARE(loadsOf(kGetAdjPros), 1);
    QCOMPARE(env->lastBody(kGetAdjPros), adjListParamBody(1, 1));
    // Needs a wait of its own: the server has the request before the window has read the reply and
    // filled the rows.
    QTRY_COMPARE(w.fmMyAdj->RzListView1->topLevelItemCount(), 2);
    QCOMPARE(w.fmMyAdj->RzListView1->topLevelItem(0)->text(0), QString("1004"));

    w.RzPageControl1->setCurrentWidget(w.TabSheet1);
    QTRY_COMPARE(loadsOf(kGetMyAdj), 1);
    QCOMPARE(env->lastBody(kGetMyAdj), adjListParamBody(2, 1));
    QTRY_COMPARE(w.fmJoinedAdj->RzListView1->topLevelItemCount(), 1);

    w.RzPageControl1->setCurrentWidget(w.TabSheet2);
    // The count is 2 because the first tab has already used this path once. The leading 3 in the
    // body below shows that the public list sent this one.
    QTRY_COMPARE(loadsOf(kGetAdjPros), 2);
    QCOMPARE(env->lastBody(kGetAdjPros), adjListParamBody(3, 1));

    w.RzPageControl1->setCurrentWidget(w.tsAddAdj);
    // A request that must not come cannot be waited for, so the event loop gets 50 ms in which a
    // stray one could show up. The total then has to be the three list loads so far, 1 + 1 + 1.
    QTest::qWait(50);
    QCOMPARE(env->server.requestCount(), 3); // the form loads nothing

    // Every visit loads page 1 again.
    w.fmMyAdj->lbLast->click();
    w.RzPageControl1->setCurrentWidget(w.tsMyAdj);
    QTRY_COMPARE(loadsOf(kGetAdjPros), 3);
    QCOMPARE(env->lastBody(kGetAdjPros), adjListParamBody(1, 1));
}

void TestDockingWindow::comingBackReloads() {
    QWidget host;
    // The host owns the window and deletes it. Hiding the host also hides the child without a
    // hide() call on the child itself, so both ways of leaving view are covered: through the
    // parent, and directly further down.
    auto *w = new TfmAdj(&host);
    host.show();
    QTRY_COMPARE(loadsOf(kGetAdjPros), 1);
    host.hide();
    host.show();
    QTRY_COMPARE(loadsOf(kGetAdjPros), 2);
    w->hide(); // another page of the main window in front
    w->show();
    QTRY_COMPARE(loadsOf(kGetAdjPros), 3);
    // QTRY_COMPARE returns as soon as the count reaches 3, so a second load for the same visit
    // could still be on its way. The pause and the repeated check would catch it.
    QTest::qWait(50);
    QCOMPARE(loadsOf(kGetAdjPros), 3); // once per visit
}

void TestDockingWindow::loadWaitsForABusyClient() {
    // The window is shown while another call waits (the main window's own call on showing): the list loads
    // after it instead of failing at once.
    env->server.route("/webservice.asmx/GetUserInfo",
                      ScriptedResponse::delayed(200, ScriptedResponse::d("{}")));
    TfmAdj w;
    // A zero timer cannot fire before an event loop runs, and the next one to run is the one
    // inside GetUserInfos() while it waits for the delayed reply. Calling show() directly here
    // would put the window up before that call had begun.
    QTimer::singleShot(0, &w, [&w] { w.show(); });
    env->code->GetUserInfos(); // waits; the show happens meanwhile
    QTRY_COMPARE(loadsOf(kGetAdjPros), 1);
    QTRY_COMPARE(w.fmMyAdj->RzListView1->topLevelItemCount(), 2);
}

void TestDockingWindow::addEntrySwitchesToTheForm() {
    TfmAdj w;
    w.show();
    for (TFmPubList *list : {w.fmMyAdj, w.fmJoinedAdj, w.fmPubAdj}) {
        // Puts the first tab back in front for each round. Otherwise the form would still be
        // showing from the round before, and the check would pass even if this list's action did
        // nothing.
        w.RzPageControl1->setCurrentIndex(0);
        list->AddAdj->trigger();
        QCOMPARE(w.RzPageControl1->currentWidget(), w.tsAddAdj);
    }
}

void TestDockingWindow::create() {
    env->server.route(kAddMyPj, ScriptedResponse::d("1"));
    TfmAdj w;
    w.show();
    w.RzPageControl1->setCurrentWidget(w.tsAddAdj);
    w.RzNumericEdit1->setValue(1003);
    w.RzNumericEdit2->setValue(2.5);
    w.RzComboBox1->setCurrentIndex(1);
    w.RzMemo1->setPlainText(QStringLiteral("第一行\n第二行"));
    QTest::mouseClick(w.RzButton1, Qt::LeftButton);
    // Compared without a wait: the click handler has to send the request and deal with the answer
    // before mouseClick() returns.
    QCOMPARE(env->sent(kAddMyPj).size(), 1);
    // Compared as text, so key order and escaping count too. In the raw string, \n is a backslash
    // and an n, which is how JSON writes the memo's line break. RzComboBox1 at index 1 gives
    // "up":"1", and the untouched RzComboBox2 gives "kp":"0".
    QCOMPARE(
        env->lastBody(kAddMyPj),
        QStringLiteral(R"({"UID":"","pid":"1003","kpr":"2.5","up":"1","kp":"0","ti":"第一行\n第二行"})"));
    QCOMPARE(env->prompts.entries.size(), 1);
    QCOMPARE(env->prompts.entries.first().kind, QString("plain"));
    QCOMPARE(env->prompts.lastText(), QStringLiteral("添加项目成功！"));
    // The id shows 0 until it is left, the memo is empty, amount and flags stay.
    QCOMPARE(w.RzNumericEdit1->text(), QString("0"));
    QVERIFY(w.RzMemo1->toPlainText().isEmpty());
    QCOMPARE(w.RzNumericEdit2->text(), QString("2.5"));
    QCOMPARE(w.RzComboBox1->currentIndex(), 1);
}

void TestDockingWindow::createRefusedKeepsTheInput_data() {
    QTest::addColumn<ScriptedResponse>("reply");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown project") << ScriptedResponse::d("-1") << "项目ID不存在！";
    QTest::newRow("bad parameters") << ScriptedResponse::d("-3") << "参数错误！";
    QTest::newRow("other") << ScriptedResponse::d("0") << "申请失败！";
    QTest::newRow("no reply") << ScriptedResponse::closeWithoutReply()
                              << qv::net::unknownOutcomeText(qv::net::CallEffect::Account);
}

void TestDockingWindow::createRefusedKeepsTheInput() {
    QFETCH(ScriptedResponse, reply);
    QFETCH(QString, message);
    env->server.route(kAddMyPj, reply);
    TfmAdj w;
    // Every value set here differs from what the form starts with (1, 0.1, index 0, empty memo),
    // so a form that cleared itself after a refusal would fail the checks below.
    w.RzNumericEdit1->setValue(77);
    w.RzNumericEdit2->setValue(12.3);
    w.RzComboBox2->setCurrentIndex(1);
    w.RzMemo1->setPlainText("memo");
    // The handler is called directly on a window that was never shown, so no list load mixes with
    // the request under test.
    w.RzButton1Click();
    QCOMPARE(env->prompts.lastText(), message);
    QCOMPARE(w.RzNumericEdit1->value(), 77);
    QCOMPARE(w.RzNumericEdit2->text(), QString("12.3"));
    QCOMPARE(w.RzComboBox2->currentIndex(), 1);
    QCOMPARE(w.RzMemo1->toPlainText(), QString("memo"));
}

void TestDockingWindow::amountField() {
    TfmAdj w;
    w.show();
    w.RzPageControl1->setCurrentWidget(w.tsAddAdj);
    QDoubleSpinBox *e = w.RzNumericEdit2;
    QCOMPARE(e->minimum(), 0.1);
    QCOMPARE(e->maximum(), 99.9);
    // A widget gets keyboard focus only in the active window. Without this line the offscreen
    // window might never become active, and the hasFocus() waits would run out.
    QApplication::setActiveWindow(&w);
    e->setFocus();
    QTRY_VERIFY(e->hasFocus());
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    w.RzComboBox1->setFocus(); // leave it blank
    QTRY_VERIFY(w.RzComboBox1->hasFocus());
    QCOMPARE(e->text(), QString("0.1"));
    // 150 lies above the maximum of 99.9, and setValue() limits a value to the range instead of
    // rejecting it, so the field shows 99.9.
    e->setValue(150);
    QCOMPARE(e->text(), QString("99.9"));
}

void TestDockingWindow::projectIdCheck_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("refused");
    QTest::newRow("0") << "0" << true;
    QTest::newRow("blank") << "" << true;
    QTest::newRow("1001") << "1001" << false;
}

void TestDockingWindow::projectIdCheck() {
    QFETCH(QString, typed);
    QFETCH(bool, refused);
    TfmAdj w;
    w.show();
    w.RzPageControl1->setCurrentWidget(w.tsAddAdj);
    QApplication::setActiveWindow(&w);
    QSpinBox *e = w.RzNumericEdit1;
    e->setFocus();
    QTRY_VERIFY(e->hasFocus());
    e->selectAll();
    // Empties the field before typing. The blank row depends on this, since keyClicks() with an
    // empty string sends no key at all.
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, typed);
    QTest::keyClick(e, Qt::Key_Tab); // leave it
    if (!refused) {
        QVERIFY(env->prompts.entries.isEmpty());
        QCOMPARE(e->value(), 1001);
        return;
    }
    // Comparing the whole list also proves that the message came once, although the field is set
    // to 1 and takes the focus again afterwards.
    QCOMPARE(env->prompts.texts(), QStringList{QStringLiteral("项目id不能为空或0！")});
    QCOMPARE(env->prompts.entries.first().kind, QString("plain"));
    QCOMPARE(e->text(), QString("1"));
    QTRY_VERIFY(e->hasFocus()); // back in the field
}

void TestDockingWindow::openedFromTheMainWindow() {
    env.reset(); // the main window brings its own service client
    shelltest::Env shell;
    auto m = shell.makeMain();
    auto *w = qobject_cast<TfmAdj *>(m->OpenPage(TfmMain::Docking));
    QVERIFY(w);
    QCOMPARE(m->pageControl()->tabText(m->pageControl()->indexOf(w)), QStringLiteral("专属对接"));
    QCOMPARE(m->OpenPage(TfmMain::Docking), w); // one instance
    QPointer<TFmPubList> list = w->fmPubAdj;
    m->pageControl()->tabCloseRequested(m->pageControl()->indexOf(w));
    QVERIFY(!m->page(TfmMain::Docking));
    QTRY_VERIFY(!list); // the lists go with it, once the close has returned to the event loop
}

// The Q_OBJECT class is declared in this .cpp file, so the moc file has to be included here, after
// the class; the build needs it for the slots and the meta object.
QTEST_MAIN(TestDockingWindow)
#include "tst_DockingWindow.moc"
