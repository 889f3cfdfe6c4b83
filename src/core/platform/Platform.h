#pragma once
// Platform: the seam for opening addresses, starting and ending programs, and the desktop link.
#include <QString>
#include <QStringList>

namespace qv {

// What the program asks of the operating system. Tests install a recording one; nothing in a test may end
// real processes by name.
class Platform {
  public:
    virtual ~Platform() = default;
    // The shell's open action: web addresses in the default browser, files with their program.
    virtual bool openUrl(const QString &url) = 0;
    // Starts a program detached from this one.
    virtual bool startDetached(const QString &program, const QStringList &args,
                               const QString &workDir = {}) = 0;
    // Ends (exit code 0) every process whose executable file name or whole path equals exeName, ignoring
    // case; the caller is not excluded. Returns whether the last termination succeeded.
    virtual bool killExeInstances(const QString &exeName) = 0;
    // The user's folder of the given kind ("Desktop"); empty when unknown.
    virtual QString shellFolder(const QString &name) = 0;
    // Writes a launcher for target (a .desktop file on Linux, a .lnk on Windows); false on failure.
    virtual bool makeLinkFile(const QString &target, const QString &args, const QString &linkFile,
                              const QString &description) = 0;
    // Full path of the running executable.
    virtual QString executablePath() = 0;
    // Whether a process of this user runs the executable at exePath (the whole path, ignoring case).
    virtual bool isExeRunning(const QString &exePath) {
        Q_UNUSED(exePath);
        return false;
    }
};

Platform &platform();
void setPlatform(Platform *p); // not owned; nullptr restores the system one
Platform &systemPlatform();    // the real one

} // namespace qv
