#pragma once
#include <QString>
#include <cstdint>
#include <functional>

class QWidget;

namespace pravik {

// Object names the windows carry, for tests and style sheets.
inline constexpr const char *kToastName = "pravikToast";
inline constexpr const char *kToastTextName = "pravikToastText";
inline constexpr const char *kGuideName = "pravikGuide";
inline constexpr const char *kWebPanelName = "pravikWebPanel";
inline constexpr const char *kWebLinkName = "pravikWebLink";

QString fromGbk(const char *text);
// The widget behind a handle: a native window id first, then a live QWidget pointer value.
QWidget *findWidget(std::uintptr_t handle);
// Runs fn on the GUI thread (queued when called from another thread); nothing without a QApplication.
void onGuiThread(std::function<void()> fn);

// How long a toast stays, in milliseconds, for the caller's itime.
int toastDuration(int itime);
void showToast(const QString &text, bool center, QWidget *owner, int itime);

void showGuide(QWidget *control, const QString &text);
void closeGuide();

void showWebPanel(QWidget *owner, const QString &url);
void hideWebPanel(bool hide);
void deleteWebPanel();

} // namespace pravik
