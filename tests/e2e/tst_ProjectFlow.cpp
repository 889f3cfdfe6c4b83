// Projects against quorvane-sim: page through the project list, filter it, make a project a favourite and
// find it on the code page; apply for a new project and find the application, member for member, with the
// service.
#include "RecordingPrompts.h"
#include "SimHarness.h"
#include "core/codes/ExtractionSettings.h"
#include "core/service/ServiceClient.h"
#include "core/shell/AppGlobals.h"
#include "ui/codes/CodePage.h"
#include "ui/codes/NumberTaskFrame.h"
#include "ui/projects/ProjectApplicationWindow.h"
#include "ui/projects/ProjectListPage.h"
#include "ui/widgets/LinkLabel.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFocusEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>
#include <memory>

namespace {
// Drives the project list, the code page and the application window against a simulator, then
// checks the outcome both in the widgets and through the simulator's control requests. Before each
// test init() resets the simulator, logs in and publishes the fixture's objects through qv::app();
// cleanup() withdraws them again. One test goes from paging and filtering to renting a number, the
// other submits an application, reads it back by two routes and submits it again. leave() sends a
// focus-out event straight to a widget, so its leaving code runs without the window holding real
// focus.
void leave(QWidget *w) {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(w, &out);
}
} // namespace

class TestProjectFlow : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void pageFilterAndFavourite();
    void applyForProject();

  private:
    SimHarness sim;
    std::unique_ptr<RecordingPrompts> prompts;
    std::unique_ptr<TCode> code;
    std::unique_ptr<TSysInfo> sys;
    std::unique_ptr<tUserInfo> user;
};

void TestProjectFlow::initTestCase() {
    // A failure here makes Qt Test skip the test functions, so none runs without a simulator.
    QVERIFY2(sim.open(), qPrintable(sim.errorString()));
}

void TestProjectFlow::init() {
    // The exact counts below rely on this reset: one test adds a favourite and a rental, the other
    // adds a project.
    QVERIFY(sim.reset());
    prompts = std::make_unique<RecordingPrompts>();
    code = std::make_unique<TCode>();
    code->setmHost(sim.rootUrl());
    sys = std::make_unique<TSysInfo>();
    sys->setGetCodeTime(1);
    sys->setGetKey(TSysInfo::defaultGetKey());
    user = std::make_unique<tUserInfo>();
    user->Money = QStringLiteral("100");
    // qv::app() gets plain pointers while the fixture keeps ownership, so these objects must
    // outlive every page a test builds.
    qv::app().code = code.get();
    qv::app().sysInfo = sys.get();
    qv::app().user = user.get();
    qv::app().rootUrl = sim.rootUrl();
    QVERIFY2(code->Login("demo001", "demo123456"), qPrintable(code->CodeErrMsg));
    // Copied only after the login check, which returns from init() when the login fails.
    qv::app().sessionCookie = code->aCookie;
}

void TestProjectFlow::cleanup() {
    // Blanked before the objects are freed, so no dangling pointer stays in the globals between
    // tests.
    qv::app() = qv::AppGlobals{};
    user.reset();
    sys.reset();
    code.reset();
    prompts.reset();
}

void TestProjectFlow::pageFilterAndFavourite() {
    Tframepro page;
    page.show();
    page.showlist();
    QCOMPARE(page.listpro->topLevelItemCount(), 30);
    // With 30 rows to a page, 64 records make three pages: 30 + 30 + 4, hence the four rows
    // expected after the jump to the last page.
    QCOMPARE(page.lblsumpage->text(), QStringLiteral("页数 1/3 共64条记录"));
    QTest::mouseClick(page.lbllast, Qt::LeftButton);
    QCOMPARE(page.listpro->topLevelItemCount(), 4);
    QCOMPARE(page.lblsumpage->text(), QStringLiteral("页数 3/3 共64条记录"));
    QVERIFY(!page.lblnext->isEnabled());
    QTest::mouseClick(page.lblpre, Qt::LeftButton);
    QCOMPARE(page.iCurPage(), 2);

    // Page 2 holds 1031–1060; a paused favourite is drawn red, the projects under review are not "正常".
    QTreeWidgetItem *target = nullptr;
    for (int i = 0; i < page.listpro->topLevelItemCount(); ++i)
        if (page.listpro->topLevelItem(i)->text(0) == "1050") target = page.listpro->topLevelItem(i);
    QVERIFY(target);
    QCOMPARE(target->checkState(0), Qt::Unchecked);
    // Changing the check state in code makes QTreeWidget emit itemChanged, just as a user's tick
    // does. The prompt and column 6 are checked without waiting, so the request must be finished
    // when this call returns.
    target->setCheckState(0, Qt::Checked);
    QCOMPARE(prompts->lastText(), QStringLiteral("收藏项目成功！"));
    QCOMPARE(target->text(6), QStringLiteral("已收藏"));

    // Only the favourites, only the sending type.
    page.cbofav->setCurrentIndex(1);
    // setCurrentIndex() does not emit activated, which Qt reserves for a user's choice, so the
    // test emits it by hand to run the filter.
    emit page.cbofav->activated(1);
    QCOMPARE(page.lblsumpage->text(), QStringLiteral("页数 1/1 共9条记录"));
    page.cbtype->setCurrentIndex(2);
    emit page.cbtype->activated(2);
    // Both filters apply together: the type choice narrows the nine favourites to one.
    QCOMPARE(page.listpro->topLevelItemCount(), 1);
    QCOMPARE(page.listpro->topLevelItem(0)->text(0), QStringLiteral("1007"));
    QCOMPARE(page.listpro->topLevelItem(0)->text(2), QStringLiteral("发短信"));

    // The code page offers the new favourite, and a number of it can be rented.
    tfrmcode codePage;
    codePage.show();
    codePage.SetMaxMobNum(10);
    codePage.GetFavProlist(0, QString());
    int line = -1;
    // Project i of proList sits at combo box row i + 1, so a project at index 4 is chosen with row
    // 5. A line still at -1 means 1050 was not found.
    for (int i = 0; i < codePage.proList.size(); ++i)
        if (codePage.proList.at(i).PID == "1050") line = i + 1;
    QVERIFY2(line > 0, "1050 is not offered on the code page");
    codePage.cbopro->setCurrentIndex(line);
    codePage.cboproChange();
    QTest::mouseClick(codePage.btnget, Qt::LeftButton);
    // The recorded prompts go into the failure message, so a refused rental shows what the client
    // told the user.
    QVERIFY2(codePage.frames().size() == 1, qPrintable(prompts->texts().join(" | ")));
    // The frame proves only the client's side; the simulator's own list confirms that exactly one
    // number was rented.
    const QJsonArray rentals =
        QJsonDocument::fromJson(sim.control("GET", "_sim/rentals?user=demo001")).array();
    QCOMPARE(rentals.size(), 1);
}

