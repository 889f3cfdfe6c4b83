#pragma once
// CodeAlerts: what one number task tells the user when it finds a code (notification, sound, auto-copy).
#include <QSet>
#include <QString>

class TSysInfo;

// What one number task does beyond showing a code it found: a desktop notification, a sound and putting
// the code on the clipboard, each as its switch in the settings says. One task alerts at most once per SMS:
// the same SMS handed out again by a later poll (or found again in the records) stays quiet.
class CodeAlerts {
  public:
    struct Alert {
        bool notify = false;
        bool sound = false;
        bool copy = false;
        QString title; // the project and the number
        QString body;  // the code
        bool any() const { return notify || sound || copy; }
    };

    // The alert for code, found in sms on number (rented for project); an empty one when this SMS has
    // already been alerted.
    Alert take(const TSysInfo &settings, const QString &project, const QString &number, const QString &sms,
               const QString &code);

    static QString title(const QString &project, const QString &number);
    static QString body(const QString &code, bool copied);

  private:
    QSet<QString> m_alerted; // the SMS texts alerted so far
};
