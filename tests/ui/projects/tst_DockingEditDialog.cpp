// The edit dialog "编辑对接", offscreen: its one instance, the pre-filled entries, and how each way of
// closing it ends.
#include "DockingTestKit.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace dockingtest;

// The test functions share the dialog's single instance, so texts and selections left by one are
// still there in the next. Each function therefore sets the state it depends on.
class TestDockingEditDialog : public QObject {
    Q_OBJECT
  private slots:
    // Has to stay first: Qt Test runs the slots in the order of declaration, and this one expects
    // that nothing has created the instance yet.
    void oneInstanceWithoutOwner();
    void layout();
    void prefillSelectsTheShownEntries_data();
    void prefillSelectsTheShownEntries();
    void closing_data();
    void closing();
    void keepsItsTextsUntilFilledAgain();
};

void TestDockingEditDialog::oneInstanceWithoutOwner() {
    QVERIFY(!TfmEditAdj::existing());
    TfmEditAdj *d = TfmEditAdj::instance();
    QVERIFY(d);
    QCOMPARE(TfmEditAdj::instance(), d);
    QCOMPARE(TfmEditAdj::existing(), d);
    QVERIFY(!d->parent());
}

void TestDockingEditDialog::layout() {
    TfmEditAdj *d = TfmEditAdj::instance();
    QCOMPARE(d->windowTitle(), QStringLiteral("编辑对接"));
    // findChildren follows the object tree, so the list below fixes the order of the labels among
    // the children, not their place on screen.
    QStringList labels;
    for (const QLabel *l : d->findChildren<QLabel *>())
        labels << l->text();
    QCOMPARE(labels, (QStringList{"用户对接KEY:", "商户对接KEY:", "对用户公开:", "对商户公开:"}));
    QCOMPARE(d->btnOk->text(), QStringLiteral("提交"));
    QCOMPARE(d->btnCancel->text(), QStringLiteral("关闭"));
    QVERIFY(d->btnOk->isDefault());
    QCOMPARE(d->cbbUser->itemText(0), QStringLiteral("否"));
    QCOMPARE(d->cbbUser->itemText(1), QStringLiteral("是"));
    QCOMPARE(d->CbbKs->count(), 2);
}

// "否" is entry 0 and "是" entry 1 in both boxes. The two mixed rows would fail if prefill swapped
// the boxes.
void TestDockingEditDialog::prefillSelectsTheShownEntries_data() {
    QTest::addColumn<QString>("upub");
    QTest::addColumn<QString>("kpub");
    QTest::addColumn<int>("userIndex");
    QTest::addColumn<int>("ksIndex");
    QTest::newRow("是/否") << "是"
                           << "否" << 1 << 0;
    QTest::newRow("否/是") << "否"
                           << "是" << 0 << 1;
    QTest::newRow("是/是") << "是"
                           << "是" << 1 << 1;
}

void TestDockingEditDialog::prefillSelectsTheShownEntries() {
    QFETCH(QString, upub);
    QFETCH(QString, kpub);
    QFETCH(int, userIndex);
    QFETCH(int, ksIndex);
    TfmEditAdj *d = TfmEditAdj::instance();
    // Both boxes start on the opposite entry, for example 0 where 1 is expected, so a prefill that
    // left them alone would fail.
    d->cbbUser->setCurrentIndex(1 - userIndex);
    d->CbbKs->setCurrentIndex(1 - ksIndex);
    d->prefill("UK", "KK", upub, kpub);
    QCOMPARE(d->edtUser->text(), QString("UK"));
    QCOMPARE(d->edtKS->text(), QString("KK"));
    QCOMPARE(d->cbbUser->currentIndex(), userIndex);
    QCOMPARE(d->CbbKs->currentIndex(), ksIndex);
    QCOMPARE(d->cbbUser->currentText(), upub);
}

using Closer = std::function<void(TfmEditAdj *)>;
// Test data columns are stored through QMetaType, which has to know the type before addColumn and
// QFETCH can use it.
Q_DECLARE_METATYPE(Closer)

void TestDockingEditDialog::closing_data() {
    QTest::addColumn<Closer>("close");
    QTest::addColumn<int>("result");
    QTest::newRow("提交") << Closer([](TfmEditAdj *d) { d->btnOk->click(); })
                          << int(TfmEditAdj::SubmitResult);
    // The line edit passes Return on to the dialog, which presses its default button.
    QTest::newRow("Enter presses 提交")
        << Closer([](TfmEditAdj *d) { QTest::keyClick(d->edtKS, Qt::Key_Return); })
        << int(TfmEditAdj::SubmitResult);
    QTest::newRow("关闭") << Closer([](TfmEditAdj *d) { d->btnCancel->click(); }) << int(QDialog::Rejected);
    QTest::newRow("Escape") << Closer([](TfmEditAdj *d) { QTest::keyClick(d->edtUser, Qt::Key_Escape); })
                            << int(QDialog::Rejected);
    QTest::newRow("title bar") << Closer([](TfmEditAdj *d) { d->close(); }) << int(QDialog::Rejected);
}

void TestDockingEditDialog::closing() {
    QFETCH(Closer, close);
    QFETCH(int, result);
    TfmEditAdj *d = TfmEditAdj::instance();
    bool ran = false;
    // Registered before exec(), which blocks until the dialog ends. The flag proves that the
    // dialog ended through this handler, and the captured references stay valid because exec()
    // returns within this scope.
    whenEditDialogUp([&](TfmEditAdj *up) {
        ran = true;
        close(up);
    });
    QCOMPARE(d->exec(), result);
    QVERIFY(ran);
    QVERIFY(!d->isVisible());
}

void TestDockingEditDialog::keepsItsTextsUntilFilledAgain() {
    TfmEditAdj *d = TfmEditAdj::instance();
    d->prefill("A1", "B1", "是", "否");
    whenEditDialogUp([](TfmEditAdj *up) {
        up->edtUser->setText("typed");
        up->btnCancel->click();
    });
    // Closing by the cancel button does not restore "A1": the typed text stays in the shared
    // instance until the next prefill puts "A2" there.
    d->exec();
    QCOMPARE(d->edtUser->text(), QString("typed"));
    d->prefill("A2", "B2", "否", "否");
    QCOMPARE(d->edtUser->text(), QString("A2"));
}

QTEST_MAIN(TestDockingEditDialog)
#include "tst_DockingEditDialog.moc"
