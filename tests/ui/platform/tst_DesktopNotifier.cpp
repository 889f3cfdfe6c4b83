// Desktop notifications over a private session bus with a fake notification service: the Notify call's
// members, a frame's notification replacing its earlier one, both actions, and the tray when the service is
// absent, gone or refusing.
#include "Fixture.h"
#include "core/platform/Installation.h"
#include "ui/platform/DesktopNotifier.h"
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QPixmap>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <memory>

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
} // namespace

// The desktop's side: records each Notify and answers with an id (the replaced one's when it replaces).
class FakeNotifications : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
  public:
    struct Call {
        QString app;
        uint replaces;
        QString icon, summary, body;
        QStringList actions;
        QVariantMap hints;
        int timeout;
        uint id;
    };
    QList<Call> calls;
    bool refuse = false;

  public slots:
    uint Notify(const QString &app, uint replaces, const QString &icon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int timeout) {
        if (refuse) {
            sendErrorReply(QDBusError::Failed, QStringLiteral("no"));
            return 0;
        }
        const uint id = replaces != 0 ? replaces : m_next++;
        calls << Call{app, replaces, icon, summary, body, actions, hints, timeout, id};
        return id;
    }
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }

  private:
    uint m_next = 1;
};

class TestDesktopNotifier : public QObject {
    Q_OBJECT
  private:
    QProcess m_daemon;
    QTemporaryDir m_dir;
    QString m_address;
    int m_round = 0;
    std::unique_ptr<FakeNotifications> m_fake;
    std::unique_ptr<QSystemTrayIcon> m_tray;
    std::unique_ptr<qv::DesktopNotifier> m_notifier;
    QString m_clientName, m_serviceName;

    QDBusConnection serviceBus() const { return QDBusConnection(m_serviceName); }

    // Registers the fake service (or leaves it out) and makes a notifier that has heard from the bus.
    void start(bool withService) {
        ++m_round;
        m_serviceName = QStringLiteral("fake-%1").arg(m_round);
        m_clientName = QStringLiteral("client-%1").arg(m_round);
        QDBusConnection service = QDBusConnection::connectToBus(m_address, m_serviceName);
        QVERIFY(service.isConnected());
        m_fake = std::make_unique<FakeNotifications>();
        if (withService) {
            QVERIFY(service.registerObject(kPath, m_fake.get(), QDBusConnection::ExportAllSlots));
            QVERIFY(service.registerService(kService));
        }
        QPixmap p(16, 16);
        p.fill(Qt::blue);
        m_tray = std::make_unique<QSystemTrayIcon>(QIcon(p));
        m_tray->setVisible(true);
        QDBusConnection client = QDBusConnection::connectToBus(m_address, m_clientName);
        QVERIFY(client.isConnected());
        m_notifier = std::make_unique<qv::DesktopNotifier>(m_tray.get(), client);
        QTRY_VERIFY(m_notifier->dbus().isReady());
        QCOMPARE(m_notifier->dbus().available(), withService);
    }

    void invoke(uint id, const QString &action) {
        QDBusMessage m = QDBusMessage::createSignal(kPath, kService, QStringLiteral("ActionInvoked"));
        m << id << action;
        QVERIFY(serviceBus().send(m));
    }

