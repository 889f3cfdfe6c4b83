// The pager of the history lists: page count from the total, which panes may be used, the count text.
#include "core/funds/RecordListPager.h"

#include <QTest>

using qv::funds::RecordListPager;

class TestRecordListPager : public QObject {
    Q_OBJECT
  private slots:
    // QTest runs panes() once for each row added here, pairing the two by the _data suffix.
    void panes_data();
    void panes();
    void unknownUntilTheReply();
};

void TestRecordListPager::panes_data() {
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("panes"); // 首页 上一页 下一页 尾页: 1 enabled, 0 disabled
    QTest::addColumn<QString>("text");
    // An empty list still has one page, so the text reads 1/1 and not 1/0.
    QTest::newRow("no records") << 0 << 1 << 1 << "0000"
                                << "页数 1/1 共0条记录";
    QTest::newRow("1 record") << 1 << 1 << 1 << "0000"
                              << "页数 1/1 共1条记录";
    QTest::newRow("30 records") << 30 << 1 << 1 << "0000"
                                << "页数 1/1 共30条记录";
    // A page holds 30 records: 30 give one page, and the 31st opens a second, which turns on the
    // two forward panes.
    QTest::newRow("31 records, page 1") << 31 << 1 << 2 << "0011"
                                        << "页数 1/2 共31条记录";
    QTest::newRow("31 records, page 2") << 31 << 2 << 2 << "1100"
                                        << "页数 2/2 共31条记录";
    QTest::newRow("61 records, page 1") << 61 << 1 << 3 << "0011"
                                        << "页数 1/3 共61条记录";
    QTest::newRow("61 records, page 2") << 61 << 2 << 3 << "1111"
                                        << "页数 2/3 共61条记录";
    QTest::newRow("61 records, page 3") << 61 << 3 << 3 << "1100"
                                        << "页数 3/3 共61条记录";
    // Page 4 of 2 is kept as asked and not pulled back to 2. Only the two backward panes stay on,
    // so there is still a way back into the list.
    QTest::newRow("page beyond the last") << 31 << 4 << 2 << "1100"
                                          << "页数 4/2 共31条记录";
    // A total of -1 marks a failed query: no pages, no text and no usable pane, although page 2
    // was asked for.
    QTest::newRow("failed") << -1 << 2 << 0 << "0000"
                            << "";
}

void TestRecordListPager::panes() {
    QFETCH(int, total);
    QFETCH(int, page);
    QFETCH(int, pages);
    QFETCH(QString, panes);
    QFETCH(QString, text);
    RecordListPager p;
    p.begin(page);
    p.end(total);
    QCOMPARE(p.page(), page);
    QCOMPARE(p.pageCount(), pages);
    QCOMPARE(p.lastPage(), pages);
    // A bool promotes to int in QString::number, so each flag adds one digit, 0 or 1, in the order
    // of the panes column.
    const QString got = QString::number(p.firstEnabled()) + QString::number(p.beforeEnabled()) +
                        QString::number(p.nextEnabled()) + QString::number(p.endEnabled());
    QCOMPARE(got, panes);
    QCOMPARE(p.countText(), text);
}

void TestRecordListPager::unknownUntilTheReply() {
    RecordListPager p;
    p.begin(1);
    p.end(61);
    p.begin(2); // the next query is under way: nothing to page to until it answers
    QVERIFY(!p.known());
    QVERIFY(!p.nextEnabled() && !p.firstEnabled());
    QCOMPARE(p.countText(), QString());
    // The second reply brings the same total, so 61 records make 3 pages again, now seen from page
    // 2.
    p.end(61);
    QCOMPARE(p.countText(), QStringLiteral("页数 2/3 共61条记录"));
}

QTEST_GUILESS_MAIN(TestRecordListPager)
#include "tst_RecordListPager.moc"
