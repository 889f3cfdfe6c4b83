#pragma once
// Updater: the work of the updater program (install update.zip beside it, start the client again).
#include "core/platform/ZipArchive.h"
#include "core/update/PackageSignature.h"
#include <QString>
#include <QStringList>
#include <functional>

namespace qv::update {

struct UpdaterOptions {
    QString dir;       // the program folder: uplog.txt, update.zip, update.zip.minisig and the client
    QString publicKey; // the update key; without a valid one nothing is installed
    QString clientVersion = ClientVersion; // the package must be signed as newer than this
    int waitMs = 30000;                    // how long the client may take to end
    int pollMs = 200;
    qv::zip::Limits limits;
    std::function<void()> checked; // called once the package passed its check, before it is unpacked (tests)
};

enum class UpdaterOutcome {
    Installed,     // new files in place and the new client started
    NoHandOver,    // no usable uplog.txt: nothing done
    ClientRunning, // the client did not end in time: nothing touched
    Refused,       // package missing, unsigned, tampered or unsafe: nothing touched, the old client started
    RolledBack,    // the files could not all be put in place, or the new client did not start: old state back
};

// Reads uplog.txt (one line: the client's file name, GBK), waits (bounded) until no process of this user
// runs that client, checks update.zip against its signature (signed for "update.zip" and a version newer
// than clientVersion) and unpacks that same open file into a staging folder beside the
// program, moves the files into place keeping the replaced ones, starts the client through the platform,
// and keeps the new files only once it has started; any failure puts the old files back. Every step is
// written to log. Programs are started and asked about through qv::platform().
UpdaterOutcome runUpdater(const UpdaterOptions &o, QStringList *log);

// The client's file name from uplog.txt's bytes: the first line, trimmed; empty unless it is a plain
// file name (no folder, no drive, not "." or "..").
QString clientNameFromUpLog(const QByteArray &bytes);

} // namespace qv::update
