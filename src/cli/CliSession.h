#pragma once
// CliSession: what quorvane-cli keeps between its runs (user, host, session cookie, rented numbers), in a
// file that only its owner can read.
#include <QDateTime>
#include <QMap>
#include <QString>

namespace qv::cli {

// The log-in of the command-line program. Never holds the password: the service's session cookie stands for
// the log-in, and the file is written readable and writable by its owner only.
struct CliSession {
    QString user;
    QString rootUrl;                   // "http://" + host + "/", the host the cookie belongs to
    QString cookie;                    // the "Cookie" header text of the session
    QMap<QString, QString> numbers;    // numbers rented with this session -> their project
    QMap<QString, QDateTime> rentedAt; // the same numbers -> when they were rented (UTC)

    // $XDG_CONFIG_HOME/quorvane/cli-session.json (the platform's config folder elsewhere).
    static QString defaultPath();

    // False, with a reason, when the file is missing or unreadable; missing says which.
    bool load(const QString &path, QString *error, bool *missing = nullptr);
    // Written atomically with mode 0600 (a folder it creates gets 0700); false with a reason.
    bool save(const QString &path, QString *error) const;
    // Removes the file; true when it is gone (or was never there).
    static bool remove(const QString &path);
};

} // namespace qv::cli
