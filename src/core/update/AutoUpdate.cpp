/*
 * Turns a version reply into at most one chain of downloads. WMUpInfo filters the offer, builds a
 * TAutoUpdate and passes its notices on; the run fetches the client package and, only once that
 * has passed, the updater package. Each later step starts from the previous download's finished
 * signal, so nothing waits in a loop. A run ends with one Failed or HandOver notice, and on Failed
 * UpdateRuns remembers the client address and lets the run go.
 */
#include "core/update/AutoUpdate.h"
#include "core/platform/Installation.h"
#include "core/platform/Minisign.h"
#include "core/shell/ShellHelpers.h"
#include "core/update/PackageSignature.h"
#include <QDir>
#include <QFileInfo>

using namespace qv::update;

TAutoUpdate::TAutoUpdate(const TUpDateInfo &info, const QString &appDir, const QString &publicKey,
                         QObject *parent)
    : QObject(parent), upInfo(info), m_appDir(appDir), m_publicKey(publicKey) {}

// The download begins on the next turn of the event loop, so callers can still set the version
// limit and connect finished after this returns.
TDownIdHttp *TAutoUpdate::download(const QString &url, const QString &file, quint32 crc, int unzip) {
    auto *down = new TDownIdHttp(url, QDir(m_appDir).filePath(file), crc, unzip, m_publicKey, this);
    down->setUnpackLimits(m_limits);
    connect(down, &TDownIdHttp::progress, this, [this](int percent) { emit upState(Progress, percent); });
    objdown = down;
    return down;
}

void TAutoUpdate::StartWork() {
    if (!upInfo.isplayer) return;
    TDownIdHttp *down = download(upInfo.PlayerUrl, QStringLiteral("update.zip"), upInfo.Playercrc, 1);
    down->setNewerThan(m_runningVersion);
    connect(down, &TDownIdHttp::finished, this, [this, down] { PlayerDownDone(down); });
}

void TAutoUpdate::PlayerDownDone(TDownIdHttp *down) {
    down->deleteLater();
    if (down->iStat != 2) {
        // Not completed or refused: the run has failed.
        m_error = down->error;
        emit upState(Failed, 0);
        return;
    }
    // A package that passed its signature can still be too small: 102399 bytes fail, 102400 pass.
    if (ReadFileSize(down->SavePath) < MinClientPackageBytes) {
        m_error = QStringLiteral("client package too small");
        emit upState(Failed, 0);
        return;
    }
    if (upInfo.isupdate) {
        TDownIdHttp *up = download(upInfo.UpdateUrl, QStringLiteral("up.zip"), upInfo.Updatecrc, 2);
        // Newer than the updater in place; with none there, any signed version.
        up->setNewerThan(qv::update::GetUpdaterVer(m_appDir));
        connect(up, &TDownIdHttp::finished, this, [this, up] { UpdateDownDone(up); });
        return;
    }
    emit upState(HandOver, 0);
}

void TAutoUpdate::UpdateDownDone(TDownIdHttp *down) {
    down->deleteLater();
    // Status 0 goes on to HandOver, and that covers an updater whose files could not be moved in
    // as well as one that never arrived.
    if (down->iStat == 255) {
        m_error = down->error;
        emit upState(Failed, 0);
        return;
    }
    emit upState(HandOver, 0);
}

UpdateRuns::UpdateRuns(const QString &appDir, const QString &publicKey, QObject *parent)
    : QObject(parent), m_appDir(appDir), m_publicKey(publicKey), m_selfUpdate(qv::install::selfUpdate()) {
    // An installed program's files are not the user's to replace, whatever the build allows.
    if (const qv::install::Locations *l = qv::install::settled();
        l && l->mode == qv::install::Mode::Installed)
        m_selfUpdate = false;
}

void UpdateRuns::WMUpInfo(const TGetUpInfo &info) {
    TUpDateInfo d;
    if (!info.DownUrl.isEmpty()) {
        d.isplayer = true;
        d.PlayerUrl = info.DownUrl;
        d.Playercrc = 0;
    }
    if (!info.UpUrl.isEmpty()) {
        d.isupdate = true;
        d.UpdateUrl = info.UpUrl;
        d.Updatecrc = 0;
    }
    // A failed client address stays barred. m_run is cleared only on failure: after HandOver the
    // run is kept, and while it exists later offers start nothing.
    if (!d.isplayer || m_run || m_failed.contains(d.PlayerUrl)) return;
    if (!m_selfUpdate) {
        // The package manager owns the program's files: no download, and one word per run is enough.
        if (!m_toldNewer) {
            m_toldNewer = true;
            emit newerVersionOffered();
        }
        return;
    }
    if (!qv::minisign::parsePublicKey(m_publicKey)) {
        // Nothing could ever pass the check: fetch nothing, and tell it once (the failure notice sends the
        // user to the download page).
        if (m_toldOff) return;
        m_toldOff = true;
        emit upState(Failed, 0);
        return;
    }

    emit upState(ShowProgress, 0);
    auto *run = new TAutoUpdate(d, m_appDir, m_publicKey, this);
    run->setUnpackLimits(m_limits);
    m_run = run;
    connect(run, &TAutoUpdate::upState, this, [this, run](int code, qint64 arg) {
        if (code == Failed) {
            // The state is settled before the notice goes out, so a listener that asks running()
            // or hasFailed() already gets the new answer.
            m_failed.insert(run->upInfo.PlayerUrl);
            m_run = nullptr;
            run->deleteLater();
        }
        emit upState(code, arg);
    });
    // Listeners get the run before it starts: the last moment to set a running version, which
    // StartWork reads at once.
    emit runStarted(run);
    run->StartWork();
}
