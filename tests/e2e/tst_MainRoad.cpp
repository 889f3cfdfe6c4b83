// The main road against quorvane-sim: log in, open the code page, pick a project, rent three numbers, the SMS
// arrive, the codes appear, a click copies one.
#include "RecordingPrompts.h"
#include "SimClient.h"
#include "SimHarness.h"
#include "ui/codes/CodePage.h"
#include "ui/codes/NumberTaskFrame.h"
#include "core/codes/ExtractionSettings.h"
#include "core/service/ServiceClient.h"
#include "core/shell/AppGlobals.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

class TestMainRoad : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void rentThreeAndCopyCode();
    void releaseFromFrame();

  private:
    void openPage();
    void pickProject(const QString &pid);

    SimHarness sim;
    QString root;
    std::unique_ptr<RecordingPrompts> prompts;
    std::unique_ptr<SimClient> client;
    std::unique_ptr<tfrmcode> page;
};

void TestMainRoad::initTestCase() {
    QVERIFY2(sim.open(), qPrintable(sim.errorString()));
    root = sim.rootUrl();
}

void TestMainRoad::init() {
    QVERIFY(sim.reset());
    prompts = std::make_unique<RecordingPrompts>();
    client = std::make_unique<SimClient>(root);
}

void TestMainRoad::cleanup() {
    page.reset();
    client.reset();
    prompts.reset();
}

void TestMainRoad::openPage() {
    // Log-in and what showing the main window does: the cookie copy and the account figures.
    QVERIFY2(client->login("demo001", "demo123456"), qPrintable(client->code->CodeErrMsg));
    QCOMPARE(client->user->MaxMobNum, QStringLiteral("10"));

    // The "获取验证码" page with the main window's step after docking.
    page = std::make_unique<tfrmcode>();
    page->resize(1000, 600);
    page->show();
    page->SetMaxMobNum(client->user->MaxMobNum.toInt());
    page->GetFavProlist(0, QString());
    page->GetArea(1, 0);
    QVERIFY(page->cbopro->count() > 1);
    QVERIFY(page->cbopro->itemText(0).startsWith(QStringLiteral("共有")));
    QCOMPARE(page->cbb1->itemText(1), QStringLiteral("北京"));
}

void TestMainRoad::pickProject(const QString &pid) {
    int line = -1;
    for (int i = 0; i < page->proList.size(); ++i)
        if (page->proList.at(i).PID == pid) line = i + 1;
    QVERIFY2(line > 0, qPrintable(pid));
    page->cbopro->setCurrentIndex(line);
    page->cboproChange();
    QCOMPARE(page->cuProinfo.PID, pid);
}

void TestMainRoad::rentThreeAndCopyCode() {
    openPage();
    pickProject("1001");
    page->edtnum->setText("3");
    QTest::mouseClick(page->btnget, Qt::LeftButton);
    QVERIFY2(page->frames().size() == 3, qPrintable(prompts->texts().join(" | ")));
    QCOMPARE(page->frames().at(0)->objectName(), QStringLiteral("task3"));
    QCOMPARE(page->frames().at(2)->objectName(), QStringLiteral("task1"));
    QCOMPARE(client->user->LockMoney, QStringLiteral("0.3")); // three times the price of 1001, locked
    const QJsonArray rentals =
        QJsonDocument::fromJson(sim.control("GET", "_sim/rentals?user=demo001")).array();
    QCOMPARE(rentals.size(), 3);

    // Every frame polls, receives its SMS and shows its code.
    for (Tframemob *f : page->frames()) {
        QTRY_VERIFY_WITH_TIMEOUT(f->codeLabels().size() == 1, 20000);
        const QString codeText = f->codeLabels().first()->text().trimmed();
        QCOMPARE(codeText.size(), 4); // project 1001 sends four digits
        QVERIFY(f->Memo1->toPlainText().contains(codeText));
        QVERIFY2(f->Memo1->toPlainText().contains(QStringLiteral("云购商城")),
                 qPrintable(f->Memo1->toPlainText()));
        QCOMPARE(f->lblget->text(), QStringLiteral("已获取"));
    }

    // A click copies the code.
    Tframemob *f = page->frames().at(1);
    QLabel *label = f->codeLabels().first();
    const QString expected = label->text().trimmed();
    QTest::mouseClick(label, Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), expected);
    QCOMPARE(prompts->lastText(), expected + QStringLiteral(" 验证码已复制"));
}

void TestMainRoad::releaseFromFrame() {
    openPage();
    pickProject("1002");
    page->edtnum->setText("1");
    QTest::mouseClick(page->btnget, Qt::LeftButton);
    QCOMPARE(page->frames().size(), 1);
    QPointer<Tframemob> f = page->frames().first();
    QTest::mouseClick(f->Label3, Qt::LeftButton);
    QCOMPARE(prompts->lastText(), QStringLiteral("释放号码成功！"));
    QVERIFY(page->frames().isEmpty());
    QTRY_VERIFY(f.isNull());
    QCOMPARE(QJsonDocument::fromJson(sim.control("GET", "_sim/rentals?user=demo001")).array().size(), 0);
}

QTEST_MAIN(TestMainRoad)
#include "tst_MainRoad.moc"
