#include "ui/platform/DbusNotifier.h"
#include "core/platform/Installation.h"
#include "core/shell/ServiceText.h"
#include "ui/widgets/AppIcon.h"
#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QPointer>
#include <QStandardPaths>
#include <QUrl>

namespace qv {

namespace {
const QString kInterface = QString::fromLatin1(DbusNotifier::Service);
const QString kDefault = QStringLiteral("default");
const QString kCopy = QStringLiteral("copy");
} // namespace

DbusNotifier::DbusNotifier(const QDBusConnection &bus, QObject *parent) : QObject(parent), m_bus(bus) {
    if (!m_bus.isConnected()) return;
    const QString service = kInterface;
    m_watcher = new QDBusServiceWatcher(service, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(
        m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
        [this](const QString &, const QString &, const QString &owner) { setAvailable(!owner.isEmpty()); });
    m_bus.connect(service, QString::fromLatin1(Path), kInterface, QStringLiteral("ActionInvoked"), this,
                  SLOT(actionInvoked(uint, QString)));
    m_bus.connect(service, QString::fromLatin1(Path), kInterface, QStringLiteral("NotificationClosed"), this,
                  SLOT(notificationClosed(uint, uint)));
    // Asked without waiting: the first notifications of a run go to the tray until the bus has answered.
    // A service the bus would start on demand counts as there.
    const QDBusMessage owner = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    m_pending = 2;
    auto *w = new QDBusPendingCallWatcher(m_bus.asyncCall(QDBusMessage(owner) << service), this);
    connect(w, &QDBusPendingCallWatcher::finished, this, [this, w] {
        w->deleteLater();
        const QDBusPendingReply<bool> r = *w;
        if (!r.isError() && r.value()) setAvailable(true);
        answered();
    });
    const QDBusMessage activatable = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListActivatableNames"));
    auto *a = new QDBusPendingCallWatcher(m_bus.asyncCall(activatable), this);
    connect(a, &QDBusPendingCallWatcher::finished, this, [this, a] {
        a->deleteLater();
        const QDBusPendingReply<QStringList> r = *a;
        if (!r.isError() && r.value().contains(kInterface)) setAvailable(true);
        answered();
    });
}

void DbusNotifier::answered() {
    if (--m_pending == 0) emit ready();
}

QString DbusNotifier::icon() {
    static const QString icon = [] {
        const QString id = install::applicationId();
        const QString themed = QStringLiteral("icons/hicolor/48x48/apps/") + id + QStringLiteral(".png");
        if (!QStandardPaths::locate(QStandardPaths::GenericDataLocation, themed).isEmpty()) return id;
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        const QString file = QDir(dir).filePath(id + QStringLiteral(".png"));
        if (QDir().mkpath(dir) && appIconImage(64).save(file)) return QUrl::fromLocalFile(file).toString();
        return id;
    }();
    return icon;
}

void DbusNotifier::setAvailable(bool on) {
    if (on == m_available) return;
    m_available = on;
    if (!on) {
        // A new service knows nothing of the old one's notifications.
        m_shown.clear();
        m_byTag.clear();
    }
    emit availableChanged(on);
}

void DbusNotifier::notify(const Notification &n, std::function<void()> fallback) {
    QStringList actions{kDefault, QStringLiteral("打开")};
    if (n.onCopy) actions << kCopy << QStringLiteral("复制");
    const QString id = install::applicationId();
    const QVariantMap hints{{QStringLiteral("desktop-entry"), id},
                            {QStringLiteral("category"), QStringLiteral("im.received")}};
    const uint replaces = n.tag.isEmpty() ? 0 : m_byTag.value(n.tag, 0);
    QDBusMessage call = QDBusMessage::createMethodCall(kInterface, QString::fromLatin1(Path), kInterface,
                                                       QStringLiteral("Notify"));
    const QString appName = QCoreApplication::applicationName().isEmpty()
                                ? QStringLiteral("Quorvane")
                                : QCoreApplication::applicationName();
    // The summary is plain text by the protocol; the body may be read as markup, so it goes escaped.
    call << appName << replaces << icon() << qv::boundedText(n.title)
         << qv::boundedText(n.body).toHtmlEscaped() << actions << hints << qint32(ExpireMs);
    auto *w = new QDBusPendingCallWatcher(m_bus.asyncCall(call, NotifyTimeoutMs), this);
    Shown shown{n.tag, n.onClick, n.onCopy};
    connect(w, &QDBusPendingCallWatcher::finished, this,
            [this, w, shown = std::move(shown), fallback = std::move(fallback)] {
                w->deleteLater();
                const QDBusPendingReply<uint> r = *w;
                if (r.isError()) {
                    if (fallback) fallback();
                    return;
                }
                const uint nid = r.value();
                if (!shown.tag.isEmpty()) {
                    const uint before = m_byTag.value(shown.tag, 0);
                    if (before != 0 && before != nid) m_shown.remove(before);
                    m_byTag.insert(shown.tag, nid);
                }
                m_shown.insert(nid, shown);
            });
}

void DbusNotifier::actionInvoked(uint id, const QString &action) {
    const auto it = m_shown.constFind(id);
    if (it == m_shown.constEnd()) return;
    // Copies: the action may lead to another notification replacing this one.
    const auto click = it->onClick;
    const auto copy = it->onCopy;
    if (action == kDefault && click)
        click();
    else if (action == kCopy && copy)
        copy();
}

void DbusNotifier::notificationClosed(uint id, uint) {
    const auto it = m_shown.find(id);
    if (it == m_shown.end()) return;
    if (!it->tag.isEmpty() && m_byTag.value(it->tag) == id) m_byTag.remove(it->tag);
    m_shown.erase(it);
}

} // namespace qv
