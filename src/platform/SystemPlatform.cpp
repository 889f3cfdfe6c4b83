/*
 * Answers the Platform calls with Qt Core alone: programs and addresses are started as detached
 * processes, and paths come from Qt's own lookups. Some calls do nothing and return false, so
 * callers have to cope with that answer.
 */
#include "Platform.h"
#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace qv {
namespace {
class SystemPlatform final : public Platform {
public:
    // Qt's desktop services live in the GUI module; the system opener serves the same purpose here.
    bool openUrl(const QString &url) override {
#ifdef Q_OS_WIN
        return QProcess::startDetached(QStringLiteral("rundll32"), {QStringLiteral("url.dll,FileProtocolHandler"), url});
#else
        return QProcess::startDetached(QStringLiteral("xdg-open"), {QUrl::fromUserInput(url).toString()});
#endif
    }
    bool startDetached(const QString &program, const QStringList &args, const QString &workDir) override {
        // True means the process was launched, not that it kept running.
        return QProcess::startDetached(program, args, workDir);
    }
    bool killExeInstances(const QString &) override { return false; }
    QString shellFolder(const QString &name) override {
        if (name.compare(QLatin1String("Desktop"), Qt::CaseInsensitive) == 0)
            return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        return {};
    }
    bool makeLinkFile(const QString &, const QString &, const QString &, const QString &) override { return false; }
    QString executablePath() override { return QCoreApplication::applicationFilePath(); }
};
} // namespace

Platform &systemPlatform() {
    // Built on the first call and shared by later ones; callers do not own it.
    static SystemPlatform p;
    return p;
}
} // namespace qv
