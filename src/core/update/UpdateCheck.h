#pragma once
// TUpdateThread: the periodic version check, and TGetUpInfo, what a version reply offers.
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>

class QTimer;
namespace qv::net {
class HttpConnection;
struct HttpReply;
} // namespace qv::net

// The addresses a version reply offers; either may be empty.
struct TGetUpInfo {
    QString DownUrl; // the new client package
    QString UpUrl;   // the new updater package
};
Q_DECLARE_METATYPE(TGetUpInfo)

namespace qv::update {

// The items of a version reply: split at every backquote, blanks separating items too.
QStringList replyItems(const QString &reply);
// What a version reply offers; nothing for an empty reply or one of fewer than two items. The first item
// offers the client package when it holds an address ("http://" or "https://"): the value of the first item
// named "client" (any case); the second, the updater package: the first item named "update".
std::optional<TGetUpInfo> readUpInfo(const QString &reply);
// The version query address: root URL + "version.aspx?sign=" + kind + "," + version.
QString versionQueryAddress(const QString &rootUrl, const QString &stype, const QString &ver);
// The updater's version ("major.minor") when the updater program is in appDir, else empty.
QString GetUpdaterVer(const QString &appDir);
// The updater program's file name: "update.exe" on Windows, "update" elsewhere.
QString updaterFileName();
// Where a package's signature is: the address with ".minisig" added to its path (a query stays the query).
QString signatureUrl(const QString &packageUrl);
// Whether the address may be fetched: "http://" or "https://" (any case); only https with the program
// setting requireTls.
bool isFetchableUrl(const QString &url);

} // namespace qv::update

// The version check: asks the service at once and then two minutes after each answer (or failure) whether a
// newer client exists, with the query address + "|update," + the updater's version. Requests run
// asynchronously on the creating thread, on the client's own HTTP stack under the version check's call
// policy (a reply cap of a few KiB, a whole-exchange deadline, no cookie, no redirect followed); errors are
// silent. Each reply that offers something is passed on through upInfo().
class TUpdateThread : public QObject {
    Q_OBJECT
  public:
    static constexpr int DefaultIntervalMs = 120000;
    // rootUrl: the service root URL; ver: the client's version; stype: the program kind ("client"). appDir:
    // where the updater program is looked for. The first check starts on the next turn of the event loop.
    TUpdateThread(const QString &rootUrl, const QString &ver, const QString &stype, const QString &appDir,
                  QObject *parent = nullptr);
    ~TUpdateThread() override;

    QString host; // the complete version query address, built once

    void setIntervalMs(int ms) { m_intervalMs = ms; }
    // Asks once more now unless a request is under way (tests; the timer does it otherwise).
    void checkNow();

  signals:
    void upInfo(const TGetUpInfo &info);
    void checked(); // each check's end, whatever it brought

  private:
    void onFinished(qv::net::HttpConnection *conn, const qv::net::HttpReply &reply);
    void scheduleNext();

    QString m_appDir;
    QPointer<qv::net::HttpConnection> m_conn; // the check under way
    QTimer *m_next = nullptr;
    int m_intervalMs = DefaultIntervalMs;
};
