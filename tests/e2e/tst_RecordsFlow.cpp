// The records against quorvane-sim: rent a number, receive its SMS, find it in "短信记录" and its charge in
// "消费记录"; page through the demo history; filter the SMS records by date and keyword; export a list.
#include "RecordingPrompts.h"
#include "SimClient.h"
#include "SimHarness.h"
#include "core/funds/RecordExport.h"
#include "core/funds/RecordListKinds.h"
#include "core/service/ServiceClient.h"
#include "ui/codes/CodePage.h"
#include "ui/codes/NumberTaskFrame.h"
#include "ui/funds/RecordListPage.h"
#include "ui/funds/RecordsWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>

using namespace qv::funds;

class TestRecordsFlow : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void receivedSmsInBothLists();
    void pageThroughEveryKind();
    void smsFilterByDateAndKeyword();
    void exportAList();

  private:
    void login();

    SimHarness sim;
    std::unique_ptr<RecordingPrompts> prompts;
    std::unique_ptr<SimClient> client;
};

void TestRecordsFlow::initTestCase() {
    QVERIFY2(sim.open(), qPrintable(sim.errorString()));
    // The service reads the dates the way a Chinese desktop writes them.
    QCOMPARE(QLocale::system().name(), QStringLiteral("zh_CN"));
}

void TestRecordsFlow::init() {
    QVERIFY(sim.reset());
    prompts = std::make_unique<RecordingPrompts>();
    client = std::make_unique<SimClient>(sim.rootUrl());
}

void TestRecordsFlow::cleanup() {
    TFmList::setFileChooser(nullptr);
    client.reset();
    prompts.reset();
}

void TestRecordsFlow::login() {
    QVERIFY2(client->login("demo001", "demo123456"), qPrintable(client->code->CodeErrMsg));
}

void TestRecordsFlow::receivedSmsInBothLists() {
    login();
    // Rent one number of 1001 on the code page and wait for its SMS.
    QString number, smsText;
    {
        tfrmcode page;
        page.resize(1000, 600);
        page.show();
        page.SetMaxMobNum(10);
        page.GetFavProlist(0, QString());
        int line = -1;
        for (int i = 0; i < page.proList.size(); ++i)
            if (page.proList.at(i).PID == QLatin1String("1001")) line = i + 1;
        QVERIFY(line > 0);
        page.cbopro->setCurrentIndex(line);
        page.cboproChange();
        page.edtnum->setText("1");
        QTest::mouseClick(page.btnget, Qt::LeftButton);
        QCOMPARE(page.frames().size(), 1);
        Tframemob *f = page.frames().first();
        QTRY_VERIFY_WITH_TIMEOUT(f->codeLabels().size() == 1, 20000);
        smsText = f->Memo1->toPlainText();
        const QJsonArray rentals =
            QJsonDocument::fromJson(sim.control("GET", "_sim/rentals?user=demo001")).array();
        QCOMPARE(rentals.size(), 1);
        number = rentals.at(0).toObject().value("number").toString();
        QVERIFY(!number.isEmpty());
    }

    // "短信记录": the newest record is the SMS just received.
    TFmList sms;
    sms.setTag(SmsRecords);
    sms.resize(900, 500);
    sms.show();
    sms.GetRecord(1);
    QTreeWidget *list = sms.RzListView1;
    QVERIFY(list->topLevelItemCount() > 0);
    QCOMPARE(list->topLevelItem(0)->text(0), number);
    QVERIFY2(smsText.contains(list->topLevelItem(0)->text(1)), qPrintable(list->topLevelItem(0)->text(1)));
    QCOMPARE(list->topLevelItem(0)->text(2), QStringLiteral("云购商城"));
    QCOMPARE(sms.CountPan->text(), QStringLiteral("页数 1/2 共36条记录"));
    // Its time is today's, as the service's clock gives it.
    QVERIFY(list->topLevelItem(0)->text(3).startsWith(
        QLocale::system().toString(QDateTime::currentDateTimeUtc().date(), QLocale::ShortFormat)));

    // "消费记录" of the records window: the charge for it.
    TfmMoneRecord rec;
    rec.resize(900, 500);
    rec.show();
    rec.rzpgcntrl1->setCurrentIndex(1);
    QTRY_COMPARE(rec.list(1)->CountPan->text(), QStringLiteral("页数 1/2 共41条记录"));
    QTreeWidgetItem *charge = rec.list(1)->RzListView1->topLevelItem(0);
    QCOMPARE(charge->text(0), QStringLiteral("云购商城"));
    QCOMPARE(charge->text(1), QStringLiteral("0.1"));
    QCOMPARE(charge->text(3), QStringLiteral("接收短信扣费"));
}

