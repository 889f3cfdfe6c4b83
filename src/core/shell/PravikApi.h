#pragma once
// The six C exports of the Pravik popup library (plugin/), declared once for the library and its loader.
// Texts are NUL-terminated GBK; a window handle is the window's WId (QWidget::winId), or the QWidget pointer
// value itself.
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

// The exports' function types: the library declares its exports with them and the loader calls through pointers
// to them, so both sides agree on every parameter type.
typedef void PRAVIK_CALL PravikShowdlgInfo(const char *sinfo, bool Center, std::uintptr_t Owner, int itime);
typedef void PRAVIK_CALL PravikGuideInfo(std::uintptr_t OWner, const char *sinfo);
typedef void PRAVIK_CALL PravikCloseGuide();
typedef void PRAVIK_CALL PravikShowWebUrl(std::uintptr_t OWner, const char *surl);
typedef void PRAVIK_CALL PravikHideWebUrl(bool b);
typedef void PRAVIK_CALL PravikDelWebUrl();

// A short toast with the text for about itime milliseconds (kept between 1.2 s and 3 s), centred on the
// owner window when Center is true, else at the lower right of its screen. Returns at once.
PRAVIK_EXPORT PravikShowdlgInfo showdlgInfo;
// A guide balloon with the text, pointing at the control OWner, until CloseGuide or the next balloon.
PRAVIK_EXPORT PravikGuideInfo GuideInfo;
PRAVIK_EXPORT PravikCloseGuide CloseGuide;
// A panel embedded in the control OWner that offers the web address surl (opened in the browser).
PRAVIK_EXPORT PravikShowWebUrl ShowWebUrl;
// b true hides the panel, false shows it again.
PRAVIK_EXPORT PravikHideWebUrl HideWebUrl;
PRAVIK_EXPORT PravikDelWebUrl DelWebUrl;
