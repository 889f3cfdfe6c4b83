#pragma once
// WidgetPrompts: the real Prompts, shown as message boxes, questions and input boxes.
#include "core/platform/Prompts.h"

namespace qv {

// The prompts of the running program, shown with real dialogs.
class WidgetPrompts : public Prompts {
  public:
    int topMsgBox(const QString &text, const QString &caption, int kind) override;
    void plainBox(const QString &text) override;
    bool question(const QString &text, const QString &caption) override;
    QString inputBox(const QString &caption, const QString &prompt, const QString &defaultText,
                     bool *accepted = nullptr) override;
    // Through the plug-in loader, which falls back to a top-most information box without its library.
    void showInfo(const QString &text, bool centre, int time) override;

    // The one instance of the program, installed as qv::prompts() by the entry point.
    static WidgetPrompts &instance();
};

} // namespace qv
