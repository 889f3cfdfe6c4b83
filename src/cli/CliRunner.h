#pragma once
// CliRunner: carries out one quorvane-cli command over the service client, the poster and the number task.
#include "cli/CliOptions.h"
#include "cli/CliSession.h"
#include "core/codes/ExtractionSettings.h"
#include "core/platform/Prompts.h"
#include "core/service/Records.h"

#include <QJsonObject>
#include <QString>
#include <memory>

class QTextStream;
class TCode;

namespace qv::cli {

// The prompts of a program without a window: nothing is shown; the last notice is kept so that the command
// can report it as its result.
class CliPrompts final : public Prompts {
  public:
    int topMsgBox(const QString &text, const QString &, int) override;
    void plainBox(const QString &text) override { lastNotice = text; }
    bool question(const QString &, const QString &) override { return false; }
    QString inputBox(const QString &, const QString &, const QString &defaultText, bool *accepted) override;
    void showInfo(const QString &text, bool, int) override { lastNotice = text; }

    QString lastNotice;
};

// Runs one parsed command line and gives the exit code. Results go to `out`, errors and the page line of a
// list to `err`. Lives on the thread of the QCoreApplication; every wait runs a local event loop.
class CliRunner {
  public:
    CliRunner(QTextStream &out, QTextStream &err);
    ~CliRunner();
    CliRunner(const CliRunner &) = delete;
    CliRunner &operator=(const CliRunner &) = delete;

    int run(const CliArgs &args);

  private:
    int login();
    int info();
    int projects();
    int rent();
    int wait();
    int release();
    int blacklist();
    int send();
    int logout();

    int usage(const QString &text);
    int fail(int code, const QString &text);
    // The exit of a failed typed call: network when no readable reply came, else the service's refusal.
    int callFailed();
    // Loads the session and points the client, the posters and the settings at it.
    bool openSession(int *exitCode);
    bool saveSession();
    // The service root for --host, or from the program's host list and the probe.
    bool resolveRoot(QString *root, int *exitCode);
    // The extraction settings: client.cfg, then --keys and --code-type.
    bool loadExtraction(int *exitCode);
    // --project, or the project the number was rented for with this session.
    bool projectFor(const QString &number, QString *pid, int *exitCode);
    // --timeout in seconds (default and longest: the life of a number task).
    bool timeoutMs(int *ms, int *exitCode);
    // Asks for the account figures: a dead session is told before a background poll would meet it.
    bool checkSession(int *exitCode);
    // Everything a number task needs: time limit, settings, session, project, a live log-in.
    bool prepareTask(const QString &number, int *limitMs, QString *pid, int *exitCode);
    void result(const QJsonObject &json, const QString &plain);

    QTextStream &m_out;
    QTextStream &m_err;
    CliArgs m_args;
    CliPrompts m_prompts;
    std::unique_ptr<TCode> m_code;
    TSysInfo m_sys;
    tUserInfo m_user;
    CliSession m_session;
    QString m_sessionPath;
    bool m_json = false;
};

} // namespace qv::cli
