#pragma once
// RentalJournal: the local list of numbers rented and not yet released, so that none is lost from view.
#include <QDateTime>
#include <QList>
#include <QString>

// One rented number as the client knew it when it was rented.
struct RentalEntry {
    QString user;    // the account that rented it
    QString host;    // the service host ("host:port") it was rented from
    QString pid;     // the project's ID; empty when the rent's project is not known (a late rent)
    QString project; // the project's name, for the frame's caption
    QString protype; // the project's type ("0" receive, "1" send, "2" both)
    QString recvMob; // the project's receiving numbers (send projects)
    QString cost;    // the project's price, for the locked-money check
    QString number;  // the rented number
    bool block = false;
    QDateTime rentedUtc;

    bool sameRental(const RentalEntry &o) const {
        return user == o.user && host == o.host && number == o.number;
    }
};

// The journal of live rentals: every number the client rents is written here before it is shown, and taken
// out when it is released or blacklisted. A number still in it after a crash, a kill or a lost session comes
// back as a frame at the next log-in of the same user on the same host.
//
// One small JSON file, by default "$XDG_DATA_HOME/quorvane/rentals.json" (the user's data folder), written
// whole through a temporary file and a rename, readable and writable by the owner only. It holds no secret:
// user names, hosts, projects, numbers and times of rent. Entries of other users and hosts are kept as they
// are. The file is read with a size cap; a file that does not read as a journal counts as empty and is
// replaced at the next write.
class RentalJournal {
  public:
    static constexpr qint64 MaxFileBytes = 4 * 1024 * 1024;
    static constexpr int MaxEntries = 5000;

    explicit RentalJournal(const QString &path = defaultPath());

    // "$XDG_DATA_HOME/quorvane/rentals.json" (QStandardPaths' generic data location).
    static QString defaultPath();
    // "host:port" of a service root URL ("http://h:p/"), as entries name their host.
    static QString hostOf(const QString &rootUrl);

    QString path() const { return m_path; }

    // Every entry in the file, oldest first.
    QList<RentalEntry> entries() const;
    // The entries of one user on one host, oldest first.
    QList<RentalEntry> entriesOf(const QString &user, const QString &host) const;

    // Adds (or, for the same user, host and number, replaces) entries; false when the file could not be
    // written.
    bool add(const QList<RentalEntry> &rentals);
    bool add(const RentalEntry &rental) { return add(QList<RentalEntry>{rental}); }
    // Removes one number of a user on a host.
    bool remove(const QString &user, const QString &host, const QString &number);
    // Removes every number of a user on a host (all released at once).
    bool removeAll(const QString &user, const QString &host);

  private:
    bool write(const QList<RentalEntry> &list) const;

    QString m_path;
};
