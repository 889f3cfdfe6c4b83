#include "cli/CliSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace qv::cli {

namespace {
constexpr qint64 kMaxFileBytes = 1024 * 1024;
const auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
const auto kOwnerDir = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// Why the session file may not be used at path, or empty. The file holds the service's session: a link
// there would have it written wherever the link points, and in a folder others may write to they could
// swap the file or put such a link in its place.
QString placeProblem(const QString &path) {
#if defined(Q_OS_UNIX)
    const QByteArray file = QFile::encodeName(path);
    struct stat st;
    if (::lstat(file.constData(), &st) == 0 && S_ISLNK(st.st_mode))
        return QStringLiteral("the session file %1 is a symbolic link: remove it and log in again").arg(path);
    const QString folder = QFileInfo(path).absolutePath();
    if (::stat(QFile::encodeName(folder).constData(), &st) == 0 &&
        ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 || st.st_uid != ::geteuid()))
        return QStringLiteral("the session folder %1 can be written by other users: make it yours alone "
                              "(chmod go-w)")
            .arg(folder);
#else
    if (QFileInfo(path).isSymLink())
        return QStringLiteral("the session file %1 is a symbolic link: remove it and log in again").arg(path);
#endif
    return {};
}
} // namespace

QString CliSession::defaultPath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("quorvane/cli-session.json"));
}

bool CliSession::load(const QString &path, QString *error, bool *missing) {
    if (missing) *missing = false;
    if (const QString problem = placeProblem(path); !problem.isEmpty()) {
        if (error) *error = problem;
        return false;
    }
    QFile f(path);
    if (!f.exists()) {
        if (missing) *missing = true;
        if (error) *error = QStringLiteral("not logged in: run 'quorvane-cli login USER' first");
        return false;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("cannot read the session file %1").arg(path);
        return false;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(f.read(kMaxFileBytes));
    const QJsonObject o = doc.object();
    user = o.value(QLatin1String("user")).toString();
    rootUrl = o.value(QLatin1String("host")).toString();
    cookie = o.value(QLatin1String("cookie")).toString();
    numbers.clear();
    const QJsonObject nums = o.value(QLatin1String("numbers")).toObject();
    for (auto it = nums.begin(); it != nums.end(); ++it)
        numbers.insert(it.key(), it.value().toString());
    rentedAt.clear();
    const QJsonObject times = o.value(QLatin1String("rentedAt")).toObject();
    for (auto it = times.begin(); it != times.end(); ++it) {
        const QDateTime t = QDateTime::fromString(it.value().toString(), Qt::ISODate);
        if (t.isValid() && numbers.contains(it.key())) rentedAt.insert(it.key(), t.toUTC());
    }
    if (!doc.isObject() || rootUrl.isEmpty()) {
        if (error)
            *error =
                QStringLiteral("the session file %1 is damaged: run 'quorvane-cli login USER'").arg(path);
        return false;
    }
    return true;
}

bool CliSession::save(const QString &path, QString *error) const {
    const QFileInfo info(path);
    QDir dir = info.absoluteDir();
    if (!dir.exists()) {
        if (!dir.mkpath(QStringLiteral("."))) {
            if (error) *error = QStringLiteral("cannot create the folder %1").arg(dir.path());
            return false;
        }
        QFile::setPermissions(dir.path(), kOwnerDir);
    }
    if (const QString problem = placeProblem(path); !problem.isEmpty()) {
        if (error) *error = problem;
        return false;
    }
    QJsonObject nums;
    for (auto it = numbers.begin(); it != numbers.end(); ++it)
        nums.insert(it.key(), it.value());
    QJsonObject times;
    for (auto it = rentedAt.begin(); it != rentedAt.end(); ++it)
        if (numbers.contains(it.key())) times.insert(it.key(), it.value().toUTC().toString(Qt::ISODate));
    const QJsonObject o{{QStringLiteral("user"), user},
                        {QStringLiteral("host"), rootUrl},
                        {QStringLiteral("cookie"), cookie},
                        {QStringLiteral("numbers"), nums},
                        {QStringLiteral("rentedAt"), times}};
    QSaveFile f(path);
    // The new file is closed to others before anything is written into it; the rename keeps the mode.
    const bool ok = f.open(QIODevice::WriteOnly) && f.setPermissions(kOwnerOnly) &&
                    f.write(QJsonDocument(o).toJson(QJsonDocument::Indented)) >= 0 && f.commit();
    if (!ok) {
        if (error) *error = QStringLiteral("cannot write the session file %1").arg(path);
        return false;
    }
    return true;
}

bool CliSession::remove(const QString &path) {
    return !QFile::exists(path) || QFile::remove(path);
}

} // namespace qv::cli
