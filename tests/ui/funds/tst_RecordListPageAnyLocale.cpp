// The SMS history list on a desktop that is not Chinese (C, as a plain terminal starts the client): the
// service still gets its dates in its one form, and the user reads them in their own.
#include "CLocale.h"
#include "FakeClock.h"
#include "HistoryPages.h"
#include "RecordingPrompts.h"
#include "ScriptedServer.h"
#include "core/service/ServiceClient.h"
#include "core/shell/AppGlobals.h"
#include "ui/funds/RecordListPage.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <memory>

using qvtest::ScriptedServer;
using namespace qv::funds;

class TestRecordListPageAnyLocale : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { QCOMPARE(QLocale::system().name(), QStringLiteral("C")); }

    void datesGoInTheServicesForm() {
        ScriptedServer server;
        QVERIFY(server.listen());
        RecordingPrompts prompts;
        FakeClock clock;
        clock.setNow(QDateTime(QDate(2015, 6, 2), QTime(10, 0)));
        TCode code;
        code.setmHost(server.baseUrl());
        qv::app().code = &code;
        server.route(qvtest::historyPath(0), qvtest::historyPage(0, 1, 1, 1));
        TFmList l;
        l.setTag(0);
        l.resize(900, 500);
        l.show();
        l.RzDateTimePicker1->setDate(QDate(2015, 5, 30));
        l.RzDateTimePicker2->setDate(QDate(2015, 6, 1));
        l.RzCheckBox1->setChecked(false);
        QTest::mouseClick(l.RzButton1, Qt::LeftButton);
        qv::app().code = nullptr;
        const auto reqs = server.requestsTo(qvtest::historyPath(0));
        QCOMPARE(reqs.size(), 1);
        QCOMPARE(
            reqs[0].bodyText(),
            QStringLiteral(
                R"({"Pno":"1","size":"30","itype":"","Time":"2015/5/30","endtime":"2015/6/1 23:59:59","keywords":""})"));
        // The time the record came, as this user writes dates.
        QCOMPARE(l.RzListView1->topLevelItemCount(), 1);
        QCOMPARE(l.RzListView1->topLevelItem(0)->text(3), QStringLiteral("1 Jun 2015 00:01:00"));
    }
};

QTEST_MAIN(TestRecordListPageAnyLocale)
#include "tst_RecordListPageAnyLocale.moc"
