#pragma once
// Reading and writing client.cfg: user name, enciphered password, log-in options, extraction settings.
#include <QString>
#include <functional>

class TSysInfo;
struct tUserInfo;

// client.cfg: the last user name, the enciphered password (only when the user asked to remember it), the
// login options and the code-extraction settings, in the section "config" of a GBK INI file beside the
// executable (a file an editor saved with a UTF-8 or UTF-16 mark stays in that encoding; see IniFile). The
// password cipher's key is the program setting AppSettings::cipherKey. The switches of what happens when a
// code arrives ("smartcode", "notifycode", "codesound", "autocopycode", "clearcopy") stand beside the
// extraction settings; a missing one reads its default, and one is written only when it differs from its
// default or is already in the file, so a file whose user never changed them keeps exactly the form earlier
// clients gave it.
namespace qv::config {

QString fileName(); // "client.cfg"
// The directory of the running executable; for an installed program (see Installation) the user's
// ~/.config/quorvane.
QString defaultDir();
// Whether the first run puts a shortcut on the desktop: a portable folder does, an installed program has
// its launcher entry instead.
bool makesDesktopLink();
QString filePath(const QString &dir); // dir + "client.cfg"

struct LoadResult {
    bool firstRun = false;        // "first" was not set: the shortcut step ran
    bool passwordDropped = false; // "pwd" could not be deciphered and was read as empty
    QString error; // "Unable to write to …" when "first" could not be written; start-up goes on
};

// LoadPara: reads client.cfg from dir into the user record and the settings object (defaults for a missing
// file, missing keys and values of the wrong form). On the first run (key "first" not true) it calls
// makeDesktopLink, when given, and then writes "first" = 1. Setting the window's stay-on-top style from
// sys.WinTop is left to the caller.
LoadResult LoadPara(const QString &dir, tUserInfo &user, TSysInfo &sys,
                    const std::function<void()> &makeDesktopLink = {});
inline LoadResult LoadPara(tUserInfo &user, TSysInfo &sys,
                           const std::function<void()> &makeDesktopLink = {}) {
    return LoadPara(defaultDir(), user, sys, makesDesktopLink() ? makeDesktopLink : std::function<void()>());
}

// Reads only the code-extraction settings from client.cfg in dir into sys, defaults for whatever is missing,
// and writes nothing (the command-line program reads the client's settings without touching them). Returns
// whether the file exists.
bool LoadSysInfo(const QString &dir, TSysInfo &sys);

// SavePara: writes the user name, the login options, the password (enciphered, and only when user.rePwd is
// true; else "pwd" is emptied) and the settings. Returns an empty text on success, else the error text
// "Unable to write to <file>" to show; writing stops at the first failure.
QString SavePara(const QString &dir, const tUserInfo &user, const TSysInfo &sys);
inline QString SavePara(const tUserInfo &user, const TSysInfo &sys) {
    return SavePara(defaultDir(), user, sys);
}

// Writes only the settings of the settings object (the parameter page's "保  存"). Same result as SavePara.
QString SaveSysInfo(const QString &dir, const TSysInfo &sys);
inline QString SaveSysInfo(const TSysInfo &sys) {
    return SaveSysInfo(defaultDir(), sys);
}

// The stored form of a password: DES under the cipher key, in hexadecimal. Empty for an empty password, and
// also for one the GBK code page cannot represent or one that ends in a NUL character (such a password would
// not come back unchanged, so it is not remembered).
QString encipherPassword(const QString &password);
// The password from its stored form; ok is false (and the result empty) when the text is not hexadecimal.
QString decipherPassword(const QString &stored, bool *ok = nullptr);

} // namespace qv::config
