/*
 * Carries out the program's requests to the operating system: opening addresses, starting
 * programs, finding and ending processes by their executable, and writing desktop launchers.
 * SystemPlatform checks the arguments and passes them to helpers chosen at build time. Processes
 * are found through /proc on Linux and a process snapshot on Windows, while other systems get
 * stubs that answer false. Launchers are shell links on Windows and desktop entries elsewhere.
 * systemPlatform() hands out one shared object.
 */
#include "core/platform/Platform.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>
#include <QVector>

#if defined(Q_OS_WIN)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// windows.h first: the shell and snapshot headers rely on it
#include <objbase.h>
#include <shlobj.h>
#include <tlhelp32.h>
#if defined(_MSC_VER)
#pragma comment(lib, "ole32.lib")
#pragma comment(lib, "uuid.lib")
#endif
#elif defined(Q_OS_LINUX)
#include <QDirIterator>
#include <climits>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace qv {
namespace {

// Paths compare as the file system does: another case is another file on Linux, the same one on Windows.
#if defined(Q_OS_WIN)
constexpr Qt::CaseSensitivity FsCase = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity FsCase = Qt::CaseSensitive;
#endif

// Matches on the file name or on the whole path: /opt/app/tool is found by "tool" and by
// "/opt/app/tool", but not by "app/tool". An empty path, from a process that could not be looked
// into, matches nothing.
[[maybe_unused]] bool sameExe(const QString &path, const QString &exeName) {
    if (path.isEmpty()) return false;
    return QFileInfo(path).fileName().compare(exeName, FsCase) == 0 ||
           QDir::toNativeSeparators(path).compare(QDir::toNativeSeparators(exeName), FsCase) == 0;
}

#if defined(Q_OS_LINUX)
// The executable behind a process, or empty when it is not ours to see (kernel threads, other users).
QString procExe(const QString &pid) {
    const QByteArray link = QFile::encodeName(QStringLiteral("/proc/%1/exe").arg(pid));
    char buf[PATH_MAX];
    // readlink() adds no terminating zero, so the name is built from the returned length.
    const ssize_t n = ::readlink(link.constData(), buf, sizeof(buf) - 1);
    if (n <= 0) return {};
    QString path = QFile::decodeName(QByteArray(buf, int(n)));
    // A program replaced on disk while running still counts as an instance of it.
    static const QString deleted = QStringLiteral(" (deleted)");
    if (path.endsWith(deleted)) path.chop(deleted.size());
    return path;
}

// The owner of the /proc folder stands for the user of the process. One that has ended meanwhile
// makes stat() fail and counts as not ours.
bool ownedByUs(const QString &pid) {
    struct stat st;
    const QByteArray dir = QFile::encodeName(QStringLiteral("/proc/") + pid);
    return ::stat(dir.constData(), &st) == 0 && st.st_uid == ::geteuid();
}

// SIGKILL, because a process cannot be made to end with a chosen exit code from outside on Linux. Only
// processes of our own user are touched, even when running with more rights.
bool runningInstance(const QString &exePath) {
    const pid_t self = ::getpid();
    QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        bool isPid = false;
        const pid_t pid = pid_t(it.fileName().toLongLong(&isPid));
        // /proc also holds folders that are not processes, such as "sys"; their names fail the
        // number conversion. Our own process is skipped, so a program asking about its own path
        // hears only of another instance.
        if (!isPid || pid <= 0 || pid == self) continue;
        const QString exe = procExe(it.fileName());
        // The link gives an absolute path, so a bare file name finds nothing here, unlike in
        // killInstances(). The owner is looked up only for a path that matches.
        if (!exe.isEmpty() && exe.compare(exePath, FsCase) == 0 && ownedByUs(it.fileName())) return true;
    }
    return false;
}

// The result is that of the last signal sent: false when nothing matched, and an earlier failure
// is hidden by a later success.
bool killInstances(const QString &exeName) {
    const pid_t self = ::getpid();
    bool last = false;
    bool killSelf = false;
    QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QString name = it.fileName();
        bool isPid = false;
        const pid_t pid = pid_t(name.toLongLong(&isPid));
        if (!isPid || pid <= 0 || !sameExe(procExe(name), exeName) || !ownedByUs(name)) continue;
        if (pid == self) {
            killSelf = true; // last, or the walk would stop half way
            continue;
        }
        // True means the signal was accepted. SIGKILL cannot be caught, so the program ended gets
        // no chance to save anything.
        last = ::kill(pid, SIGKILL) == 0;
    }
    if (killSelf) last = ::kill(self, SIGKILL) == 0;
    return last;
}
#elif defined(Q_OS_WIN)
// The limited query right is enough to read the path. A process that cannot be opened gives an
// empty string, which matches no executable.
QString imagePath(DWORD pid) {
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!h) return {};
    wchar_t buf[32768];
    // Goes in as the room in the buffer, in characters, and comes back as the length of the path.
    DWORD n = DWORD(sizeof(buf) / sizeof(buf[0]));
    QString path;
    if (QueryFullProcessImageNameW(h, 0, buf, &n)) path = QString::fromWCharArray(buf, int(n));
    CloseHandle(h);
    return path;
}

