#pragma once
// AppGlobals: the program-wide state (service client, settings, user record, root URL, cookie).
#include <QString>

class TCode;
class TSysInfo;
class TPlugin;
class RentalJournal;
struct tUserInfo;

namespace qv {

// Program-wide state. The main window owns these objects and fills the pointers; everything else reads them.
struct AppGlobals {
    TCode *code = nullptr;            // the one service client
    TSysInfo *sysInfo = nullptr;      // code-extraction settings
    TPlugin *plugin = nullptr;        // the popup plug-in loader
    tUserInfo *user = nullptr;        // the logged-in user
    RentalJournal *journal = nullptr; // the numbers rented and not yet released
    QString rootUrl;                  // "http://" + probed host + "/", empty until the probe ends
    QString sessionCookie;            // copy of the service client's log-in cookie for the background posters
    QString appName;                  // MyExeAppName: title of plain message boxes and windows
};

AppGlobals &app();

} // namespace qv
