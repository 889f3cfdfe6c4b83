#include "RecordingPrompts.h"

RecordingPrompts::RecordingPrompts() {
    qv::setPrompts(this);
}
RecordingPrompts::~RecordingPrompts() {
    qv::setPrompts(nullptr);
}

void RecordingPrompts::open(const Entry &e) {
    entries.append(e);
    if (!whileOpen) return;
    ++openNow;
    mostOpen = qMax(mostOpen, openNow);
    // A copy: the hook may replace itself.
    const auto hook = whileOpen;
    hook(e);
    --openNow;
}

int RecordingPrompts::topMsgBox(const QString &text, const QString &caption, int kind) {
    if (kind < 1 || kind > 4) return 0;
    open({QStringLiteral("top%1").arg(kind), caption, text, 0});
    if (kind != 4) return 0;
    return topAnswers.isEmpty() ? 1 : topAnswers.dequeue();
}

void RecordingPrompts::plainBox(const QString &text) {
    open({QStringLiteral("plain"), {}, text, 0});
}

bool RecordingPrompts::question(const QString &text, const QString &caption) {
    open({QStringLiteral("question"), caption, text, 0});
    return questionAnswers.isEmpty() ? false : questionAnswers.dequeue();
}

QString RecordingPrompts::inputBox(const QString &caption, const QString &prompt, const QString &defaultText,
                                   bool *accepted) {
    open({QStringLiteral("input"), caption, prompt, 0});
    const QString a = inputAnswers.isEmpty() ? QString() : inputAnswers.dequeue();
    if (accepted) *accepted = !a.isNull();
    return a.isNull() ? defaultText : a;
}

void RecordingPrompts::showInfo(const QString &text, bool, int time) {
    entries.append({QStringLiteral("info"), {}, text, time});
}

QStringList RecordingPrompts::texts() const {
    QStringList l;
    for (const auto &e : entries)
        l << e.text;
    return l;
}
