/*
 * Returns the installed platform, or the system one while none is set.
 */
#include "core/platform/Platform.h"

namespace qv {
namespace {
Platform *g_platform = nullptr;
}
Platform &platform() { return g_platform ? *g_platform : systemPlatform(); }
void setPlatform(Platform *p) { g_platform = p; }
} // namespace qv
