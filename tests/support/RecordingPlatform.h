/*
 * Stands in for the system behind qv::Platform: a test constructs one, runs code that goes through
 * the installed platform, then reads the public string lists to see what was asked. Every
 * recording call returns true, so callers go on along their success path.
 */
#pragma once
#include "core/platform/Platform.h"
#include <QStringList>

// Records what the program asks of the system and does none of it. Installs itself while alive.
class RecordingPlatform : public qv::Platform {
public:
    RecordingPlatform() { qv::setPlatform(this); }
    ~RecordingPlatform() override { qv::setPlatform(nullptr); }

    bool openUrl(const QString &url) override {
        opened << url;
        return true;
    }
    bool startDetached(const QString &program, const QStringList &args, const QString &) override {
        started << (QStringList{program} + args).join(QLatin1Char(' '));
        return true;
    }
    bool killExeInstances(const QString &exeName) override {
        killed << exeName;
        return true;
    }
    // `desktop` is null until the test sets it, so by default even "Desktop" yields a null string,
    // like any other name.
    QString shellFolder(const QString &name) override { return name == QLatin1String("Desktop") ? desktop : QString(); }
    bool makeLinkFile(const QString &target, const QString &args, const QString &linkFile,
                      const QString &description) override {
        links << QStringList{target, args, linkFile, description}.join(QLatin1Char('|'));
        return true;
    }
    QString executablePath() override { return exePath; }

    QStringList opened, started, killed, links;
    QString desktop;
    QString exePath = QStringLiteral("/opt/quorvane/Quorvane");
};
