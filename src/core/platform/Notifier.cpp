/*
 * Holds the process-wide notifier pointer and falls back to a do-nothing object, so callers get a
 * usable reference before anything is installed.
 */
#include "core/platform/Notifier.h"

namespace qv {
namespace {
class SilentNotifier final : public Notifier {
  public:
    void notify(const QString &, const QString &, std::function<void()>) override {}
    void playSound() override {}
};
SilentNotifier g_silent;
Notifier *g_notifier = nullptr;
} // namespace

Notifier &notifier() {
    return g_notifier ? *g_notifier : g_silent;
}
void setNotifier(Notifier *n) {
    g_notifier = n;
}

} // namespace qv
