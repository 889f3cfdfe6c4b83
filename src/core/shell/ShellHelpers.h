#pragma once
// The small program-wide helpers of the shell: paths, text cutting, file version and size, ending processes.
#include <QChar>
#include <QString>
#include <QtGlobal>

// Small program-wide helpers of the shell. Everything that touches the system goes through qv::platform(),
// so a test that installs a recording platform sees (and controls) it.
//
// Directory texts end in the system's own separator: "/" on Linux, "\" on Windows.

// Directory of the running executable, ending in the separator.
QString GetAppDir();
// File name of the running executable with its extension ("Quorvane" on Linux, "Quorvane.exe" on Windows).
QString GetAppFileName();

// The text before the last occurrence of ch; the whole text when ch does not occur.
QString CutAtLast(const QString &text, QChar ch);
// The text after the last occurrence of ch; defaultText when ch does not occur.
QString TailAfterLast(const QString &text, QChar ch, const QString &defaultText);
// Appends the separator unless the path is blank after trimming or already ends in one (on Windows "/" counts
// as well, since Qt hands out such paths); otherwise the path comes back unchanged.
QString EnsureDirSlash(const QString &path);

// "major.minor" from the file's version resource (high and low 16 bits of the file version's most
// significant double word); "1.0" when the file is missing, is no Windows program or has no such resource.
QString ReadFileVer(const QString &fileName);
// The file's size in bytes; 0 when it cannot be read or is no file. The whole size, not only its low 32 bits.
qint64 ReadFileSize(const QString &fileName);
// Ends every process whose executable's file name or whole path equals exeName, ignoring case; the caller
// included (last). Returns whether the last ending succeeded.
bool KillExeInstances(const QString &exeName);

// The project type code as text: "0" receive, "1" send, "2" both; anything else gives an empty text.
QString ProTypeText(const QString &code);

// The user's folder of the given kind ("Desktop"); empty when unknown.
QString ReadShellFolder(const QString &name);
// A launcher for target in linkFile. Only a link file name with the extension ".lnk" (any case) is honoured;
// on Linux the launcher is a freedesktop entry written as "<name>.desktop" in its place. Failure is silent
// to the user; the result says whether it was written.
bool MakeLinkFile(const QString &target, const QString &args, const QString &linkFile,
                  const QString &description);

// The short information popup of the whole program: through the plug-in loader (qv::app().plugin) when one
// exists, which itself falls back to a top-most box without its library. The widget Prompts implementation
// routes qv::prompts().showInfo here; windows call qv::prompts().showInfo, not this.
void ShowInfo(const QString &text, bool centre, int time);
