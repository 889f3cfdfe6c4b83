#pragma once
// ShowWinPop: opens the service's notice page in a web popup, loading the web engine on first use.
#include <QString>

class QWidget;

namespace qv {

// Shows the notice at address in a new popup window without owner, which becomes the popup reference. Every
// call makes its own window; earlier ones stay until they are closed. The page is first fetched with a plain
// request: the web engine library (tens of megabytes) is loaded, once, only when there is a page to show. An
// address that is no web address, a page that cannot be fetched and an engine library that cannot be loaded
// leave the notice out without a word.
void ShowWinPop(const QString &address);

// The popup reference: the popup shown last, cleared when a popup closes (any popup, also an older one).
QWidget *fmwinpop();

// Whether ShowWinPop shows anything; on unless turned off. Window tests that are not about the notice turn
// it off, since the engine starts a browser of its own.
void setNoticePopupsEnabled(bool on);

// Whether the web engine library has been loaded in this process.
bool webPopupLoaded();

} // namespace qv
