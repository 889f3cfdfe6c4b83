// The docking page against quorvane-sim: create an offer and find it in "我创建的对接", edit it, join another
// user's public offer from "公开的对接", see it in "我接入的对接", leave it; the refusals on the way, and the
// pager over more than two pages.
#include "DockingTestKit.h"
#include "SimHarness.h"
#include "ui/projects/DockingListPage.h"
#include "ui/projects/DockingWindow.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <memory>

using dockingtest::rowOfId;
using dockingtest::whenEditDialogUp;

namespace {

void select(TFmPubList *list, QTreeWidgetItem *row) {
    list->RzListView1->setCurrentItem(row);
    list->pm1Popup();
}

} // namespace

class TestDockingFlow : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void createEditJoinLeave();
    void refusals();
    void pagerOverThreePages();

  private:
    void openAs(const QString &user);
    void showTab(QWidget *sheet, TFmPubList *list, int rows);

    SimHarness sim;
    std::unique_ptr<RecordingPrompts> prompts;
    std::unique_ptr<TCode> code;
    std::unique_ptr<TfmAdj> w;
};

void TestDockingFlow::initTestCase() {
    QVERIFY2(sim.open(), qPrintable(sim.errorString()));
}

void TestDockingFlow::init() {
    QVERIFY(sim.reset());
    prompts = std::make_unique<RecordingPrompts>();
    code = std::make_unique<TCode>();
    code->setmHost(sim.rootUrl());
    qv::app().code = code.get();
}

void TestDockingFlow::cleanup() {
    w.reset();
    qv::app().code = nullptr;
    code.reset();
    prompts.reset();
}

void TestDockingFlow::openAs(const QString &user) {
    QVERIFY2(code->Login(user, "demo123456"), qPrintable(code->CodeErrMsg));
    w = std::make_unique<TfmAdj>();
    w->resize(900, 500);
    w->show();
}

// Shows a list's tab and waits for its page 1 with `rows` rows.
void TestDockingFlow::showTab(QWidget *sheet, TFmPubList *list, int rows) {
    if (w->RzPageControl1->currentWidget() == sheet) w->RzPageControl1->setCurrentWidget(w->tsAddAdj);
    list->RzListView1->clear(); // what shows next is the new load
    w->RzPageControl1->setCurrentWidget(sheet);
    QTRY_COMPARE_WITH_TIMEOUT(list->RzListView1->topLevelItemCount(), rows, 10000);
}

void TestDockingFlow::createEditJoinLeave() {
    openAs("demo001");
    TFmPubList *mine = w->fmMyAdj;
    QTRY_COMPARE_WITH_TIMEOUT(mine->RzListView1->topLevelItemCount(), 1, 10000); // offer 5, project 1004

    // Create an offer for project 1003.
    w->RzPageControl1->setCurrentWidget(w->tsAddAdj);
    w->RzNumericEdit1->setValue(1003);
    w->RzNumericEdit2->setValue(0.5);
    w->RzComboBox1->setCurrentIndex(1);
    w->RzMemo1->setPlainText(QStringLiteral("端到端的对接"));
    w->RzButton1->click();
    QCOMPARE(prompts->lastText(), QStringLiteral("添加项目成功！"));
    QCOMPARE(w->RzNumericEdit1->text(), QString("0"));

    // It stands in "我创建的对接", before 1004 by project id.
    showTab(w->tsMyAdj, mine, 2);
    QTreeWidgetItem *created = mine->RzListView1->topLevelItem(0);
    QCOMPARE(created->text(0), QString("1003"));
    QCOMPARE(created->text(3), QString("0.5"));
    QCOMPARE(created->text(6), QStringLiteral("是"));
    QCOMPARE(created->text(7), QStringLiteral("否"));
    const int id = TFmPubList::adjIdOf(created);
    QVERIFY(id > 0);

    // Edit its keys and make it public to dealers too.
    select(mine, created);
    QVERIFY(mine->EditAdj->isEnabled());
    QVERIFY(!mine->JoinAdj->isEnabled() && !mine->ExitAdj->isEnabled());
    whenEditDialogUp([](TfmEditAdj *d) {
        d->edtUser->setText("E2EUSER1");
        d->edtKS->setText("E2EDEAL1");
        d->CbbKs->setCurrentIndex(1);
        d->btnOk->click();
    });
    mine->EditAdj->trigger();
    QCOMPARE(prompts->lastText(), QStringLiteral("更新数据成功！"));
    QTreeWidgetItem *edited = rowOfId(mine->RzListView1, id);
    QVERIFY(edited);
    QCOMPARE(edited->text(4), QString("E2EUSER1"));
    QCOMPARE(edited->text(5), QString("E2EDEAL1"));
    QCOMPARE(edited->text(7), QStringLiteral("是"));
    const QJsonArray log = QJsonDocument::fromJson(sim.control("GET", "_sim/log")).array();
    QString editBody;
    for (const QJsonValue &e : log)
        if (e.toObject().value("path").toString().endsWith("/EditAdjPro"))
            editBody = e.toObject().value("body").toString();
    QCOMPARE(editBody,
             QString(R"({"aid":"%1","ukey":"E2EUSER1","kkey":"E2EDEAL1","upub":"1","kpub":"1"})").arg(id));

    // Join dealer001's offer for 1002 from "公开的对接": it turns blue and offers leaving only.
    TFmPubList *pub = w->fmPubAdj;
    showTab(w->TabSheet2, pub, 5); // 1, 2, 4, 5 and the new one
    QTreeWidgetItem *offer = rowOfId(pub->RzListView1, 2);
    QVERIFY(offer);
    QCOMPARE(offer->text(5), QStringLiteral("未加入"));
    select(pub, offer);
    QVERIFY(pub->JoinAdj->isEnabled() && !pub->ExitAdj->isEnabled());
    pub->JoinAdj->trigger();
    QCOMPARE(prompts->lastText(), QStringLiteral("加入对接成功！"));
    offer = rowOfId(pub->RzListView1, 2);
    QCOMPARE(offer->text(5), QStringLiteral("已加入"));
    QCOMPARE(offer->foreground(0).color(), QColor(20, 20, 250));

    // It is in "我接入的对接" now, beside 1 and 4; leave it from there.
    TFmPubList *joined = w->fmJoinedAdj;
    showTab(w->TabSheet1, joined, 3);
    QTreeWidgetItem *mineNow = rowOfId(joined->RzListView1, 2);
    QVERIFY(mineNow);
    QCOMPARE(mineNow->text(2), QString("dealer001"));
    select(joined, mineNow);
    QVERIFY(joined->ExitAdj->isEnabled() && !joined->JoinAdj->isEnabled());
    joined->ExitAdj->trigger();
    QCOMPARE(prompts->lastText(), QStringLiteral("退出对接成功！"));
    QTRY_COMPARE(joined->RzListView1->topLevelItemCount(), 2);
    QVERIFY(!rowOfId(joined->RzListView1, 2));

    // Delete the created offer, after saying yes.
    showTab(w->tsMyAdj, mine, 2);
    select(mine, rowOfId(mine->RzListView1, id));
    prompts->topAnswers.enqueue(1);
    mine->DelAdj->trigger();
    QCOMPARE(prompts->lastText(), QStringLiteral("删除对接成功！"));
    QCOMPARE(mine->RzListView1->topLevelItemCount(), 1);
}

