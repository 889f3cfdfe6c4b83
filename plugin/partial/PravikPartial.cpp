// A stand-in Pravik for the loader's tests: it has only one of the six exports, so the loader must fall
// back for the other five, and it remembers what it was given.
#include "core/shell/PravikApi.h"

#if defined(_WIN32)
#define PARTIAL_DATA __declspec(dllexport)
#else
#define PARTIAL_DATA __attribute__((visibility("default")))
#endif

extern "C" {
PARTIAL_DATA int pravikPartialHideCalls = 0;
PARTIAL_DATA int pravikPartialLastHide = -1;
}

void PRAVIK_CALL HideWebUrl(bool b) {
    ++pravikPartialHideCalls;
    pravikPartialLastHide = b ? 1 : 0;
}
