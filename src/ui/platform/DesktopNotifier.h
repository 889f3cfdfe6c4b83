#pragma once
// DesktopNotifier: the client's Notifier, choosing at run time between the desktop's service and the tray.
#include "core/platform/Notifier.h"
#include "ui/platform/DbusNotifier.h"
#include "ui/platform/TrayNotifier.h"
#include <QDBusConnection>
#include <QObject>

class QSystemTrayIcon;

namespace qv {

// Each notification goes to the desktop's notification service when the session bus has one (GNOME, KDE,
// Xfce, most others), else to the tray icon's message (a desktop with an old-style tray only), else nowhere;
// the sound plays in every case. The choice is made for each notification, so a service that starts or
// stops during the run is followed.
class DesktopNotifier : public QObject, public Notifier {
    Q_OBJECT
  public:
    explicit DesktopNotifier(QSystemTrayIcon *icon,
                             const QDBusConnection &bus = QDBusConnection::sessionBus(),
                             QObject *parent = nullptr);

    void notify(const QString &title, const QString &body, std::function<void()> onClick) override;
    void notify(const Notification &n) override;
    void playSound() override { m_tray.playSound(); }

    DbusNotifier &dbus() { return m_dbus; }
    TrayNotifier &tray() { return m_tray; }

  private:
    TrayNotifier m_tray;
    DbusNotifier m_dbus;
};

} // namespace qv
