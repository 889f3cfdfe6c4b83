#pragma once
// Notifier: the seam for desktop notifications and the code-arrival sound.
#include <QString>
#include <functional>

namespace qv {

// One desktop notification. Those of one tag (a number task's, say) replace each other where the desktop
// can, rather than piling up.
struct Notification {
    QString title;
    QString body;
    QString tag;                   // empty: stands alone
    std::function<void()> onClick; // the notification itself was clicked
    std::function<void()> onCopy;  // its "复制" action; none offered without it
};

// Tells the user that something arrived while the window may be out of sight: a desktop notification and a
// short sound. The real one (qv_ui) sends the notification to the desktop's notification service, or shows
// the tray icon's message where there is none, and plays the bundled sound; tests install a recording one.
// Until one is installed a silent one answers.
class Notifier {
  public:
    virtual ~Notifier() = default;
    // A desktop notification. onClick, when given, runs on the UI thread if the user clicks it; where the
    // desktop only tells about a click on the newest message, only the newest one's runs.
    virtual void notify(const QString &title, const QString &body, std::function<void()> onClick) = 0;
    // The same with a tag and a copy action; where the notifier has neither, the plain notification.
    virtual void notify(const Notification &n) { notify(n.title, n.body, n.onClick); }
    // The short sound that says a code has arrived.
    virtual void playSound() = 0;
};

Notifier &notifier();
void setNotifier(Notifier *n); // not owned; nullptr restores the silent one

} // namespace qv