void TestProjectFlow::applyForProject() {
    // The window deletes itself after a successful application, so it must live on the heap.
    // QPointer turns null at that moment, which the wait after the click relies on.
    QPointer<TFmAddPro> w = new TFmAddPro;
    w->show();
    w->edtName->setText(QStringLiteral("端到端项目"));
    leave(w->edtName);
    w->edtWeb->setText(QStringLiteral("http://e2e.example/reg"));
    leave(w->edtWeb);
    w->edtNum->setValue(2);
    w->edtPric->setValue(0.8);
    w->CbbType->setCurrentIndex(2);
    emit w->CbbType->activated(2);
    w->mmMob->setPlainText(QStringLiteral("10690001\n10690002"));
    leave(w->mmMob);
    w->mmCont->setPlainText(QStringLiteral("【端到端】验证码123456"));
    leave(w->mmCont);
    w->mmInfo->setPlainText(QStringLiteral("APP 接收"));
    // Emptying the request log first ensures that the Add_Project entry found later comes from
    // this click.
    sim.control("GET", "_sim/log?clear=1");
    w->btnAddPro->click();
    QCOMPARE(prompts->lastText(), QStringLiteral("申请新的项目成功，请等待申核！！"));
    // The wait keeps the event loop running so that the deletion can take place; w must not be
    // used after it.
    QTRY_VERIFY_WITH_TIMEOUT(!w, 5000);

    // The service holds the application with every member as the window sent it.
    const QJsonArray apps =
        QJsonDocument::fromJson(sim.control("GET", "_sim/applications?user=demo001")).array();
    QCOMPARE(apps.size(), 1);
    const QJsonObject a = apps.first().toObject();
    QCOMPARE(a.value("pro_name").toString(), QStringLiteral("端到端项目"));
    QCOMPARE(a.value("pro_address").toString(), QStringLiteral("http://e2e.example/reg"));
    QCOMPARE(a.value("pro_msg").toString(), QStringLiteral("【端到端】验证码123456"));
    QCOMPARE(a.value("pro_info").toString(), QStringLiteral("APP 接收"));
    // toString() yields an empty string for a JSON number, so this passes only if the count is
    // held as the text "2"; the same goes for the cost "0.8".
    QCOMPARE(a.value("pro_count").toString(), QStringLiteral("2"));
    QCOMPARE(a.value("protype").toString(), QStringLiteral("2"));
    QCOMPARE(a.value("recvdata").toString(), QStringLiteral("10690001\n10690002"));
    QCOMPARE(a.value("cost").toString(), QStringLiteral("0.8"));
    // And its request log shows the call.
    const QJsonArray log = QJsonDocument::fromJson(sim.control("GET", "_sim/log")).array();
    bool logged = false;
    for (const QJsonValue &e : log)
        logged = logged || e.toObject().value("path").toString() == "/webservice.asmx/Add_Project";
    QVERIFY(logged);

    // The new project is listed, under review, with its receiving numbers.
    tFavParam p{"1", "30", QStringLiteral("端到端项目"), "", "0", "", ""};
    const tListRecord r = code->GetFavList(p);
    QCOMPARE(r.Count, 1);
    QCOMPARE(r.proList()->first().State, QStringLiteral("待审核"));
    // The numbers were typed one to a line and stored with the line break, but the project list
    // gives them joined by a comma.
    QCOMPARE(r.proList()->first().RecvMob, QStringLiteral("10690001,10690002"));

    // The same name again is refused; the window keeps what was typed.
    QPointer<TFmAddPro> again = new TFmAddPro;
    again->edtName->setText(QStringLiteral("端到端项目"));
    leave(again->edtName);
    again->edtWeb->setText(QStringLiteral("http://e2e.example/reg"));
    leave(again->edtWeb);
    again->mmCont->setPlainText(QStringLiteral("验证码"));
    leave(again->mmCont);
    again->btnAddPro->click();
    QCOMPARE(prompts->lastText(), QStringLiteral("项目已存在，可在项目管理里面搜索项目并收藏!"));
    // Any pending deferred deletion is carried out now. Without this, the next check would also
    // pass for a window that was already due to be deleted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(again);
    QCOMPARE(again->edtName->text(), QStringLiteral("端到端项目"));
    // A refused application leaves the window alive, so the test has to delete it.
    delete again.data();
}

QTEST_MAIN(TestProjectFlow)
#include "tst_ProjectFlow.moc"
