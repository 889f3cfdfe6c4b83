#pragma once
// TAutoUpdate: one update run (client package, optional updater package), and UpdateRuns, which starts runs.
#include "core/update/PackageDownload.h"
#include "core/update/PackageSignature.h"
#include "core/update/UpdateCheck.h"
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

// What an update run fetches.
struct TUpDateInfo {
    bool isplayer = false; // a client package is to be fetched
    QString PlayerUrl;
    bool isforce = false;
    quint32 Playercrc = 0; // 0: not checked
    bool isupdate = false; // an updater package is to be fetched
    QString UpdateUrl;
    quint32 Updatecrc = 0;
};

namespace qv::update {
// The notice codes of an update run.
enum UpState { ShowProgress = 1, Progress = 2, Failed = 4, HandOver = 5 };
// A client package smaller than this is no client.
constexpr qint64 MinClientPackageBytes = 102400;
} // namespace qv::update

// One update run: fetches the client package into appDir/update.zip, checks its size (at least 102400
// bytes), then fetches and unpacks the updater package (appDir/up.zip) when one is offered, and ends with
// the notice 5 (hand over) or 4 (failed). Notices go out through upState(code, argument).
//
// Failures: a client package that does not arrive whole, is refused (CRC, signature) or is too small fails
// the run (4). An updater package that does not arrive is passed over (5 all the same: the updater in place
// installs the client), but one that arrives refused (signature, unsafe archive) fails the run (4).
class TAutoUpdate : public QObject {
    Q_OBJECT
  public:
    TAutoUpdate(const TUpDateInfo &info, const QString &appDir, const QString &publicKey,
                QObject *parent = nullptr);

    TUpDateInfo upInfo;
    QPointer<TDownIdHttp> objdown; // the download under way

    void StartWork();
    void setUnpackLimits(const qv::zip::Limits &l) { m_limits = l; }
    // The running client's version: the client package must be signed as newer.
    void setRunningVersion(const QString &v) { m_runningVersion = v; }
    QString error() const { return m_error; } // why the run failed (English, for the log)

  signals:
    void upState(int code, qint64 arg);

  private:
    void PlayerDownDone(TDownIdHttp *down);
    void UpdateDownDone(TDownIdHttp *down);
    TDownIdHttp *download(const QString &url, const QString &file, quint32 crc, int unzip);

    QString m_appDir;
    QString m_publicKey;
    QString m_runningVersion = qv::update::ClientVersion;
    qv::zip::Limits m_limits;
    QString m_error;
};

// The main window's side of the version check: builds the run from what a reply offers and starts it.
// One run at a time: an offer while a run is under way starts nothing. A client package whose run failed
// is not tried again while the program runs (a newer one is). Where the build leaves updates to a package
// manager (selfUpdate off) nothing is downloaded or replaced: the first offer only says, once, that a newer
// version exists (newerVersionOffered). Without a usable update key nothing is fetched: the first offer
// gives the failure notice (4) once, later ones nothing.
class UpdateRuns : public QObject {
    Q_OBJECT
  public:
    UpdateRuns(const QString &appDir, const QString &publicKey, QObject *parent = nullptr);

    // On by default where the build updates itself (QV_SELF_UPDATE) and runs from a portable folder.
    void setSelfUpdate(bool on) { m_selfUpdate = on; }
    bool selfUpdate() const { return m_selfUpdate; }
    // A version reply's offer (WM_UPINFO): with a client package, notice 1 and a new run.
    void WMUpInfo(const TGetUpInfo &info);

    bool running() const { return m_run != nullptr; }
    TAutoUpdate *run() const { return m_run; }
    bool hasFailed(const QString &playerUrl) const { return m_failed.contains(playerUrl); }
    void setUnpackLimits(const qv::zip::Limits &l) { m_limits = l; }

  signals:
    void upState(int code, qint64 arg);
    void runStarted(TAutoUpdate *run);
    void newerVersionOffered();

  private:
    QString m_appDir;
    QString m_publicKey;
    qv::zip::Limits m_limits;
    QPointer<TAutoUpdate> m_run;
    QSet<QString> m_failed;
    bool m_selfUpdate;
    bool m_toldNewer = false;
    bool m_toldOff = false;
};
