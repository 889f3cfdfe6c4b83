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
        QString tag;
        std::function<void()> onCopy;
        // What a click on this notification does.
        void click() const {
            if (onClick) onClick();
        }
        // What its "复制" action does.
        void copy() const {
            if (onCopy) onCopy();
        }
    };

    RecordingNotifier() { qv::setNotifier(this); }
    ~RecordingNotifier() override { qv::setNotifier(nullptr); }

    void notify(const QString &title, const QString &body, std::function<void()> onClick) override {
        entries << Entry{title, body, std::move(onClick), QString(), {}};
    }
    void notify(const qv::Notification &n) override {
        entries << Entry{n.title, n.body, n.onClick, n.tag, n.onCopy};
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
