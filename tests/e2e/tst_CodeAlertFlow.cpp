// When codes arrive, against quorvane-sim: two numbers rented on the code page, each SMS with its code gives
// one notification (with the right number and code) and one sound; the newest code is on the clipboard.
#include "RecordingNotifier.h"
#include "RecordingPrompts.h"
#include "SimClient.h"
#include "SimHarness.h"
#include "core/codes/ExtractionSettings.h"
#include "core/codes/NumberTask.h"
#include "ui/codes/CodePage.h"
#include "ui/codes/NumberTaskFrame.h"

#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

class TestCodeAlertFlow : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void twoNumbersTwoNotifications_data();
    void twoNumbersTwoNotifications();

  private:
    SimHarness sim;
    std::unique_ptr<RecordingPrompts> prompts;
    std::unique_ptr<RecordingNotifier> notifier;
    std::unique_ptr<SimClient> client;
    std::unique_ptr<tfrmcode> page;
};

void TestCodeAlertFlow::initTestCase() {
    QVERIFY2(sim.open(), qPrintable(sim.errorString()));
}

void TestCodeAlertFlow::init() {
    QVERIFY(sim.reset());
    prompts = std::make_unique<RecordingPrompts>();
    notifier = std::make_unique<RecordingNotifier>();
    client = std::make_unique<SimClient>(sim.rootUrl());
}

void TestCodeAlertFlow::cleanup() {
    page.reset();
    client.reset();
    notifier.reset();
    prompts.reset();
}

void TestCodeAlertFlow::twoNumbersTwoNotifications_data() {
    QTest::addColumn<bool>("smart");
    QTest::newRow("plain extraction") << false;
    QTest::newRow("smart extraction") << true;
}

void TestCodeAlertFlow::twoNumbersTwoNotifications() {
    QFETCH(bool, smart);
    client->sys->SmartCode = smart;
    client->sys->AutoCopyCode = true;
    QVERIFY2(client->login("demo001", "demo123456"), qPrintable(client->code->CodeErrMsg));
    page = std::make_unique<tfrmcode>();
    page->resize(1000, 600);
    page->show();
    page->SetMaxMobNum(client->user->MaxMobNum.toInt());
    page->GetFavProlist(0, QString());
    int line = -1;
    for (int i = 0; i < page->proList.size(); ++i)
        if (page->proList.at(i).PID == QStringLiteral("1001")) line = i + 1;
    QVERIFY(line > 0);
    page->cbopro->setCurrentIndex(line);
    page->cboproChange();
    page->edtnum->setText("2");
    QTest::mouseClick(page->btnget, Qt::LeftButton);
    QVERIFY2(page->frames().size() == 2, qPrintable(prompts->texts().join(" | ")));

    for (Tframemob *f : page->frames())
        QTRY_VERIFY_WITH_TIMEOUT(f->codeLabels().size() == 1, 20000);
    QTRY_COMPARE(notifier->entries.size(), 2);
    QCOMPARE(notifier->sounds, 2);

    // Each notification names a project and number of one frame and carries that frame's code, which
    // stands in its SMS.
    QStringList seen;
    for (const RecordingNotifier::Entry &e : notifier->entries) {
        Tframemob *owner = nullptr;
        for (Tframemob *f : page->frames())
            if (e.title == page->cuProinfo.PName + QStringLiteral("  ") + f->number()) owner = f;
        QVERIFY2(owner, qPrintable(e.title));
        QVERIFY(!seen.contains(owner->number()));
        seen << owner->number();
        const QString code = owner->codeLabels().first()->text().trimmed();
        QCOMPARE(code.size(), 4); // project 1001 sends four digits
        QVERIFY2(owner->Memo1->toPlainText().contains(code), qPrintable(owner->Memo1->toPlainText()));
        QCOMPARE(e.body, QStringLiteral("验证码：") + code + QStringLiteral("（已复制）"));
    }

    // The code of the newest notification is on the clipboard.
    const QString last = notifier->entries.last().body;
    QCOMPARE(QStringLiteral("验证码：") + QGuiApplication::clipboard()->text() + QStringLiteral("（已复制）"),
             last);
    // Copied as a secret, so that clipboard managers pass it over.
    QCOMPARE(QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("x-kde-passwordManagerHint")),
             QByteArray("secret"));

    // Each frame's notification has a tag of its own (a later one of that frame replaces it), and its
    // "复制" puts that frame's code on the clipboard.
    QVERIFY(!notifier->entries[0].tag.isEmpty());
    QVERIFY(notifier->entries[0].tag != notifier->entries[1].tag);
    for (const RecordingNotifier::Entry &e : notifier->entries) {
        QGuiApplication::clipboard()->clear();
        e.copy();
        QCOMPARE(QStringLiteral("验证码：") + QGuiApplication::clipboard()->text() +
                     QStringLiteral("（已复制）"),
                 e.body);
        QCOMPARE(QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("x-kde-passwordManagerHint")),
                 QByteArray("secret"));
    }

    // The tasks are done: later polls (there are none without "block") tell nothing more.
    for (Tframemob *f : page->frames())
        QCOMPARE(f->lblget->text(), QStringLiteral("已获取"));
    QTest::qWait(1500);
    QCOMPARE(notifier->entries.size(), 2);
}

QTEST_MAIN(TestCodeAlertFlow)
#include "tst_CodeAlertFlow.moc"
