// The history lists without a window: columns and cells per kind from reply elements, the time text, and the
// request of a page.
#include "core/funds/RecordListKinds.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace qv::funds;

namespace {

// The expected dates, such as 2015/6/1, are in this locale's short form, so it is passed
// explicitly and the system locale plays no part.
const QLocale kZh(QLocale::Chinese, QLocale::China);

// One reply element as the service sends it, read with the history rules.
TMoneyRecord element(const char *json) {
    // Malformed JSON gives a null document and then an empty object, so a typo in a row shows up
    // as wrong cells, not as a parse error.
    return readMoneyRecord(QJsonDocument::fromJson(json).object());
}

} // namespace

// Pins down what the history lists show and ask for, keyed by a kind number from 0 to 5. Titles
// and cells match by position, so reordering one list without the other would put values under the
// wrong title. recordTimeText is also tested alone, because its rules shape the cells of several
// kinds.
class TestRecordListKinds : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void columnsAndCells_data();
    void columnsAndCells();
    void kindsAndCommands();
    void timeText_data();
    void timeText();
    void request_data();
    void request();
};

void TestRecordListKinds::initTestCase() {
    // A zone far from UTC: a conversion to local time would show.
    qputenv("TZ", "CST-8");
}

void TestRecordListKinds::columnsAndCells_data() {
    QTest::addColumn<int>("tag");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QStringList>("cells");

    // The reply wraps its time as /Date(ms)/, while recordTimeText converts only the bare number,
    // so the wrapper has to be gone before the cell is made. SID and PID get no column.
    QTest::newRow("0 received SMS")
        << 0
        << QByteArray(R"({"SID":"7","Mob":"13800000001","SMS":"【云购商城】验证码1234","ProName":"云购商城",)"
                      R"("PID":"1001","AddTime":"/Date(1433142000999)/"})")
        << QStringList{"接收号码", "短信内容", "项目名称", "获取时间"}
        << QStringList{"13800000001", "【云购商城】验证码1234", "云购商城", "2015/6/1 07:00:00"};
    QTest::newRow("1 spending")
        << 1
        << QByteArray(
               R"({"PName":"快付钱包","Price":"0.47","AddTime":"/Date(1433116800000)/","Info":"接收短信扣费"})")
        << QStringList{"项目名称", "交易额", "交易时间", "备注"}
        << QStringList{"快付钱包", "0.47", "2015/6/1", "接收短信扣费"};
    QTest::newRow("2 recharge")
        << 2
        << QByteArray(R"({"OrderNo":"2015060300040011100430018000100","Name":"demo001","Money":"50",)"
                      R"("AddDate":"/Date(1433325600123)/"})")
        << QStringList{"充值订单号", "充值帐户名", "充值金额", "充值时间"}
        << QStringList{"2015060300040011100430018000100", "demo001", "50", "2015/6/3 10:00:00"};
    QTest::newRow("3 commission")
        << 3
        << QByteArray(
               R"({"PName":"云购商城","Credit":"5","AddTime":"/Date(1433134800001)/","Mob":"13801101002"})")
        << QStringList{"项目名称", "分成金额", "交易时间", "关联号码"}
        << QStringList{"云购商城", "5", "2015/6/1 05:00:00", "13801101002"};
    // Type is a JSON number here, unlike the quoted amounts, and picks the status text: 0 gives
    // 待审核, 1 gives 已审核 and 2 gives 拒绝.
    QTest::newRow("4 withdrawal reviewed")
        << 4
        << QByteArray(
               R"({"Money":"100","CreateDate":"/Date(1433322000500)/","AlipayName":"a@alipay.example",)"
               R"("Type":1,"ExamDate":"/Date(1433430000000)/","Info":"已打款"})")
        << QStringList{"提现金额", "申请时间", "提现帐号", "提现状态", "完成时间", " 备  注 "}
        << QStringList{"100",    "2015/6/3 09:00:00", "a@alipay.example",
                       "已审核", "2015/6/4 15:00:00", "已打款"};
    // An empty ExamDate reads 未完成 in its column, while an empty Info stays an empty cell.
    QTest::newRow("4 withdrawal pending")
        << 4
        << QByteArray(
               R"({"Money":"200","CreateDate":"/Date(1433322000500)/","AlipayName":"a@alipay.example",)"
               R"("Type":0,"ExamDate":"","Info":""})")
        << QStringList{"提现金额", "申请时间", "提现帐号", "提现状态", "完成时间", " 备  注 "}
        << QStringList{"200", "2015/6/3 09:00:00", "a@alipay.example", "待审核", "未完成", ""};
    QTest::newRow("4 withdrawal refused")
        << 4
        << QByteArray(R"({"Money":"300","CreateDate":"/Date(1433322000500)/","AlipayName":"b","Type":2,)"
                      R"("ExamDate":"/Date(1433430000999)/","Info":"账户信息不符"})")
        << QStringList{"提现金额", "申请时间", "提现帐号", "提现状态", "完成时间", " 备  注 "}
        << QStringList{"300", "2015/6/3 09:00:00", "b", "拒绝", "2015/6/4 15:00:00", "账户信息不符"};
    QTest::newRow("5 downline commission")
        << 5 << QByteArray(R"({"Credit":"12","CreateDate":"/Date(1433149200000)/","Name":"demo002"})")
        << QStringList{"分成金额", "交易时间"} << QStringList{"12", "2015/6/1 09:00:00"};
    // A tag without an entry gives two empty lists, even if the element holds a field that other
    // kinds show.
    QTest::newRow("unknown kind") << 6 << QByteArray(R"({"Credit":"12"})") << QStringList{} << QStringList{};
}

