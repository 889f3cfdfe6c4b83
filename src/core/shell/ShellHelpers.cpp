/*
 * Cuts path and version texts and passes system work on to qv::platform(). GetAppDir builds on
 * EnsureDirSlash, so a file name can be appended to its result directly. The functions keep no
 * state of their own, and a missing file or an unknown code comes back as a plain value such as
 * "1.0", 0 or an empty text.
 */
#include "core/shell/ShellHelpers.h"
#include "core/platform/FileVersion.h"
#include "core/platform/GbkCodec.h"
#include "core/platform/Platform.h"
#include "core/platform/Prompts.h"
#include "core/shell/AppGlobals.h"
#include "core/shell/PluginLoader.h"
#include <QDir>
#include <QFileInfo>

namespace {
bool endsInSeparator(const QString &path) {
    // QString::back() must not be called on an empty text.
    if (path.isEmpty()) return false;
    const QChar last = path.back();
    return last == QDir::separator() || last == QLatin1Char('/');
}
} // namespace

QString GetAppDir() {
    const QString exe = qv::platform().executablePath();
    if (exe.isEmpty()) return {};
    return EnsureDirSlash(QDir::toNativeSeparators(QFileInfo(exe).absolutePath()));
}

QString GetAppFileName() {
    return QFileInfo(qv::platform().executablePath()).fileName();
}

QString CutAtLast(const QString &text, QChar ch) {
    const qsizetype i = text.lastIndexOf(ch);
    return i < 0 ? text : text.left(i);
}

// Only a missing ch gives defaultText: with '.', "a.tar.gz" gives "gz", while "a." gives an empty
// text.
QString TailAfterLast(const QString &text, QChar ch, const QString &defaultText) {
    const qsizetype i = text.lastIndexOf(ch);
    return i < 0 ? defaultText : text.mid(i + 1);
}

QString EnsureDirSlash(const QString &path) {
    // A blank path stays blank; a separator added to an empty one would name the root on Linux.
    if (path.trimmed().isEmpty() || endsInSeparator(path)) return path;
    return path + QDir::separator();
}

QString ReadFileVer(const QString &fileName) {
    const auto v = qv::readPeFileVersionFile(fileName);
    if (!v) return QStringLiteral("1.0");
    return QStringLiteral("%1.%2").arg(v->major()).arg(v->minor());
}

qint64 ReadFileSize(const QString &fileName) {
    if (fileName.isEmpty()) return 0;
    const QFileInfo fi(fileName);
    return fi.isFile() ? fi.size() : 0;
}

bool KillExeInstances(const QString &exeName) {
    return qv::platform().killExeInstances(exeName);
}

QString ProTypeText(const QString &code) {
    if (code == QLatin1String("0")) return QStringLiteral("收短信");
    if (code == QLatin1String("1")) return QStringLiteral("发短信");
    if (code == QLatin1String("2")) return QStringLiteral("收发短信");
    return {};
}

QString ReadShellFolder(const QString &name) {
    return qv::platform().shellFolder(name);
}

bool MakeLinkFile(const QString &target, const QString &args, const QString &linkFile,
                  const QString &description) {
    // suffix() is what follows the last dot, so "a.b.LNK" passes, while "a.lnk.txt" returns false
    // before the platform is asked.
    if (QFileInfo(linkFile).suffix().compare(QLatin1String("lnk"), Qt::CaseInsensitive) != 0) return false;
    return qv::platform().makeLinkFile(target, args, linkFile, description);
}

void ShowInfo(const QString &text, bool centre, int time) {
    if (TPlugin *plugin = qv::app().plugin) {
        // The plug-in takes the text as GBK bytes, with the time before the centring flag.
        plugin->FShowdlgInfo(qv::toGbk(text), time, centre);
        return;
    }
    // Before the loader exists (or in a program without one) the text still reaches the user.
    qv::prompts().topMsgBox(text, QStringLiteral("提示"), 1);
}
