#pragma once
// DbusNotifier: desktop notifications through the session bus's org.freedesktop.Notifications service.
#include "core/platform/Notifier.h"
#include <QDBusConnection>
#include <QHash>
#include <QObject>

class QDBusServiceWatcher;

namespace qv {

// Sends notifications to the desktop's notification service, with the application's icon and desktop
// entry, a default action (the click) and a "复制" action where a copy is offered. A notification of a tag
// replaces the one of that tag still shown. Whether the service is there is followed on the bus without
// blocking: available() is false until the bus has said so, and turns false when the service goes away.
class DbusNotifier : public QObject {
    Q_OBJECT
  public:
    static constexpr const char *Service = "org.freedesktop.Notifications";
    static constexpr const char *Path = "/org/freedesktop/Notifications";
    static constexpr int ExpireMs = 8000;
    // A service that takes longer than this to take a notification is given up: the tray shows it.
    static constexpr int NotifyTimeoutMs = 3000;

    explicit DbusNotifier(const QDBusConnection &bus, QObject *parent = nullptr);

    bool available() const { return m_available; }
    // Whether the bus has answered the first question about the service (available() means something).
    bool isReady() const { return m_pending == 0; }
    // The service's id of the notification of tag still shown; 0 when there is none.
    uint currentId(const QString &tag) const { return m_byTag.value(tag, 0); }

    // The notification's icon: the application id where the icon theme has it (an installed program), else
    // a file URI of the program's icon drawn into the user's cache folder (a portable folder).
    static QString icon();

    // Sends n; fallback runs instead when the service refuses the call or does not answer.
    void notify(const Notification &n, std::function<void()> fallback);

  signals:
    void availableChanged(bool available);
    void ready();

  private slots:
    void actionInvoked(uint id, const QString &action);
    void notificationClosed(uint id, uint reason);

  private:
    struct Shown {
        QString tag;
        std::function<void()> onClick;
        std::function<void()> onCopy;
    };
    void setAvailable(bool on);
    void answered();

    QDBusConnection m_bus;
    QDBusServiceWatcher *m_watcher = nullptr;
    bool m_available = false;
    int m_pending = 0;            // first questions to the bus not yet answered
    QHash<uint, Shown> m_shown;   // by the service's notification id
    QHash<QString, uint> m_byTag; // the id of each tag's newest notification
};

} // namespace qv
