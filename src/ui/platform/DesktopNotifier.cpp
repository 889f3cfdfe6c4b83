#include "ui/platform/DesktopNotifier.h"
#include <QPointer>

namespace qv {

DesktopNotifier::DesktopNotifier(QSystemTrayIcon *icon, const QDBusConnection &bus, QObject *parent)
    : QObject(parent), m_tray(icon), m_dbus(bus) {}

void DesktopNotifier::notify(const QString &title, const QString &body, std::function<void()> onClick) {
    notify(Notification{title, body, QString(), std::move(onClick), {}});
}

void DesktopNotifier::notify(const Notification &n) {
    if (!m_dbus.available()) {
        m_tray.notify(n.title, n.body, n.onClick);
        return;
    }
    QPointer<DesktopNotifier> self(this);
    m_dbus.notify(n, [self, n] {
        if (self) self->m_tray.notify(n.title, n.body, n.onClick);
    });
}

} // namespace qv
