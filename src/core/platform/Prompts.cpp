/*
 * Keeps one replaceable prompts pointer and answers through a silent object while it is null, so
 * callers need no null check.
 */
#include "core/platform/Prompts.h"

namespace qv {
namespace {
class SilentPrompts final : public Prompts {
public:
    int topMsgBox(const QString &, const QString &, int) override { return 0; }
    void plainBox(const QString &) override {}
    bool question(const QString &, const QString &) override { return false; }
    // Counts as a cancel: the default comes back and accepted, if given, becomes false.
    QString inputBox(const QString &, const QString &, const QString &d, bool *accepted) override {
        if (accepted) *accepted = false;
        return d;
    }
    void showInfo(const QString &, bool, int) override {}
};
SilentPrompts g_silent;
Prompts *g_prompts = nullptr;
} // namespace

Prompts &prompts() { return g_prompts ? *g_prompts : g_silent; }
void setPrompts(Prompts *p) { g_prompts = p; }

} // namespace qv