void TestRecordsFlow::pageThroughEveryKind() {
    login();
    TfmMoneRecord rec;
    rec.resize(900, 500);
    rec.show();
    const QStringList counts{"页数 1/2 共33条记录", "页数 1/2 共40条记录", "页数 1/2 共35条记录",
                             "页数 1/2 共33条记录", "页数 1/2 共33条记录"};
    for (int tab = 0; tab < TfmMoneRecord::TabCount; ++tab) {
        rec.rzpgcntrl1->setCurrentIndex(tab);
        TFmList *l = rec.list(tab);
        QTRY_COMPARE(l->CountPan->text(), counts[tab]);
        QCOMPARE(l->RzListView1->topLevelItemCount(), 30);
        QTest::mouseClick(l->EndPan, Qt::LeftButton);
        QCOMPARE(l->pager().page(), 2);
        QVERIFY(l->RzListView1->topLevelItemCount() >= 3);
        QVERIFY(!l->NextPan->isEnabled() && l->FirstPan->isEnabled());
        // No time cell shows whole milliseconds or the service's raw date form.
        for (int r = 0; r < l->RzListView1->topLevelItemCount(); ++r)
            for (int c = 0; c < l->RzListView1->columnCount(); ++c)
                QVERIFY(!l->RzListView1->topLevelItem(r)->text(c).contains(QStringLiteral("Date(")));
    }
    // The withdrawals: the pending one has no completion time.
    rec.rzpgcntrl1->setCurrentIndex(3);
    TFmList *wd = rec.list(3);
    QTRY_COMPARE(wd->pager().page(), 1);
    QTRY_COMPARE(wd->RzListView1->topLevelItemCount(), 30);
    int pending = 0;
    for (int r = 0; r < wd->RzListView1->topLevelItemCount(); ++r) {
        QTreeWidgetItem *it = wd->RzListView1->topLevelItem(r);
        if (it->text(3) == QStringLiteral("待审核")) {
            ++pending;
            QCOMPARE(it->text(4), QStringLiteral("未完成"));
        } else {
            QVERIFY(it->text(4).startsWith(QStringLiteral("201")));
        }
    }
    QCOMPARE(pending, 10);
}

void TestRecordsFlow::smsFilterByDateAndKeyword() {
    login();
    TFmList sms;
    sms.setTag(SmsRecords);
    sms.show();
    // All data: the 35 demo records.
    QTest::mouseClick(sms.RzButton1, Qt::LeftButton);
    QCOMPARE(sms.pager().total(), 35);
    // 2015-06-01 only: the four of that day, the first at midnight exactly, shown as a date alone.
    sms.RzCheckBox1->setChecked(false);
    sms.RzDateTimePicker1->setDate(QDate(2015, 6, 1));
    sms.RzDateTimePicker2->setDate(QDate(2015, 6, 1));
    QTest::mouseClick(sms.RzButton1, Qt::LeftButton);
    QCOMPARE(sms.CountPan->text(), QStringLiteral("页数 1/1 共4条记录"));
    QCOMPARE(sms.RzListView1->topLevelItem(3)->text(3), QStringLiteral("2015/6/1"));
    QCOMPARE(sms.RzListView1->topLevelItem(2)->text(3), QStringLiteral("2015/6/1 07:00:00"));
    // And a keyword: the number of one of them.
    const QString mob = sms.RzListView1->topLevelItem(1)->text(0);
    sms.RzEdit1->setText(mob);
    QTest::keyClick(sms.RzEdit1, Qt::Key_Return);
    QCOMPARE(sms.pager().total(), 1);
    QCOMPARE(sms.RzListView1->topLevelItem(0)->text(0), mob);
    // A range with nothing in it.
    sms.RzEdit1->clear();
    sms.RzDateTimePicker1->setDate(QDate(2014, 1, 1));
    sms.RzDateTimePicker2->setDate(QDate(2014, 12, 31));
    QTest::mouseClick(sms.RzButton1, Qt::LeftButton);
    QCOMPARE(sms.CountPan->text(), QStringLiteral("页数 1/1 共0条记录"));
    QCOMPARE(sms.RzListView1->topLevelItemCount(), 0);
}

void TestRecordsFlow::exportAList() {
    login();
    QTemporaryDir dir;
    const QString path = dir.filePath("spend.csv");
    TFmList::setFileChooser([&path](QWidget *, const QString &) { return path; });
    TfmMoneRecord rec;
    rec.show();
    rec.rzpgcntrl1->setCurrentIndex(1);
    TFmList *l = rec.list(1);
    QTRY_COMPARE(l->pager().total(), 40);
    QTest::mouseClick(l->btnExport, Qt::LeftButton);
    QCOMPARE(prompts->lastText(), QStringLiteral("已导出40条记录到：\n") + QDir::toNativeSeparators(path));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    QCOMPARE(lines.size(), 42); // header, 40 rows, and the empty text after the last line end
    QCOMPARE(lines[0], QByteArray(RecordExportBom) + "项目名称,交易额,交易时间,备注\r");
    QStringList first;
    for (int c = 0; c < l->RzListView1->columnCount(); ++c)
        first << l->RzListView1->topLevelItem(0)->text(c);
    QCOMPARE(lines[1] + '\n', recordExportCsvLine(first));
}

int main(int argc, char **argv) {
    qputenv("LC_ALL", "zh_CN.UTF-8");
    QApplication app(argc, argv);
    TestRecordsFlow t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_RecordsFlow.moc"
