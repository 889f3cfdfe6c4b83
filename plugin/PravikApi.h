#pragma once
// The six C exports of the Pravik popup library. Texts are NUL-terminated GBK; a window handle is the
// window's WId (QWidget::winId), or the QWidget pointer value itself.
#include <cstdint>

#if defined(_WIN32)
#define PRAVIK_EXPORT extern "C" __declspec(dllexport)
#else
#define PRAVIK_EXPORT extern "C" __attribute__((visibility("default")))
#endif

#if defined(_WIN32) && !defined(_WIN64)
#define PRAVIK_CALL __stdcall
#else
#define PRAVIK_CALL
#endif

// A short toast with the text for about itime milliseconds (kept between 1.2 s and 3 s), centred on the
// owner window when Center is true, else at the lower right of its screen. Returns at once.
PRAVIK_EXPORT void PRAVIK_CALL showdlgInfo(const char *sinfo, bool Center, std::uintptr_t Owner, int itime);
// A guide balloon with the text, pointing at the control OWner, until CloseGuide or the next balloon.
PRAVIK_EXPORT void PRAVIK_CALL GuideInfo(std::uintptr_t OWner, const char *sinfo);
PRAVIK_EXPORT void PRAVIK_CALL CloseGuide();
// A panel embedded in the control OWner that offers the web address surl (opened in the browser).
PRAVIK_EXPORT void PRAVIK_CALL ShowWebUrl(std::uintptr_t OWner, const char *surl);
// b true hides the panel, false shows it again.
PRAVIK_EXPORT void PRAVIK_CALL HideWebUrl(bool b);
PRAVIK_EXPORT void PRAVIK_CALL DelWebUrl();