// The 0 is the exit code the ended process reports. TerminateProcess() only starts the ending, so
// the process may still exist for a moment after true is returned.
bool terminatePid(DWORD pid) {
    HANDLE h = OpenProcess(PROCESS_TERMINATE, FALSE, pid);
    if (!h) return false;
    const bool ok = TerminateProcess(h, 0) != 0;
    CloseHandle(h);
    return ok;
}

bool runningInstance(const QString &exePath) {
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snap == INVALID_HANDLE_VALUE) return false;
    const DWORD self = GetCurrentProcessId();
    // imagePath() gives backslashes while Qt paths use forward slashes; without the conversion the
    // comparison would not match.
    const QString wanted = QDir::toNativeSeparators(exePath);
    bool found = false;
    PROCESSENTRY32W pe;
    // Process32FirstW() fails unless the size is set beforehand.
    pe.dwSize = sizeof(pe);
    for (BOOL more = Process32FirstW(snap, &pe); more && !found; more = Process32NextW(snap, &pe))
        found = pe.th32ProcessID != self && imagePath(pe.th32ProcessID).compare(wanted, FsCase) == 0;
    CloseHandle(snap);
    return found;
}

bool killInstances(const QString &exeName) {
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snap == INVALID_HANDLE_VALUE) return false;
    const DWORD self = GetCurrentProcessId();
    bool last = false;
    bool killSelf = false;
    PROCESSENTRY32W pe;
    pe.dwSize = sizeof(pe);
    for (BOOL more = Process32FirstW(snap, &pe); more; more = Process32NextW(snap, &pe)) {
        const QString file = QString::fromWCharArray(pe.szExeFile);
        // The name in the snapshot is tried first, as it needs no access to the process. Only when
        // it differs is the process opened, to compare the whole path.
        if (file.compare(exeName, FsCase) != 0 && !sameExe(imagePath(pe.th32ProcessID), exeName)) continue;
        if (pe.th32ProcessID == self) {
            // Ending ourselves inside the loop would leave the remaining instances running, so it
            // waits until the walk is over.
            killSelf = true;
            continue;
        }
        last = terminatePid(pe.th32ProcessID);
    }
    CloseHandle(snap);
    if (killSelf) last = TerminateProcess(GetCurrentProcess(), 0) != 0;
    return last;
}
#else
// No process list we know how to walk here: nothing is ended and the caller hears so.
bool killInstances(const QString &) {
    return false;
}
// False says only that no process was looked for.
bool runningInstance(const QString &) {
    return false;
}
#endif

#if !defined(Q_OS_WIN)
// Desktop entry values: backslash escapes of the string type.
QString entryValue(const QString &s) {
    QString out;
    // Only a leading space needs its escape, because readers drop blanks after the equals sign;
    // later spaces stay as they are. A line feed left raw would end the entry and start a new key.
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else if (c == QLatin1Char('\t'))
            out += QLatin1String("\\t");
        else if (c == QLatin1Char(' ') && i == 0)
            out += QLatin1String("\\s");
        else
            out += c;
    }
    return out;
}

// One argument of the Exec key, always quoted; the quoting rule comes before the string escapes.
QString execArg(const QString &a) {
    // Inside the quotes, the double quote, backtick, dollar sign and backslash each get a
    // backslash in front. The caller still has to pass the finished line through entryValue().
    QString q = QStringLiteral("\"");
    for (const QChar c : a) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            q += QLatin1Char('\\');
        q += c;
    }
    q += QLatin1Char('"');
    return q;
}

