#pragma once
// Installation: where the user's files live (portable folder or installed program) and what the build allows.
#include <QString>
#include <QStringList>

namespace qv::install {

// The reverse-DNS name of the application: its desktop file, icons and metainfo are named by it.
QString applicationId();
// Whether this build replaces itself with downloaded packages (off where a package manager owns the files).
bool selfUpdate();
// The version of this build ("1.0").
QString version();

enum class Mode { Portable, Installed };

// Where client.cfg and the program settings file are.
struct Locations {
    Mode mode = Mode::Portable;
    QString configDir;           // holds client.cfg
    QStringList programSettings; // quorvane.ini files, read in this order: a later one overrides an earlier
};

// The name of the empty file that makes a folder portable before it holds a client.cfg.
QString portableMarkerName(); // "quorvane.portable"

// Portable (everything beside the executable, as always) when exeDir is writable by the user and holds
// client.cfg, quorvane.ini or the marker; installed otherwise: client.cfg in userConfigHome/quorvane, program
// settings from systemDir/quorvane.ini, then userConfigHome/quorvane/quorvane.ini.
Locations detect(const QString &exeDir, const QString &userConfigHome,
                 const QString &systemDir = QStringLiteral("/etc/quorvane"));
// The same with the folder's writability given (a test running as root finds every folder writable).
Locations detect(const QString &exeDir, bool exeDirWritable, const QString &userConfigHome,
                 const QString &systemDir);

// Decides once for the running program (its executable's folder, $XDG_CONFIG_HOME or ~/.config), makes the
// user's folder of an installed program, and is what config::defaultDir() and AppSettings::instance() use
// from then on. Until then (tests, tools) both keep to the executable's folder.
const Locations &settle();
const Locations *settled();
void setSettled(const Locations *l); // for tests; nullptr forgets

} // namespace qv::install
