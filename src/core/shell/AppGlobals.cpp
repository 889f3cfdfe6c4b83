/*
 * Holds the one AppGlobals instance, built when app() first runs.
 */
#include "core/shell/AppGlobals.h"

namespace qv {
AppGlobals &app() {
    static AppGlobals g;
    return g;
}
} // namespace qv
