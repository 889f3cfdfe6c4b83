#include "core/codes/RentalJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

namespace {

constexpr int kMaxFieldChars = 4096; // a field longer than this is no journal's

QJsonObject toJson(const RentalEntry &e) {
    return QJsonObject{{QStringLiteral("user"), e.user},
                       {QStringLiteral("host"), e.host},
                       {QStringLiteral("pid"), e.pid},
                       {QStringLiteral("project"), e.project},
                       {QStringLiteral("protype"), e.protype},
                       {QStringLiteral("recvmob"), e.recvMob},
                       {QStringLiteral("cost"), e.cost},
                       {QStringLiteral("number"), e.number},
                       {QStringLiteral("block"), e.block},
                       {QStringLiteral("rented"), e.rentedUtc.toUTC().toString(Qt::ISODateWithMs)}};
}

bool field(const QJsonObject &o, const char *name, QString *out) {
    const QJsonValue v = o.value(QLatin1String(name));
    if (v.isUndefined()) return true;
    if (!v.isString() || v.toString().size() > kMaxFieldChars) return false;
    *out = v.toString();
    return true;
}

bool fromJson(const QJsonValue &v, RentalEntry *e) {
    if (!v.isObject()) return false;
    const QJsonObject o = v.toObject();
    QString rented;
    if (!field(o, "user", &e->user) || !field(o, "host", &e->host) || !field(o, "pid", &e->pid) ||
        !field(o, "project", &e->project) || !field(o, "protype", &e->protype) ||
        !field(o, "recvmob", &e->recvMob) || !field(o, "cost", &e->cost) || !field(o, "number", &e->number) ||
        !field(o, "rented", &rented))
        return false;
    e->block = o.value(QLatin1String("block")).toBool();
    e->rentedUtc = QDateTime::fromString(rented, Qt::ISODateWithMs);
    if (e->rentedUtc.isValid()) e->rentedUtc = e->rentedUtc.toUTC();
    return !e->user.isEmpty() && !e->number.isEmpty();
}

} // namespace

RentalJournal::RentalJournal(const QString &path) : m_path(path) {}

QString RentalJournal::defaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/quorvane/rentals.json");
}

QString RentalJournal::hostOf(const QString &rootUrl) {
    const QUrl u(rootUrl);
    if (!u.isValid() || u.host().isEmpty()) return rootUrl;
    return u.port() > 0 ? QStringLiteral("%1:%2").arg(u.host()).arg(u.port()) : u.host();
}

QList<RentalEntry> RentalJournal::entries() const {
    QList<RentalEntry> out;
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > MaxFileBytes) return out;
    const QJsonDocument doc = QJsonDocument::fromJson(f.read(MaxFileBytes));
    const QJsonArray list = doc.object().value(QLatin1String("rentals")).toArray();
    for (const QJsonValue &v : list) {
        if (out.size() >= MaxEntries) break;
        RentalEntry e;
        if (fromJson(v, &e)) out << e;
    }
    return out;
}

QList<RentalEntry> RentalJournal::entriesOf(const QString &user, const QString &host) const {
    QList<RentalEntry> out;
    for (const RentalEntry &e : entries())
        if (e.user == user && e.host == host) out << e;
    return out;
}

bool RentalJournal::add(const QList<RentalEntry> &rentals) {
    if (rentals.isEmpty()) return true;
    QList<RentalEntry> list = entries();
    for (const RentalEntry &r : rentals) {
        list.removeIf([&r](const RentalEntry &e) { return e.sameRental(r); });
        list << r;
    }
    // The oldest go first when the cap is reached; no account holds that many numbers.
    while (list.size() > MaxEntries)
        list.removeFirst();
    return write(list);
}

bool RentalJournal::remove(const QString &user, const QString &host, const QString &number) {
    QList<RentalEntry> list = entries();
    const qsizetype n = list.removeIf(
        [&](const RentalEntry &e) { return e.user == user && e.host == host && e.number == number; });
    return n == 0 || write(list);
}

bool RentalJournal::removeAll(const QString &user, const QString &host) {
    QList<RentalEntry> list = entries();
    const qsizetype n = list.removeIf([&](const RentalEntry &e) { return e.user == user && e.host == host; });
    return n == 0 || write(list);
}

bool RentalJournal::write(const QList<RentalEntry> &list) const {
    const QFileInfo info(m_path);
    QDir dir = info.dir();
    if (!dir.exists()) {
        if (!dir.mkpath(QStringLiteral("."))) return false;
        QFile::setPermissions(dir.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QJsonArray arr;
    for (const RentalEntry &e : list)
        arr.append(toJson(e));
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    // The temporary file already has the final permissions, so the journal is never readable by others.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    f.write(QJsonDocument(QJsonObject{{QStringLiteral("rentals"), arr}}).toJson(QJsonDocument::Indented));
    return f.commit();
}
