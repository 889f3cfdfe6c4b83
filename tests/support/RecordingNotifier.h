#pragma once
#include "core/platform/Notifier.h"
#include <QList>
#include <QString>
#include <functional>

// Records every notification and sound instead of showing or playing it. Installs itself while alive.
class RecordingNotifier : public qv::Notifier {
  public:
    struct Entry {
        QString title;
        QString body;
        std::function<void()> onClick;
        // What a click on this notification does.
        void click() const {
            if (onClick) onClick();
        }
    };

    RecordingNotifier() { qv::setNotifier(this); }
    ~RecordingNotifier() override { qv::setNotifier(nullptr); }

    void notify(const QString &title, const QString &body, std::function<void()> onClick) override {
        entries << Entry{title, body, std::move(onClick)};
    }
    void playSound() override { ++sounds; }

    QStringList bodies() const {
        QStringList out;
        for (const Entry &e : entries)
            out << e.body;
        return out;
    }

    QList<Entry> entries;
    int sounds = 0;
};