  private slots:
    void initTestCase() {
        QCoreApplication::setApplicationName(QStringLiteral("Quorvane"));
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty()) QV_SKIP_MISSING_FIXTURE("dbus-daemon (scripts/install-deps.sh installs dbus)");
        QVERIFY(m_dir.isValid());
        // A bus of the test's own: nothing on it but the fake, and no service the bus could start itself.
        QFile conf(m_dir.filePath(QStringLiteral("bus.conf")));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write(QStringLiteral(
                       "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                       " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                       "<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                       "<auth>EXTERNAL</auth><policy context=\"default\">"
                       "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                       "<allow own=\"*\"/></policy></busconfig>\n")
                       .arg(m_dir.path())
                       .toUtf8());
        conf.close();
        m_daemon.start(daemon, {QStringLiteral("--config-file=") + conf.fileName(),
                                QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        QVERIFY(m_daemon.waitForStarted());
        QVERIFY(m_daemon.waitForReadyRead(10000));
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        QVERIFY2(m_address.startsWith(QLatin1String("unix:")), qPrintable(m_address));
    }
    void cleanup() {
        m_notifier.reset();
        m_tray.reset();
        if (!m_serviceName.isEmpty()) {
            serviceBus().unregisterService(kService);
            QDBusConnection::disconnectFromBus(m_serviceName);
        }
        if (!m_clientName.isEmpty()) QDBusConnection::disconnectFromBus(m_clientName);
        m_fake.reset();
    }
    void cleanupTestCase() {
        if (m_daemon.state() == QProcess::NotRunning) return;
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000)) m_daemon.kill();
    }

    // One code, one Notify: the texts, the application's icon and desktop entry, open and copy.
    void oneNotifyWithItsMembers() {
        start(true);
        QSignalSpy tray(&m_notifier->tray(), &qv::TrayNotifier::messageShown);
        qv::Notification n{QStringLiteral("淘宝  13800000001"), QStringLiteral("验证码：481503"),
                           QStringLiteral("frame:13800000001"), [] {}, [] {}};
        static_cast<qv::Notifier &>(*m_notifier).notify(n);
        QTRY_COMPARE(m_fake->calls.size(), 1);
        const auto &c = m_fake->calls[0];
        QCOMPARE(c.app, QStringLiteral("Quorvane"));
        QCOMPARE(c.replaces, 0u);
        // Not installed here: the program's icon as a file of the user's cache.
        QCOMPARE(c.icon, qv::DbusNotifier::icon());
        QVERIFY2(c.icon == qv::install::applicationId() || QFileInfo(QUrl(c.icon).toLocalFile()).size() > 0,
                 qPrintable(c.icon));
        QCOMPARE(c.summary, QStringLiteral("淘宝  13800000001"));
        QCOMPARE(c.body, QStringLiteral("验证码：481503"));
        QCOMPARE(c.actions, (QStringList{"default", "打开", "copy", "复制"}));
        QCOMPARE(c.hints.value(QStringLiteral("desktop-entry")).toString(), qv::install::applicationId());
        QCOMPARE(c.timeout, qv::DbusNotifier::ExpireMs);
        QCOMPARE(tray.count(), 0);

        // Without a copy on offer there is no copy action.
        m_notifier->notify(QStringLiteral("t"), QStringLiteral("b"), [] {});
        QTRY_COMPARE(m_fake->calls.size(), 2);
        QCOMPARE(m_fake->calls[1].actions, (QStringList{"default", "打开"}));
    }

    // A later code of the same frame replaces the frame's notification; another frame's stands beside it.
    void sameFrameReplaces() {
        start(true);
        auto notify = [&](const QString &tag, const QString &code) {
            m_notifier->notify(qv::Notification{QStringLiteral("淘宝"), code, tag, {}, {}});
        };
        notify(QStringLiteral("frame:1"), QStringLiteral("1111"));
        QTRY_VERIFY(m_notifier->dbus().currentId(QStringLiteral("frame:1")) != 0);
        const uint first = m_notifier->dbus().currentId(QStringLiteral("frame:1"));
        notify(QStringLiteral("frame:2"), QStringLiteral("2222"));
        notify(QStringLiteral("frame:1"), QStringLiteral("3333"));
        QTRY_COMPARE(m_fake->calls.size(), 3);
        QCOMPARE(m_fake->calls[1].replaces, 0u);
        QCOMPARE(m_fake->calls[2].replaces, first);
        QCOMPARE(m_fake->calls[2].body, QStringLiteral("3333"));
    }

    void actions_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("knownId");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<int>("copies");
        QTest::newRow("click") << "default" << true << 1 << 0;
        QTest::newRow("复制") << "copy" << true << 0 << 1;
        QTest::newRow("another program's notification") << "default" << false << 0 << 0;
        QTest::newRow("an action never offered") << "reply" << true << 0 << 0;
    }
    void actions() {
        QFETCH(QString, action);
        QFETCH(bool, knownId);
        QFETCH(int, clicks);
        QFETCH(int, copies);
        start(true);
        int clicked = 0, copied = 0, marker = 0;
        m_notifier->notify(qv::Notification{QStringLiteral("t"), QStringLiteral("b"),
                                            QStringLiteral("frame:1"), [&] { ++clicked; },
                                            [&] { ++copied; }});
        m_notifier->notify(qv::Notification{
            QStringLiteral("t"), QStringLiteral("b"), QStringLiteral("frame:9"), [&] { ++marker; }, {}});
        QTRY_VERIFY(m_notifier->dbus().currentId(QStringLiteral("frame:9")) != 0);
        const uint id = m_notifier->dbus().currentId(QStringLiteral("frame:1"));
        invoke(knownId ? id : id + 100, action);
        // Signals arrive in order: once the marker's click is in, the action above has been handled.
        invoke(m_notifier->dbus().currentId(QStringLiteral("frame:9")), QStringLiteral("default"));
        QTRY_COMPARE(marker, 1);
        QCOMPARE(clicked, clicks);
        QCOMPARE(copied, copies);
    }

    // No service on the bus: the tray's message.
    void trayWithoutService() {
        start(false);
        QSignalSpy tray(&m_notifier->tray(), &qv::TrayNotifier::messageShown);
        int clicks = 0;
        m_notifier->notify(QStringLiteral("淘宝  13800000001"), QStringLiteral("验证码：1111"),
                           [&] { ++clicks; });
        QCOMPARE(tray.count(), 1);
        QCOMPARE(tray[0][1].toString(), QStringLiteral("验证码：1111"));
        emit m_tray->messageClicked();
        QCOMPARE(clicks, 1);
    }

    // The service leaves during the run, or refuses a call: the tray takes over.
    void trayWhenServiceGoesOrRefuses_data() {
        QTest::addColumn<bool>("leaves");
        QTest::newRow("service gone") << true;
        QTest::newRow("call refused") << false;
    }
    void trayWhenServiceGoesOrRefuses() {
        QFETCH(bool, leaves);
        start(true);
        QSignalSpy tray(&m_notifier->tray(), &qv::TrayNotifier::messageShown);
        if (leaves) {
            QVERIFY(serviceBus().unregisterService(kService));
            QTRY_VERIFY(!m_notifier->dbus().available());
        } else {
            m_fake->refuse = true;
        }
        m_notifier->notify(QStringLiteral("t"), QStringLiteral("验证码：2222"), {});
        QTRY_COMPARE(tray.count(), 1);
        QCOMPARE(m_fake->calls.size(), 0);
    }
};

QTEST_MAIN(TestDesktopNotifier)
#include "tst_DesktopNotifier.moc"
