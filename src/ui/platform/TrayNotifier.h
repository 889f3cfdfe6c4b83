#pragma once
// TrayNotifier: the tray icon's message as a notification, and the code sound.
#include "core/platform/Notifier.h"
#include "ui/platform/CodeSoundPlayer.h"
#include <QObject>
#include <QPointer>

class QSystemTrayIcon;

namespace qv {

// Notifications go out as the tray icon's message, which an old-style tray shows; without a tray host (the
// icon cannot show) there is no message, quietly. The sound is CodeSoundPlayer's: the bundled chime where
// there is audio, otherwise the system bell.
class TrayNotifier : public QObject, public Notifier {
    Q_OBJECT
  public:
    explicit TrayNotifier(QSystemTrayIcon *icon, QObject *parent = nullptr);
    ~TrayNotifier() override;

    void notify(const QString &title, const QString &body, std::function<void()> onClick) override;
    void playSound() override;

    // Whether the tray can show a message now.
    bool canShow() const;
    const CodeSoundPlayer &sound() const { return m_sound; }

    static constexpr int MessageMs = 8000;

  signals:
    void messageShown(const QString &title, const QString &body);

  private:
    void messageClicked();

    QPointer<QSystemTrayIcon> m_icon;
    std::function<void()> m_lastClick; // of the newest message: the tray tells of clicks on that one only
    CodeSoundPlayer m_sound;
};

} // namespace qv
