// The project application's rules without a window: the verdicts by type, the checks of each field and the
// request it sends.
#include "core/projects/ProjectApplication.h"

#include <QTest>

using Field = TAddProForm::Field;
// The enum has to be known to the meta-type system before it can be a column type in checks_data
// and be fetched in checks. The macro belongs outside any namespace and after the full definition
// of the type.
Q_DECLARE_METATYPE(TAddProForm::Field)

class TestProjectApplication : public QObject {
    Q_OBJECT
  private slots:
    void startsInvalid();
    void layoutByType_data();
    void layoutByType();
    void checks_data();
    void checks();
    void hiddenMemoIsNotChecked();
    void body_data();
    void body();
};

void TestProjectApplication::startsInvalid() {
    TAddProForm f;
    // Type 0 is the receiving type: it shows the SMS text and hides the numbers. A tag of 1 marks
    // a field as invalid, 0 as valid or not counted.
    f.layoutByType(0);
    QVERIFY(f.anyInvalid());
    QCOMPARE(f.tags[Field::Name], 1);
    QCOMPARE(f.tags[Field::Web], 1);
    // The SMS text is required for the receiving type, so it starts invalid as well.
    QCOMPARE(f.tags[Field::Cont], 1);
    // The numbers are hidden for this type, so their empty field must not hold the form back.
    QCOMPARE(f.tags[Field::Mob], 0);
    QVERIFY(f.contVisible);
    QVERIFY(!f.mobVisible);
}

void TestProjectApplication::layoutByType_data() {
    QTest::addColumn<QList<int>>("types"); // chosen in order, from creation
    QTest::addColumn<bool>("mobVisible");
    QTest::addColumn<bool>("contVisible");
    QTest::addColumn<int>("mobTag");
    QTest::addColumn<int>("contTag");
    // The types are 0 receive, 1 send and 2 both. Numbers are shown for 1 and 2, the SMS text for
    // 0 and 2, and a field that is hidden gets the tag 0.
    QTest::newRow("send: SMS text hidden, stops counting") << QList<int>{1} << true << false << 1 << 0;
    QTest::newRow("both: both shown, numbers invalid") << QList<int>{2} << true << true << 1 << 1;
    // The text's tag goes 1, 0, 1: type 1 hides the field and clears it, and type 0 shows it again
    // and makes it invalid once more. The numbers go 0, 1, 0 the other way round.
    QTest::newRow("send then receive: SMS text back invalid") << QList<int>{1, 0} << false << true << 0 << 1;
    // The numbers stay visible from type 2 to type 1, so their tag is left at 1; the text becomes
    // hidden and drops to 0.
    QTest::newRow("both then send: numbers keep their verdict")
        << QList<int>{2, 1} << true << false << 1 << 0;
    QTest::newRow("receive again: nothing changes") << QList<int>{0, 0} << false << true << 0 << 1;
}

void TestProjectApplication::layoutByType() {
    QFETCH(QList<int>, types);
    QFETCH(bool, mobVisible);
    QFETCH(bool, contVisible);
    QFETCH(int, mobTag);
    QFETCH(int, contTag);
    TAddProForm f;
    // This first call stands for the creation of the form; the table lists just the choices made
    // after it.
    f.layoutByType(0);
    for (int t : types)
        f.layoutByType(t);
    QCOMPARE(f.mobVisible, mobVisible);
    QCOMPARE(f.contVisible, contVisible);
    QCOMPARE(f.tags[Field::Mob], mobTag);
    QCOMPARE(f.tags[Field::Cont], contTag);
}

void TestProjectApplication::checks_data() {
    QTest::addColumn<Field>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("price");
    QTest::addColumn<QString>("tip");
    // An empty tip means that the check passed. QString compares a null string equal to an empty
    // one, so either may be returned.
    const QString none;
    QTest::newRow("name") << Field::Name << "a" << 1 << 0.1 << none;
    // Blanks and tabs alone count as empty, and so do line breaks in the SMS text further down.
    QTest::newRow("name blank") << Field::Name << " \t" << 1 << 0.1 << QStringLiteral("项目名称不能为空！");
    QTest::newRow("address blank") << Field::Web << "" << 1 << 0.1 << QStringLiteral("项目网址不能为空！");
    QTest::newRow("address") << Field::Web << "x.example" << 1 << 0.1 << none;
    QTest::newRow("count 0") << Field::Num << "" << 0 << 0.1 << QStringLiteral("使用次数必须大于0");
    QTest::newRow("count 1") << Field::Num << "" << 1 << 0.1 << none;
    QTest::newRow("price 0.05") << Field::Pric << "" << 1 << 0.05
                                << QStringLiteral("项目单价不能低于0.1元！");
    QTest::newRow("price 0") << Field::Pric << "" << 1 << 0.0 << QStringLiteral("项目单价不能低于0.1元！");
    // The limit itself is allowed: 0.1 passes while 0.05 is refused.
    QTest::newRow("price 0.1") << Field::Pric << "" << 1 << 0.1 << none;
    QTest::newRow("price 12.5") << Field::Pric << "" << 1 << 12.5 << none;
    QTest::newRow("SMS text blank") << Field::Cont << "\r\n " << 1 << 0.1
                                    << QStringLiteral("短信内容不能为空！");
    QTest::newRow("SMS text") << Field::Cont << "验证码1234" << 1 << 0.1 << none;
}

