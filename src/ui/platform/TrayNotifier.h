#pragma once
// TrayNotifier: the real Notifier, through the tray icon's message and the bundled code sound.
#include "core/platform/Notifier.h"
#include <QObject>
#include <QPointer>
#include <memory>

class QSystemTrayIcon;
class QSoundEffect;
class QTemporaryFile;

namespace qv {

// Notifications go out as the tray icon's message, which the desktop's notification service shows where
// there is one; without a tray host (the icon cannot show) there is no message, quietly. The sound is the
// bundled chime through Qt Multimedia where the program was built with it and an audio output exists,
// otherwise the system bell.
class TrayNotifier : public QObject, public Notifier {
    Q_OBJECT
  public:
    explicit TrayNotifier(QSystemTrayIcon *icon, QObject *parent = nullptr);
    ~TrayNotifier() override;

    void notify(const QString &title, const QString &body, std::function<void()> onClick) override;
    void playSound() override;

    // Whether the chime (rather than the bell) is what playSound() gives.
    bool playsChime() const;

    static constexpr int MessageMs = 8000;

  private:
    void messageClicked();

    QPointer<QSystemTrayIcon> m_icon;
    std::function<void()> m_lastClick; // of the newest message: the tray tells of clicks on that one only
    // Used only where the program is built with Qt Multimedia.
    std::unique_ptr<QTemporaryFile> m_wav;
    QSoundEffect *m_effect = nullptr;
};

} // namespace qv