void TestDockingFlow::refusals() {
    openAs("demo001");
    TFmPubList *pub = w->fmPubAdj;
    showTab(w->TabSheet2, pub, 4);

    // Offer 5 is demo001's own: the service refuses the join.
    select(pub, rowOfId(pub->RzListView1, 5));
    QVERIFY(pub->JoinAdj->isEnabled());
    pub->JoinAdj->trigger();
    QCOMPARE(prompts->lastText(), QStringLiteral("不能加入自己创建的链接！"));

    // A key of dealer001's offer 1 is taken: the dialog comes back with the input until it is given up.
    TFmPubList *mine = w->fmMyAdj;
    showTab(w->tsMyAdj, mine, 1);
    select(mine, rowOfId(mine->RzListView1, 5));
    QString secondShow;
    whenEditDialogUp([&secondShow](TfmEditAdj *d) {
        d->edtUser->setText("U7K2M9QX");
        d->btnOk->click();
        whenEditDialogUp([&secondShow](TfmEditAdj *d2) {
            secondShow = d2->edtUser->text();
            d2->edtKS->setText("K3P8W1ZD");
            d2->btnOk->click();
            whenEditDialogUp([](TfmEditAdj *d3) { d3->btnCancel->click(); });
        });
    });
    mine->EditAdj->trigger();
    QCOMPARE(secondShow, QString("U7K2M9QX"));
    QCOMPARE(prompts->texts().mid(1), (QStringList{QStringLiteral("用户对接KEY已被占用"),
                                                   QStringLiteral("卡商对接KEY或卡商对接KEY已被占用")}));
    QCOMPARE(rowOfId(mine->RzListView1, 5)->text(4), QString("U5R9T1WK")); // unchanged

    // An unknown project.
    w->RzPageControl1->setCurrentWidget(w->tsAddAdj);
    w->RzNumericEdit1->setValue(99999);
    w->RzButton1->click();
    QCOMPARE(prompts->lastText(), QStringLiteral("项目ID不存在！"));
    QCOMPARE(w->RzNumericEdit1->value(), 99999);
}

void TestDockingFlow::pagerOverThreePages() {
    bool ok = false;
    sim.control("POST", "_sim/adj",
                R"({"owner":"dealer001","pid":1020,"count":41,"info":"分页","joined_by":["demo001"]})", &ok);
    QVERIFY(ok);
    openAs("demo001");
    TFmPubList *joined = w->fmJoinedAdj;
    showTab(w->TabSheet1, joined, 20); // 41 + 2 joined offers
    QCOMPARE(joined->lbConut->text(), QStringLiteral("页数：1/3"));
    QVERIFY(!joined->lbFirst->isEnabled() && joined->lbNext->isEnabled());
    joined->lbLast->click();
    QCOMPARE(joined->RzListView1->topLevelItemCount(), 3);
    QCOMPARE(joined->lbConut->text(), QStringLiteral("页数：3/3"));
    QVERIFY(!joined->lbNext->isEnabled() && !joined->lbLast->isEnabled());
    joined->lbBefore->click();
    QCOMPARE(joined->CuPage(), 2);
    QCOMPARE(joined->RzListView1->topLevelItemCount(), 20);
    // Each page stands by project id as text.
    QStringList ids;
    for (int i = 0; i < joined->RzListView1->topLevelItemCount(); ++i)
        ids << joined->RzListView1->topLevelItem(i)->text(0);
    QStringList sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(ids, sorted);
}

QTEST_MAIN(TestDockingFlow)
#include "tst_DockingFlow.moc"