bool writeDesktopEntry(const QString &target, const QString &args, const QString &file,
                       const QString &description) {
    const QFileInfo t(target);
    // The absolute path keeps the launcher working whatever folder it is started from.
    QStringList exec{execArg(t.absoluteFilePath())};
    // args is one command line: -a "b c" splits into -a and b c, and each part is quoted again on
    // its own, so the space stays inside its argument.
    for (const QString &a : QProcess::splitCommand(args))
        exec << execArg(a);
    QString execLine = exec.join(QLatin1Char(' '));
    execLine.replace(QLatin1Char('%'), QLatin1String("%%")); // no field codes: a literal percent
    QString name = description;
    name.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    if (name.trimmed().isEmpty()) name = t.completeBaseName();

    QString text = QStringLiteral("[Desktop Entry]\n"
                                  "Type=Application\n"
                                  "Version=1.0\n");
    text += QStringLiteral("Name=") + entryValue(name) + QLatin1Char('\n');
    text += QStringLiteral("Comment=") + entryValue(name) + QLatin1Char('\n');
    // The string escapes go over the quoted line, so a backslash added by execArg() is doubled:
    // the argument a$b becomes "a\$b" there and "a\\$b" in the file.
    text += QStringLiteral("Exec=") + entryValue(execLine) + QLatin1Char('\n');
    // The program starts in its own folder, as with the working directory of the Windows link.
    text += QStringLiteral("Path=") + entryValue(t.absolutePath()) + QLatin1Char('\n');
    text += QStringLiteral("Terminal=false\n");

    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed write
    // leaves an existing launcher as it was.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0 || !out.commit()) return false;
    // Desktops start only launchers that are marked executable.
    return QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                           QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                           QFile::ExeOther);
}
#else
bool writeShellLink(const QString &target, const QString &args, const QString &file,
                    const QString &description) {
    // Fails when this thread already runs COM in another mode. COM can be used all the same, so
    // the work goes on and only the closing call depends on this result.
    const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    bool ok = false;
    IShellLinkW *link = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void **>(&link)))) {
        const QString nativeTarget = QDir::toNativeSeparators(QFileInfo(target).absoluteFilePath());
        const QString dir = QDir::toNativeSeparators(QFileInfo(target).absolutePath());
        link->SetPath(reinterpret_cast<LPCWSTR>(nativeTarget.utf16()));
        link->SetArguments(reinterpret_cast<LPCWSTR>(args.utf16()));
        link->SetWorkingDirectory(reinterpret_cast<LPCWSTR>(dir.utf16()));
        link->SetDescription(reinterpret_cast<LPCWSTR>(description.utf16()));
        IPersistFile *persist = nullptr;
        // The link is saved through a second interface of the same object. Both interfaces are
        // counted references, and each one obtained is released once.
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void **>(&persist)))) {
            const QString nativeFile = QDir::toNativeSeparators(file);
            ok = SUCCEEDED(persist->Save(reinterpret_cast<LPCWSTR>(nativeFile.utf16()), TRUE));
            persist->Release();
        }
        link->Release();
    }
    // Each successful initialisation needs one matching call, including one that found COM already
    // set up. After a failed one, the call would take away a set-up that belongs to someone else.
    if (SUCCEEDED(init)) CoUninitialize();
    return ok;
}
#endif

class SystemPlatform final : public Platform {
  public:
    // Qt's desktop services live in the GUI module; the system opener serves the same purpose here.
    bool openUrl(const QString &url) override {
#ifdef Q_OS_WIN
        // True means that the opener was started, not that the address could be opened.
        return QProcess::startDetached(QStringLiteral("rundll32"),
                                       {QStringLiteral("url.dll,FileProtocolHandler"), url});
#else
        return QProcess::startDetached(QStringLiteral("xdg-open"), {QUrl::fromUserInput(url).toString()});
#endif
    }
    bool startDetached(const QString &program, const QStringList &args, const QString &workDir) override {
        return QProcess::startDetached(program, args, workDir);
    }
    bool killExeInstances(const QString &exeName) override {
        // A blank name is refused before any process is looked at.
        if (exeName.trimmed().isEmpty()) return false;
        return killInstances(exeName);
    }
    QString shellFolder(const QString &name) override {
        // "Desktop" is the one kind known here, in any case; other names give an empty string.
        if (name.compare(QLatin1String("Desktop"), Qt::CaseInsensitive) == 0)
            return QDir::toNativeSeparators(
                QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
        return {};
    }
    // The link name carries the Windows ".lnk" extension; on other systems the launcher takes the
    // freedesktop form and the extension becomes ".desktop". A relative name is refused: it would land
    // in whatever the current directory happens to be.
    bool makeLinkFile(const QString &target, const QString &args, const QString &linkFile,
                      const QString &description) override {
        const QFileInfo link(linkFile);
        const QString suffix = link.suffix();
        if (target.isEmpty() || link.isRelative()) return false;
#ifdef Q_OS_WIN
        if (suffix.compare(QLatin1String("lnk"), Qt::CaseInsensitive) != 0) return false;
        return writeShellLink(target, args, linkFile, description);
#else
        QString file;
        // Cuts the three letters and keeps the dot: /home/u/App.lnk becomes /home/u/App.desktop.
        // The "lnk" may be in any case, "desktop" only in lower case, and other extensions are
        // refused.
        if (suffix.compare(QLatin1String("lnk"), Qt::CaseInsensitive) == 0)
            file = linkFile.left(linkFile.size() - 3) + QLatin1String("desktop");
        else if (suffix == QLatin1String("desktop"))
            file = linkFile;
        else
            return false;
        return writeDesktopEntry(target, args, file, description);
#endif
    }
    bool isExeRunning(const QString &exePath) override {
        if (exePath.trimmed().isEmpty()) return false;
        return runningInstance(exePath);
    }
    QString executablePath() override {
        // Qt knows the path only once the application object exists. Before that, Linux still gets
        // it by resolving the /proc link to the real file.
        if (QCoreApplication::instance()) return QCoreApplication::applicationFilePath();
#if defined(Q_OS_LINUX)
        return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
#else
        return {};
#endif
    }
};

} // namespace

Platform &systemPlatform() {
    // Made on the first call and kept until the program ends; callers must not delete it.
    static SystemPlatform p;
    return p;
}

} // namespace qv