void TestRecordListKinds::columnsAndCells() {
    QFETCH(int, tag);
    QFETCH(QByteArray, json);
    QFETCH(QStringList, columns);
    QFETCH(QStringList, cells);
    QCOMPARE(recordListColumns(tag), columns);
    QCOMPARE(recordListCells(tag, element(json), kZh), cells);
}

void TestRecordListKinds::kindsAndCommands() {
    struct Row {
        int tag;
        CodeCmdType cmd;
        const char *caption;
        const char *tab;
    };
    // The tag ties command, titles and cells together: a command moved to another tag would fetch
    // one kind and show it under the titles of another. The SMS kind has an empty tab text.
    const Row rows[] = {
        {0, CodeCmdType::GetMsgRecord, "短信记录查询", ""},
        {1, CodeCmdType::MySpend, "消费记录查询", "消费记录"},
        {2, CodeCmdType::Deposit, "充值记录查询", "充值记录"},
        {3, CodeCmdType::CarPer, "消费分成查询", "消费分成记录"},
        {4, CodeCmdType::WithDraw, "提成记录查询", "提现记录"},
        {5, CodeCmdType::GetMyPer, "下线分成查询", "下线分成记录"},
    };
    for (const Row &r : rows) {
        const RecordListKind *k = recordListKind(r.tag);
        // Ends the test here if a tag has no entry, before the null pointer is read.
        QVERIFY(k);
        QCOMPARE(k->tag, r.tag);
        QCOMPARE(k->command, r.cmd);
        QCOMPARE(k->caption, QString::fromUtf8(r.caption));
        QCOMPARE(k->tab, QString::fromUtf8(r.tab));
    }
    // Both neighbours of the range 0 to 5 give a null pointer, so callers have to test the result.
    QVERIFY(!recordListKind(-1));
    QVERIFY(!recordListKind(6));
}

