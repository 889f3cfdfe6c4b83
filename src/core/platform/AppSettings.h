#pragma once
// AppSettings: the program settings (service hosts, cipher key) with their overrides.
#include <QString>
#include <QStringList>

namespace qv {

// Settings of the program itself (not of the user): built-in defaults from the build, overridden by an
// optional UTF-8 INI file "quorvane.ini" beside the executable (an installed program reads
// /etc/quorvane/quorvane.ini, then the user's ~/.config/quorvane/quorvane.ini; see Installation), section
// [program]:
//   hosts=127.0.0.1:8080|https://backup.example      cipherKey=...      updateKey=RW...
//   caFile=private-ca.pem      requireTls=1
struct AppSettings {
    QString defaultHosts; // candidate list "a|b" for the start-up probe
    QString cipherKey;    // key of the saved-password cipher
    QString updateKey;    // minisign public key (base64 line) that update packages must be signed with
    // PEM certificates of a private CA trusted beside the system's store for https hosts; relative to the
    // INI file's folder. Empty: the system's store alone.
    QString caFile;
    // Plain-HTTP hosts are refused and update addresses must be https.
    bool requireTls = false;

    static AppSettings builtIn();
    // Built-in values overridden by the file at iniPath when it exists.
    static AppSettings load(const QString &iniPath);
    // The same over several files in turn: a key in a later file overrides the earlier ones.
    static AppSettings load(const QStringList &iniPaths);
    // The program-wide settings, loaded once: from the files of the settled installation (Installation.h),
    // or else from quorvane.ini in the executable's directory.
    static const AppSettings &instance();
    static void setInstance(const AppSettings &s); // for tests
};

} // namespace qv
