#pragma once
// Prompts: the seam every message box, question, input box and information popup goes through.
#include <QString>

namespace qv {

// Every message box, question, input box and information popup goes through here, so that windows can be
// tested without a real dialog. The widget implementation lives in qv_ui; tests install a recording one.
class Prompts {
public:
    virtual ~Prompts() = default;

    // Top-most box without owner. Kinds 1 information, 2 warning, 3 error (OK; return 0);
    // 4 question with OK and Cancel (returns 1 for OK, 2 for Cancel). Other kinds show nothing and return 0.
    virtual int topMsgBox(const QString &text, const QString &caption, int kind) = 0;
    // The plain box: OK only, no icon, the application title as caption.
    virtual void plainBox(const QString &text) = 0;
    // Top-most Yes/No question; true for Yes.
    virtual bool question(const QString &text, const QString &caption) = 0;
    // Text input box; returns the entered text, or the default text when cancelled. accepted, when given, tells
    // an OK from a cancel (a cancel must not be taken for the default text typed).
    virtual QString inputBox(const QString &caption, const QString &prompt, const QString &defaultText,
                             bool *accepted = nullptr) = 0;
    // Short non-blocking information popup (the plug-in toast), time as the plug-in takes it.
    virtual void showInfo(const QString &text, bool centre, int time) = 0;
};

// The program-wide instance. Until one is installed, a silent one answers (0, false, the default text).
Prompts &prompts();
void setPrompts(Prompts *p); // not owned; nullptr restores the silent one

} // namespace qv
