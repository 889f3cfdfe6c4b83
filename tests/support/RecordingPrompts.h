#pragma once
#include "core/platform/Prompts.h"
#include <QList>
#include <QQueue>
#include <QString>
#include <functional>

// Records every prompt instead of showing it, and answers from a script. Installs itself while alive.
class RecordingPrompts : public qv::Prompts {
  public:
    struct Entry {
        QString kind; // "top1".."top4", "plain", "question", "input", "info"
        QString caption;
        QString text;
        int time = 0;
    };

    RecordingPrompts();
    ~RecordingPrompts() override;

    int topMsgBox(const QString &text, const QString &caption, int kind) override;
    void plainBox(const QString &text) override;
    bool question(const QString &text, const QString &caption) override;
    QString inputBox(const QString &caption, const QString &prompt, const QString &defaultText,
                     bool *accepted = nullptr) override;
    void showInfo(const QString &text, bool centre, int time) override;

    QList<Entry> entries;
    // Scripted answers, taken in order; when empty: OK (1) for kind 4, false for questions, a cancelled
    // input.
    QQueue<int> topAnswers;
    QQueue<bool> questionAnswers;
    QQueue<QString> inputAnswers; // a null QString, or none left, means "cancelled"

    // Runs while a box, question or input box is "open", after it is recorded and before it is answered: a
    // test spins the event loop here (QTRY_…, QTest::qWait) as a real box's own loop would run, so that what
    // the program does meanwhile (replies, timers, other prompts) happens inside it. Not called for the
    // information popup, which does not wait.
    std::function<void(const Entry &)> whileOpen;
    // How many boxes are open at this moment, and the most that were ever open at once.
    int openNow = 0;
    int mostOpen = 0;

    QString lastText() const { return entries.isEmpty() ? QString() : entries.last().text; }
    QStringList texts() const;
    void clear() { entries.clear(); }

  private:
    void open(const Entry &e);
};
