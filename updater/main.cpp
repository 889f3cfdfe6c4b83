// The updater program: installs the client package the client left beside it, then starts the client.
#include "core/platform/AppSettings.h"
#include "core/update/Updater.h"
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // The executable's own folder, not the working directory, so the result doesn't depend on
    // where the updater was started from.
    const QString dir = QCoreApplication::applicationDirPath();
    qv::update::UpdaterOptions o;
    o.dir = dir;
    o.publicKey = qv::AppSettings::instance().updateKey;
    QStringList log;
    const auto outcome = qv::update::runUpdater(o, &log);

    QFile out(QDir(dir).filePath(QStringLiteral("update.log")));
    // Append keeps the lines of earlier runs. If the log can't be opened, its lines are dropped
    // and the exit code stays the same.
    if (out.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        // Taken once after runUpdater returns, so all lines of a run share one time.
        const QString stamp = QDateTime::currentDateTime().toString(Qt::ISODate);
        for (const QString &line : std::as_const(log))
            out.write((stamp + QLatin1Char(' ') + line + QLatin1Char('\n')).toUtf8());
    }
    return outcome == qv::update::UpdaterOutcome::Installed ? 0 : int(outcome);
}