void TestProjectApplication::checks() {
    QFETCH(Field, field);
    QFETCH(QString, text);
    QFETCH(int, count);
    QFETCH(double, price);
    QFETCH(QString, tip);
    TAddProForm f;
    f.layoutByType(0);
    // One text goes into all three text fields, so a single column serves whichever of them the
    // row checks.
    f.name = f.web = f.cont = text;
    f.count = count;
    f.price = price;
    QCOMPARE(f.check(field), tip);
    // The check also stores its verdict, and the stored tag has to agree with the tip it returned.
    QCOMPARE(f.tags[field], tip.isEmpty() ? 0 : 1);
}

void TestProjectApplication::hiddenMemoIsNotChecked() {
    TAddProForm f;
    f.layoutByType(1);
    // The SMS text is still empty here, yet it passes because type 1 hides it. The numbers are
    // visible for this type and are therefore required.
    QCOMPARE(f.check(Field::Cont), QString());
    QCOMPARE(f.tags[Field::Cont], 0);
    QCOMPARE(f.check(Field::Mob), QStringLiteral("接收号码不能为空！"));
    f.mob = QStringLiteral("10690001");
    QCOMPARE(f.check(Field::Mob), QString());
    QCOMPARE(f.tags[Field::Mob], 0);
}

void TestProjectApplication::body_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("price");
    QTest::addColumn<QString>("body");
    QTest::newRow("receive: no numbers")
        << 0 << 0.1
        << QStringLiteral(
               R"({"pro_name":" 新项目 ","pro_address":"http://x.example","pro_msg":"验证码\"1234\"\n请勿泄露",)"
               R"("pro_info":"说明","pro_count":"3","protype":"0","recvdata":"","cost":"0.1"})");
    QTest::newRow("send: numbers one per line, price")
        << 1 << 2.0
        << QStringLiteral(
               R"({"pro_name":" 新项目 ","pro_address":"http://x.example","pro_msg":"验证码\"1234\"\n请勿泄露",)"
               R"("pro_info":"说明","pro_count":"3","protype":"1","recvdata":"10690001\n10690002","cost":"2.0"})");
    QTest::newRow("two decimals kept")
        << 0 << 0.35
        << QStringLiteral(
               R"({"pro_name":" 新项目 ","pro_address":"http://x.example","pro_msg":"验证码\"1234\"\n请勿泄露",)"
               R"("pro_info":"说明","pro_count":"3","protype":"0","recvdata":"","cost":"0.35"})");
    QTest::newRow("both")
        << 2 << 12.5
        << QStringLiteral(
               R"({"pro_name":" 新项目 ","pro_address":"http://x.example","pro_msg":"验证码\"1234\"\n请勿泄露",)"
               R"("pro_info":"说明","pro_count":"3","protype":"2","recvdata":"10690001\n10690002","cost":"12.5"})");
}

void TestProjectApplication::body() {
    QFETCH(int, type);
    QFETCH(double, price);
    QFETCH(QString, body);
    TAddProForm f;
    f.layoutByType(type);
    f.name = QStringLiteral(" 新项目 "); // sent as typed
    f.web = QStringLiteral("http://x.example");
    f.count = 3;
    f.price = price;
    f.mob = QStringLiteral("10690001\n10690002");
    // The quotes and the line break must reach the service escaped. The expected bodies are raw
    // strings, so their \" and \n are the two-character escapes of JSON.
    f.cont = QStringLiteral("验证码\"1234\"\n请勿泄露");
    f.info = QStringLiteral("说明");
    QCOMPARE(f.param().toJson(), body);
}

QTEST_GUILESS_MAIN(TestProjectApplication)
#include "tst_ProjectApplication.moc"
