/*
 * Checks when an incoming SMS raises an alert and what that alert says. The settings switch
 * notification, sound and copying separately, and take() turns them, the project, the number, the
 * text and the code into one alert. Each CodeAlerts object remembers the SMS it has alerted for,
 * so the order of calls on one object matters and a test that wants a clean start creates its own.
 */
#include "core/codes/CodeAlerts.h"
#include "core/codes/ExtractionSettings.h"
#include <QTest>

class TestCodeAlerts : public QObject {
    Q_OBJECT
  private slots:
    void switchesShapeTheAlert_data() {
        QTest::addColumn<bool>("notify");
        QTest::addColumn<bool>("sound");
        QTest::addColumn<bool>("copy");
        QTest::addColumn<QString>("body");
        QTest::newRow("defaults") << true << true << false << QStringLiteral("验证码：481503");
        // Copying adds a suffix to the body. The body is filled in even when all switches are off.
        QTest::newRow("all on") << true << true << true << QStringLiteral("验证码：481503（已复制）");
        QTest::newRow("all off") << false << false << false << QStringLiteral("验证码：481503");
        QTest::newRow("copy only") << false << false << true << QStringLiteral("验证码：481503（已复制）");
    }

    void switchesShapeTheAlert() {
        QFETCH(bool, notify);
        QFETCH(bool, sound);
        QFETCH(bool, copy);
        QFETCH(QString, body);
        TSysInfo sys;
        sys.NotifyCode = notify;
        sys.CodeSound = sound;
        sys.AutoCopyCode = copy;
        CodeAlerts alerts;
        const auto a = alerts.take(sys, QStringLiteral("铁路12306"), QStringLiteral("13800001111"),
                                   QStringLiteral("【铁路12306】验证码：481503"), QStringLiteral("481503"));
        QCOMPARE(a.notify, notify);
        QCOMPARE(a.sound, sound);
        QCOMPARE(a.copy, copy);
        // any() has to be true as soon as one of the three switches is on.
        QCOMPARE(a.any(), notify || sound || copy);
        QCOMPARE(a.title, QStringLiteral("铁路12306  13800001111"));
        QCOMPARE(a.body, body);
    }

    void oncePerSms() {
        // Default settings are enough here because notification is on in them.
        const TSysInfo sys;
        CodeAlerts alerts;
        const QString first = QStringLiteral("您的验证码是1234");
        QVERIFY(alerts.take(sys, "p", "1", first, "1234").notify);
        // The same SMS again (a later poll, the records): quiet, whatever the code.
        QVERIFY(!alerts.take(sys, "p", "1", first, "1234").any());
        // A second SMS on the same number alerts again.
        QVERIFY(alerts.take(sys, "p", "1", QStringLiteral("您的验证码是5678"), "5678").notify);
        // Another task has its own memory.
        CodeAlerts other;
        QVERIFY(other.take(sys, "p", "2", first, "1234").notify);
    }

    void noCodeNoAlert() {
        const TSysInfo sys;
        CodeAlerts alerts;
        // Without a code take() returns before remembering the text, so the same SMS can still
        // alert once a code is known.
        QVERIFY(!alerts.take(sys, "p", "1", QStringLiteral("您好"), QString()).any());
        // It did not use up the SMS.
        QVERIFY(alerts.take(sys, "p", "1", QStringLiteral("您好"), "12").notify);
    }

    void titleWithoutProject() {
        // A project of blanks only counts as none, and the two separating blanks go with it.
        QCOMPARE(CodeAlerts::title(QStringLiteral("  "), QStringLiteral("13800001111")),
                 QStringLiteral("13800001111"));
    }
};

QTEST_GUILESS_MAIN(TestCodeAlerts)
#include "tst_CodeAlerts.moc"