void TestRecordListKinds::timeText_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    // 1433142000 seconds is 25200 past midnight, which is 07:00:00; rounding the 999 ms up would
    // show 07:00:01.
    QTest::newRow("milliseconds are cut, not rounded") << "1433142000999"
                                                       << "2015/6/1 07:00:00";
    QTest::newRow("a second and a half") << "1433142001500"
                                         << "2015/6/1 07:00:01";
    QTest::newRow("midnight shows the date alone") << "1433116800000"
                                                   << "2015/6/1";
    // The milliseconds must be cut before the check for midnight, or this value would not shrink
    // to a date.
    QTest::newRow("midnight with milliseconds") << "1433116800999"
                                                << "2015/6/1";
    // The last second of the day in UTC. In the zone set by initTestCase it would read 2015/6/2
    // 07:59:59.
    QTest::newRow("no zone conversion") << "1433203199000"
                                        << "2015/6/1 23:59:59";
    // -1500 ms cut towards zero is -1 second, hence 23:59:59; rounding down would give -2 and
    // 23:59:58.
    QTest::newRow("before 1970 towards zero") << "-1500"
                                              << "1969/12/31 23:59:59";
    QTest::newRow("empty stays empty") << ""
                                       << "";
    QTest::newRow("not a number as it came") << "/Date(1433116800000)/"
                                             << "/Date(1433116800000)/";
    // Text that is no number passes through unchanged, so a word can stand in a time column.
    QTest::newRow("text") << "未完成"
                          << "未完成";
}

void TestRecordListKinds::timeText() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    QCOMPARE(recordTimeText(field, kZh), text);
}

void TestRecordListKinds::request_data() {
    QTest::addColumn<int>("tag");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("allData");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("body");
    QTest::newRow("SMS, 所有数据 on: no dates")
        << 0 << 1 << true << kZh
        << R"({"Pno":"1","size":"30","itype":"","Time":"","endtime":"","keywords":"云购"})";
    // The service reads one form only: whatever the user's locale, the dates go as a Chinese system writes
    // them.
    const QString ranged =
        R"({"Pno":"3","size":"30","itype":"","Time":"2015/6/1","endtime":"2015/6/2 23:59:59","keywords":"云购"})";
    QTest::newRow("SMS, 所有数据 off, zh_CN: start as a date, end with its time")
        << 0 << 3 << false << kZh << ranged;
    QTest::newRow("SMS, 所有数据 off, C") << 0 << 3 << false << QLocale::c() << ranged;
    QTest::newRow("SMS, 所有数据 off, en_US")
        << 0 << 3 << false << QLocale(QLocale::English, QLocale::UnitedStates) << ranged;
    QTest::newRow("SMS, 所有数据 off, de_DE")
        << 0 << 3 << false << QLocale(QLocale::German, QLocale::Germany) << ranged;
    QTest::newRow("SMS, 所有数据 off, ar_EG (other digits)")
        << 0 << 3 << false << QLocale(QLocale::Arabic, QLocale::Egypt) << ranged;
    QTest::newRow("money kind: no range, no keyword")
        << 2 << 2 << false << kZh
        << R"({"Pno":"2","size":"30","itype":"","Time":"","endtime":"","keywords":""})";
}

void TestRecordListKinds::request() {
    QFETCH(int, tag);
    QFETCH(int, page);
    QFETCH(bool, allData);
    QFETCH(QLocale, locale);
    QFETCH(QString, body);
    RecordListFilter f;
    f.allData = allData;
    f.start = QDateTime(QDate(2015, 6, 1), QTime(0, 0, 0));
    f.end = QDateTime(QDate(2015, 6, 2), QTime(23, 59, 59));
    f.keyword = QStringLiteral("云购");
    const QLocale before = QLocale();
    QLocale::setDefault(locale);
    const QString sent = recordListRequest(tag, page, f).toJson();
    QLocale::setDefault(before);
    QCOMPARE(sent, body);
}

// The Q_OBJECT class is defined in this .cpp, so its moc output has to be included after it.
QTEST_GUILESS_MAIN(TestRecordListKinds)
#include "tst_RecordListKinds.moc"
