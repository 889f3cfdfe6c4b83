// The navigation bar offscreen: its items are reached and opened with the keyboard.
#include "ui/widgets/GroupBar.h"
#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using qv::GroupBar;

class TestGroupBar : public QObject {
    Q_OBJECT
  private slots:
    void arrowsMoveBetweenShownItems();
    void enterOpensTheItem_data();
    void enterOpensTheItem();
    void tabReachesTheItems();

  private:
    struct Bar {
        GroupBar bar;
        QPushButton *a0, *a1, *b0, *c0, *d0;
        Bar() {
            auto *a = bar.addGroup(QStringLiteral("RzGroup2"), QStringLiteral("功能列表"));
            a0 = a->addItem(QStringLiteral("获取验证码"));
            a1 = a->addItem(QStringLiteral("项目管理"));
            auto *c = bar.addGroup(QStringLiteral("RzGroup4"), QStringLiteral("记录查询"));
            c0 = c->addItem(QStringLiteral("资金记录"));
            auto *b = bar.addGroup(QStringLiteral("RzGroup3"), QStringLiteral("系统设置"));
            b0 = b->addItem(QStringLiteral("参数设置"));
            d0 = b->addItem(QStringLiteral("用户管理"));
            c->setOpen(false); // a folded group's items are skipped
            bar.resize(185, 400);
            bar.show();
            QApplication::setActiveWindow(&bar);
        }
    };
};

void TestGroupBar::arrowsMoveBetweenShownItems() {
    Bar t;
    QVERIFY(QTest::qWaitForWindowActive(&t.bar));
    t.a0->setFocus();
    QCOMPARE(QApplication::focusWidget(), t.a0);
    QTest::keyClick(t.a0, Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), t.a1);
    QTest::keyClick(t.a1, Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), t.b0); // over the folded group
    QTest::keyClick(t.b0, Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), t.d0);
    QTest::keyClick(t.d0, Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), t.d0); // the last item stays
    QTest::keyClick(t.d0, Qt::Key_Up);
    QTest::keyClick(t.b0, Qt::Key_Up);
    QCOMPARE(QApplication::focusWidget(), t.a1);
    QTest::keyClick(t.a1, Qt::Key_Up);
    QTest::keyClick(t.a0, Qt::Key_Up);
    QCOMPARE(QApplication::focusWidget(), t.a0);
}

void TestGroupBar::enterOpensTheItem_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    QTest::newRow("Space") << int(Qt::Key_Space);
}

void TestGroupBar::enterOpensTheItem() {
    QFETCH(int, key);
    Bar t;
    QVERIFY(QTest::qWaitForWindowActive(&t.bar));
    QSignalSpy opened(t.a1, &QPushButton::clicked);
    QSignalSpy other(t.a0, &QPushButton::clicked);
    t.a1->setFocus();
    QTest::keyClick(t.a1, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    QCOMPARE(opened.size(), 1);
    QCOMPARE(other.size(), 0);
}

void TestGroupBar::tabReachesTheItems() {
    Bar t;
    QVERIFY(QTest::qWaitForWindowActive(&t.bar));
    t.a0->setFocus();
    QTest::keyClick(t.a0, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), t.a1);
}

QTEST_MAIN(TestGroupBar)
#include "tst_GroupBar.moc"
