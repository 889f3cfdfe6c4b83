#include "cli/CliRunner.h"
#include "core/service/ServiceOrigin.h"

#include "core/codes/CodePageLogic.h"
#include "core/codes/NumberTask.h"
#include "core/platform/AppSettings.h"
#include "core/platform/Console.h"
#include "core/platform/TextUtil.h"
#include "core/projects/ProjectList.h"
#include "core/service/ServiceClient.h"
#include "core/shell/AppGlobals.h"
#include "core/shell/ClientConfig.h"
#include "core/shell/ShellHelpers.h"
#include "core/update/HostProbe.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTextStream>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <limits>
#ifdef Q_OS_UNIX
#include <csignal>
#endif

namespace qv::cli {

namespace {
const QString kPasswordVariable = QStringLiteral("QUORVANE_PASSWORD");
constexpr int kMaxRent = 10; // as many as the client asks for at once

// A number as the client asks for a particular one.
bool isNumberText(const QString &s) {
    return s.size() == 11 && std::all_of(s.begin(), s.end(), [](QChar c) { return c.isDigit(); });
}

// One line of plain output: an SMS may hold line breaks.
QString oneLine(QString s) {
    s.replace(QLatin1String("\r\n"), QLatin1String(" "));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return s;
}

// Plain output shows service text as text: control characters other than tab and line end (terminal escape
// sequences, a bell, a carriage return that overwrites the line) become U+FFFD.
QString plainText(QString s) {
    for (QChar &c : s) {
        const char16_t u = c.unicode();
        const bool control = (u < 0x20 && u != u'\t' && u != u'\n') || (u >= 0x7f && u <= 0x9f);
        if (control) c = QChar(QChar::ReplacementCharacter);
    }
    return s;
}

// Runs the event loop until done() holds or ms have passed; false on the time-out.
// Holds SIGINT and SIGTERM for its life: one that comes meanwhile acts when it ends.
class SignalsHeld {
  public:
    SignalsHeld() {
#ifdef Q_OS_UNIX
        sigset_t held;
        sigemptyset(&held);
        sigaddset(&held, SIGINT);
        sigaddset(&held, SIGTERM);
        m_active = sigprocmask(SIG_BLOCK, &held, &m_before) == 0;
#endif
    }
    ~SignalsHeld() {
#ifdef Q_OS_UNIX
        if (m_active) sigprocmask(SIG_SETMASK, &m_before, nullptr);
#endif
    }
    SignalsHeld(const SignalsHeld &) = delete;
    SignalsHeld &operator=(const SignalsHeld &) = delete;

  private:
#ifdef Q_OS_UNIX
    sigset_t m_before{};
    bool m_active = false;
#endif
};

template <class Done> bool runUntil(QEventLoop &loop, int ms, Done done) {
    if (done()) return true;
    bool timedOut = false;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    limit.start(ms);
    while (!done() && !timedOut)
        loop.exec();
    return !timedOut;
}
} // namespace

int CliPrompts::topMsgBox(const QString &text, const QString &, int kind) {
    lastNotice = text;
    return kind == 4 ? 2 : 0; // a question is answered with Cancel: nobody is there to say OK
}

QString CliPrompts::inputBox(const QString &, const QString &, const QString &defaultText, bool *accepted) {
    if (accepted) *accepted = false;
    return defaultText;
}

CliRunner::CliRunner(QTextStream &out, QTextStream &err)
    : m_out(out), m_err(err), m_code(std::make_unique<TCode>()) {
    setPrompts(&m_prompts);
    auto &a = app();
    a.code = m_code.get();
    a.sysInfo = &m_sys;
    a.user = &m_user;
}

CliRunner::~CliRunner() {
    auto &a = app();
    a.code = nullptr;
    a.sysInfo = nullptr;
    a.user = nullptr;
    a.rootUrl.clear();
    a.sessionCookie.clear();
    setPrompts(nullptr);
}

int CliRunner::run(const CliArgs &args) {
    m_args = args;
    m_json = args.flags.contains(QStringLiteral("json"));
    if (!args.error.isEmpty()) return usage(args.error);
    if (args.help) {
        // "help COMMAND", "COMMAND --help", or the general help.
        QString topic = args.command == QLatin1String("help") ? args.args.value(0) : args.command;
        const QString text = topic.isEmpty() ? generalHelp() : commandHelp(topic);
        if (text.isEmpty()) return usage(QStringLiteral("unknown command %1").arg(topic));
        m_out << text;
        m_out.flush();
        return ExitOk;
    }
    m_sessionPath = args.has(QStringLiteral("session")) ? args.value(QStringLiteral("session"))
                                                        : CliSession::defaultPath();
    const QString &c = args.command;
    if (c == QLatin1String("login")) return login();
    if (c == QLatin1String("info")) return info();
    if (c == QLatin1String("projects")) return projects();
    if (c == QLatin1String("rent")) return rent();
    if (c == QLatin1String("wait")) return wait();
    if (c == QLatin1String("release")) return release();
    if (c == QLatin1String("blacklist")) return blacklist();
    if (c == QLatin1String("send")) return send();
    if (c == QLatin1String("logout")) return logout();
    return usage(QStringLiteral("unknown command %1").arg(c));
}

int CliRunner::usage(const QString &text) {
    m_err << "quorvane-cli: " << text << '\n';
    if (!m_args.command.isEmpty() && m_args.command != QLatin1String("help") &&
        commandNames().contains(m_args.command))
        m_err << "Try 'quorvane-cli help " << m_args.command << "'.\n";
    else
        m_err << "Try 'quorvane-cli --help'.\n";
    m_err.flush();
    return ExitUsage;
}

int CliRunner::fail(int code, const QString &text) {
    m_err << "quorvane-cli: " << plainText(text) << '\n';
    m_err.flush();
    return code;
}

int CliRunner::callFailed() {
    // The client's own text: the service's reason, or the call's default text when nothing usable came back.
    const bool answered = m_code->lastEnd() == TCode::CallEnd::Answered;
    QString text = m_code->CodeErrMsg;
    if (m_code->sessionGone()) text += QStringLiteral(" (log in again: quorvane-cli login USER)");
    return fail(answered ? ExitRefused : ExitNetwork, text);
}

void CliRunner::result(const QJsonObject &json, const QString &plain) {
    if (m_json)
        m_out << QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact)) << '\n';
    else
        m_out << plainText(plain) << '\n';
    m_out.flush();
}

bool CliRunner::resolveRoot(QString *root, int *exitCode) {
    if (m_args.has(QStringLiteral("host"))) {
        const QString host = m_args.value(QStringLiteral("host"));
        const qv::net::ServiceOrigin origin = qv::net::ServiceOrigin::parse(host);
        if (!origin.isValid()) {
            *exitCode =
                usage(QStringLiteral("--host takes a host name with an optional port, e.g. 127.0.0.1:8080, "
                                     "or https://host[:port] for a service over TLS"));
            return false;
        }
        if (AppSettings::instance().requireTls && !origin.isTls()) {
            *exitCode = fail(ExitNetwork, TCheckHost::plainRefusedText(host.trimmed()));
            return false;
        }
        *root = origin.rootUrl();
        return true;
    }
    // As the client starts: the program's host list, the first that answers the probe (else the last one, and
    // the log-in reports the network failure).
    TCheckHost probe(AppSettings::instance().defaultHosts);
    if (probe.SLHost.isEmpty()) {
        *exitCode = usage(QStringLiteral("no service host is configured: give --host"));
        return false;
    }
    QEventLoop loop;
    QObject::connect(&probe, &TCheckHost::finished, &loop, &QEventLoop::quit);
    while (!probe.isFinished())
        loop.exec();
    if (!probe.hostAnswered() && !probe.refusals().isEmpty()) {
        for (const QString &text : probe.refusals())
            m_err << "quorvane-cli: " << text << '\n';
        m_err.flush();
        if (probe.rootUrl().isEmpty()) {
            *exitCode = ExitNetwork;
            return false;
        }
    }
    *root = probe.rootUrl();
    return true;
}

bool CliRunner::openSession(int *exitCode) {
    QString error;
    if (!m_session.load(m_sessionPath, &error)) {
        *exitCode = usage(error);
        return false;
    }
    QString root = m_session.rootUrl;
    if (m_args.has(QStringLiteral("host")) && !resolveRoot(&root, exitCode)) return false;
    // A session made over plain HTTP before TLS was demanded goes on only over TLS.
    if (AppSettings::instance().requireTls && !qv::net::ServiceOrigin::parse(root).isTls()) {
        *exitCode = fail(ExitNetwork, TCheckHost::plainRefusedText(root));
        return false;
    }
    m_code->setmHost(m_session.rootUrl);
    m_code->setSessionCookies(m_session.cookie);
    // Another host given on the command line gets no cookie of this session.
    m_code->setmHost(root);
    auto &a = app();
    a.rootUrl = root;
    a.sessionCookie = qv::net::sameOrigin(QUrl(root), QUrl(m_session.rootUrl)) ? m_session.cookie : QString();
    m_user.UserName = m_session.user;
    return true;
}

bool CliRunner::saveSession() {
    QString error;
    if (m_session.save(m_sessionPath, &error)) return true;
    m_err << "quorvane-cli: " << error << '\n';
    m_err.flush();
    return false;
}

bool CliRunner::loadExtraction(int *exitCode) {
    const QString dir = m_args.has(QStringLiteral("config-dir")) ? m_args.value(QStringLiteral("config-dir"))
                                                                 : config::defaultDir();
    config::LoadSysInfo(dir, m_sys);
    // Waiting for a code is what the command is for: the client's switch for searching SMS texts by itself
    // does not apply.
    m_sys.AutoGetCode = true;
    if (m_args.has(QStringLiteral("keys"))) {
        const QString keys = m_args.value(QStringLiteral("keys"));
        const QStringList list = TSysInfo::splitKeywords(keys);
        if (std::all_of(list.begin(), list.end(), [](const QString &k) { return k.isEmpty(); })) {
            *exitCode = usage(QStringLiteral("关键词不能为空！"));
            return false;
        }
        m_sys.setGetKey(keys);
    }
    if (m_args.has(QStringLiteral("code-type"))) {
        QString error;
        const std::optional<int> t = intOption(m_args, QStringLiteral("code-type"), 0, 1, &error);
        if (!t) {
            *exitCode = usage(error);
            return false;
        }
        m_sys.CodeType = qint8(*t);
    }
    return true;
}

bool CliRunner::projectFor(const QString &number, QString *pid, int *exitCode) {
    if (m_args.has(QStringLiteral("project"))) {
        *pid = trimBlanks(m_args.value(QStringLiteral("project")));
    } else {
        *pid = m_session.numbers.value(number);
        if (pid->isEmpty()) {
            *exitCode =
                usage(QStringLiteral("%1 was not rented with this session: give --project PID").arg(number));
            return false;
        }
    }
    if (pid->isEmpty()) {
        *exitCode = usage(QStringLiteral("--project needs a project ID"));
        return false;
    }
    return true;
}

bool CliRunner::timeoutMs(int *ms, int *exitCode) {
    constexpr int longest = int(TMobTask::TaskLifeMs / 1000);
    int secs = longest;
    if (m_args.has(QStringLiteral("timeout"))) {
        QString error;
        const std::optional<int> t = intOption(m_args, QStringLiteral("timeout"), 1, longest, &error);
        if (!t) {
            *exitCode = usage(error);
            return false;
        }
        secs = *t;
    }
    *ms = secs * 1000;
    return true;
}

bool CliRunner::checkSession(int *exitCode) {
    if (m_code->GetUserInfos() == tUserInfo()) {
        *exitCode = callFailed();
        return false;
    }
    return true;
}

bool CliRunner::prepareTask(const QString &number, int *limitMs, QString *pid, int *exitCode) {
    return timeoutMs(limitMs, exitCode) && loadExtraction(exitCode) && openSession(exitCode) &&
           projectFor(number, pid, exitCode) && checkSession(exitCode);
}

// ---------------------------------------------------------------------------------------------------------

int CliRunner::login() {
    const QString user = trimBlanks(m_args.args.value(0));
    if (user.isEmpty()) return usage(QStringLiteral("the user name is empty"));

    QString password;
    if (qEnvironmentVariableIsSet(kPasswordVariable.toUtf8().constData())) {
        password = qEnvironmentVariable(kPasswordVariable.toUtf8().constData());
    } else {
        const bool terminal = console::stdinIsTerminal();
        if (terminal) {
            m_err << "Password for " << user << ": ";
            m_err.flush();
        }
        bool ok = false;
        password = console::readSecretLine(&ok);
        if (terminal) {
            m_err << '\n';
            m_err.flush();
        }
        if (!ok)
            return usage(QStringLiteral("no password: give it on standard input or in QUORVANE_PASSWORD"));
    }

    int exitCode = ExitOk;
    QString root;
    if (!resolveRoot(&root, &exitCode)) return exitCode;
    m_code->setmHost(root);
    const bool ok = m_code->Login(user, password);
    password.fill(QLatin1Char('\0'));
    if (!ok) return callFailed();

    // A new log-in of the same user on the same host keeps the numbers rented with the session.
    QString ignored;
    CliSession old;
    const bool same = old.load(m_sessionPath, &ignored) && old.user == user && old.rootUrl == root;
    m_session = CliSession();
    m_session.user = user;
    m_session.rootUrl = root;
    m_session.cookie = m_code->sessionCookies();
    if (same) m_session.numbers = old.numbers;
    if (!saveSession()) return ExitUsage;
    result({{QStringLiteral("user"), user}, {QStringLiteral("host"), root}},
           QStringLiteral("logged in as %1 at %2").arg(user, root));
    return ExitOk;
}

int CliRunner::info() {
    int exitCode = ExitOk;
    if (!openSession(&exitCode)) return exitCode;
    const tUserInfo u = m_code->GetUserInfos();
    if (u == tUserInfo()) return callFailed();
    const QList<QPair<QString, QString>> fields = {
        {QStringLiteral("user"), m_session.user},    {QStringLiteral("type"), u.UserType},
        {QStringLiteral("state"), u.UserStatu},      {QStringLiteral("money"), u.Money},
        {QStringLiteral("lockMoney"), u.LockMoney},  {QStringLiteral("commission"), u.fMoney},
        {QStringLiteral("points"), u.VipJiFeng},     {QStringLiteral("level"), u.VipLevel},
        {QStringLiteral("maxNumbers"), u.MaxMobNum}, {QStringLiteral("phone"), u.MobNum},
        {QStringLiteral("email"), u.Email},          {QStringLiteral("qq"), u.QQNum},
    };
    QJsonObject json;
    QStringList lines;
    for (const auto &[key, value] : fields) {
        json.insert(key, value);
        lines << key + QStringLiteral(": ") + value;
    }
    result(json, lines.join(QLatin1Char('\n')));
    return ExitOk;
}

int CliRunner::projects() {
    TProListQuery q;
    int page = 1;
    QString error;
    if (m_args.has(QStringLiteral("type"))) {
        const std::optional<int> t = intOption(m_args, QStringLiteral("type"), 0, 2, &error);
        if (!t) return usage(error);
        q.iprotype = *t;
    }
    if (m_args.has(QStringLiteral("page"))) {
        const std::optional<int> p = intOption(m_args, QStringLiteral("page"), 1, 1000000, &error);
        if (!p) return usage(error);
        page = *p;
    }
    q.SearchKey = trimBlanks(m_args.value(QStringLiteral("search")));
    q.favtype = m_args.flags.contains(QStringLiteral("favourites")) ? 1 : 0;

    int exitCode = ExitOk;
    if (!openSession(&exitCode)) return exitCode;
    const projects::PageResult r = projects::loadPage(m_code.get(), q.param(page));
    if (r.failed) return callFailed();
    q.setLoaded(page, r.total);
    for (const tProRecord &p : r.rows) {
        const QJsonObject json{{QStringLiteral("pid"), p.PID},
                               {QStringLiteral("name"), p.PName},
                               {QStringLiteral("type"), p.Protype},
                               {QStringLiteral("cost"), p.Cost},
                               {QStringLiteral("state"), p.State},
                               {QStringLiteral("url"), p.PUrl},
                               {QStringLiteral("recvMob"), p.RecvMob},
                               {QStringLiteral("info"), p.Info},
                               {QStringLiteral("favourite"), projects::isCollected(p.IsCollect)}};
        result(json, projects::rowCells(p).join(QLatin1Char('\t')));
    }
    m_err << q.pagerText() << '\n';
    m_err.flush();
    return ExitOk;
}

int CliRunner::rent() {
    QString error;
    const QString pid = trimBlanks(m_args.value(QStringLiteral("project")));
    if (pid.isEmpty()) return usage(QStringLiteral("rent needs --project PID"));
    int count = 1, op = 0;
    if (m_args.has(QStringLiteral("count"))) {
        const std::optional<int> n = intOption(m_args, QStringLiteral("count"), 1, kMaxRent, &error);
        if (!n) return usage(error);
        count = *n;
    }
    if (m_args.has(QStringLiteral("operator"))) {
        const std::optional<int> n = intOption(m_args, QStringLiteral("operator"), 0, 4, &error);
        if (!n) return usage(error);
        op = *n;
    }
    QString area[2] = {QStringLiteral("0"), QStringLiteral("0")};
    const QString areaNames[2] = {QStringLiteral("province"), QStringLiteral("city")};
    for (int k = 0; k < 2; ++k) {
        if (!m_args.has(areaNames[k])) continue;
        const std::optional<int> n =
            intOption(m_args, areaNames[k], 0, std::numeric_limits<int>::max(), &error);
        if (!n) return usage(error);
        area[k] = QString::number(*n);
    }
    const QString number = trimBlanks(m_args.value(QStringLiteral("number")));
    if (m_args.has(QStringLiteral("number"))) {
        if (!isNumberText(number)) return usage(QStringLiteral("号码不正确!"));
        if (count != 1) return usage(QStringLiteral("--number rents that one number: leave --count out"));
    }

    int exitCode = ExitOk;
    if (!openSession(&exitCode)) return exitCode;
    tGetMobParam p;
    p.o = QStringLiteral("0");
    p.pid = pid;
    p.block = QStringLiteral("0");
    p.mobienum = number;
    p.cr = QString::number(op);
    p.pr = area[0];
    p.cy = area[1];
    p.way = QStringLiteral("0");
    p.size = QString::number(count);
    // Ctrl-C or a TERM while the rent is on its way would lose numbers the service rents and charges: the
    // request runs to its end, what it rented is printed and saved, and only then does the signal act.
    const SignalsHeld held;
    const tUserInfo r = m_code->GetMobNum(p);
    if (r.RetMob == QLatin1String("-1")) {
        if (m_code->lastEnd() != TCode::CallEnd::Answered && m_code->lastOutcomeUnknown())
            return fail(
                ExitUnknown,
                QStringLiteral("no answer to the rent: numbers may be rented and charged all the same; "
                               "'quorvane-cli release --all' frees them (%1)")
                    .arg(m_code->CodeErrMsg));
        return callFailed();
    }

    // The numbers are rented and charged for: they are printed before anything else can go wrong.
    const QStringList numbers = codepage::splitRentedNumbers(r.RetMob);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const QString &n : numbers) {
        result({{QStringLiteral("number"), n},
                {QStringLiteral("project"), pid},
                {QStringLiteral("money"), r.Money},
                {QStringLiteral("lockMoney"), r.LockMoney}},
               n);
        m_session.numbers.insert(n, pid);
        m_session.rentedAt.insert(n, now);
    }
    saveSession(); // without it, wait and send need --project; the numbers are out already
    return ExitOk;
}

int CliRunner::wait() {
    const QString number = trimBlanks(m_args.args.value(0));
    int exitCode = ExitOk, limitMs = 0;
    QString pid;
    if (number.isEmpty()) return usage(QStringLiteral("the number is empty"));
    if (!prepareTask(number, &limitMs, &pid, &exitCode)) return exitCode;

    // The task polls as a number task frame does: first after one polling period, again after every answer.
    TMobTask task;
    task.sPid = pid;
    task.number = number;
    task.block = false;
    task.HideSend(0);
    QString code;
    bool arrived = false;
    QObject::connect(&task, &TMobTask::codeFound, &task, [&](const QString &c) {
        if (code.isEmpty()) code = c;
    });
    QObject::connect(&task, &TMobTask::smsArrived, &task, [&] { arrived = true; });
    QEventLoop loop;
    QObject::connect(&task, &TMobTask::smsArrived, &loop, &QEventLoop::quit);
    QObject::connect(&task, &TMobTask::pollChanged, &loop, [&] {
        if (task.ended()) loop.quit();
    });
    // An SMS charged to an earlier wait that gave up is in the records: looked for first, from the rent on.
    task.followRentedSince(m_session.rentedAt.value(number));
    runUntil(loop, limitMs, [&] { return arrived || task.ended(); });
    const bool pollFailed = task.pollFailed();
    task.Stop();

    if (!arrived) {
        if (pollFailed) return fail(ExitNetwork, TCode::defaultErrText());
        return fail(ExitTimeout, QStringLiteral("no SMS for %1 in time").arg(number));
    }
    const QString sms = task.smsTexts().value(0);
    result({{QStringLiteral("number"), number},
            {QStringLiteral("project"), pid},
            {QStringLiteral("sms"), sms},
            {QStringLiteral("code"), code}},
           code.isEmpty() ? oneLine(sms) : oneLine(sms) + QLatin1Char('\n') + code);
    if (code.isEmpty())
        return fail(ExitNoCode, QStringLiteral("no code found in the SMS (see --keys, --code-type)"));
    return ExitOk;
}

int CliRunner::release() {
    const bool all = m_args.flags.contains(QStringLiteral("all"));
    if (all && !m_args.args.isEmpty()) return usage(QStringLiteral("give numbers or --all, not both"));
    if (!all && m_args.args.isEmpty())
        return usage(QStringLiteral("usage: quorvane-cli release NUMBER... | --all"));
    int exitCode = ExitOk;
    if (!openSession(&exitCode)) return exitCode;

    if (all) {
        const tUserInfo r = m_code->RelaseMob(QString());
        if (!r.IsDispoe) return callFailed();
        m_session.numbers.clear();
        m_session.rentedAt.clear();
        saveSession();
        result({{QStringLiteral("released"), QStringLiteral("all")},
                {QStringLiteral("money"), r.Money},
                {QStringLiteral("lockMoney"), r.LockMoney}},
               QStringLiteral("all numbers released"));
        return ExitOk;
    }
    // Each number is released on its own; a failure does not keep the others rented.
    int worst = ExitOk;
    for (const QString &arg : m_args.args) {
        const QString number = trimBlanks(arg);
        const tUserInfo r = m_code->RelaseMob(number);
        if (r.IsDispoe) {
            m_session.numbers.remove(number);
            m_session.rentedAt.remove(number);
            result({{QStringLiteral("number"), number},
                    {QStringLiteral("released"), true},
                    {QStringLiteral("money"), r.Money},
                    {QStringLiteral("lockMoney"), r.LockMoney}},
                   QStringLiteral("%1 released").arg(number));
            continue;
        }
        if (m_code->releaseNotHeld()) {
            // Not (or no longer) held: a release whose answer was lost freed it already. Done, as the window
            // says.
            m_session.numbers.remove(number);
            m_session.rentedAt.remove(number);
            result({{QStringLiteral("number"), number},
                    {QStringLiteral("released"), true},
                    {QStringLiteral("held"), false}},
                   QStringLiteral("%1 is no longer held").arg(number));
            continue;
        }
        const int code = m_code->lastEnd() == TCode::CallEnd::Answered ? ExitRefused : ExitNetwork;
        fail(code, number + QStringLiteral(": ") + m_code->CodeErrMsg);
        worst = qMax(worst, code);
    }
    saveSession();
    return worst;
}

int CliRunner::blacklist() {
    const QString number = trimBlanks(m_args.args.value(0));
    QString pid;
    int exitCode = ExitOk;
    if (number.isEmpty()) return usage(QStringLiteral("the number is empty"));
    if (!openSession(&exitCode) || !projectFor(number, &pid, &exitCode)) return exitCode;
    if (!m_code->AddBlack(pid, number)) return callFailed();
    m_session.numbers.remove(number);
    saveSession();
    result({{QStringLiteral("number"), number},
            {QStringLiteral("project"), pid},
            {QStringLiteral("blacklisted"), true}},
           QStringLiteral("%1 blacklisted").arg(number));
    return ExitOk;
}

int CliRunner::send() {
    const QString number = trimBlanks(m_args.args.value(0));
    const QString to = trimBlanks(m_args.value(QStringLiteral("to")));
    const QString text = m_args.value(QStringLiteral("text"));
    int exitCode = ExitOk, limitMs = 0;
    QString pid;
    if (number.isEmpty()) return usage(QStringLiteral("the number is empty"));
    if (to.isEmpty()) return usage(QStringLiteral("send needs --to RECEIVER"));
    if (text.isEmpty()) return usage(QStringLiteral("还没输入短信内容！"));
    if (!prepareTask(number, &limitMs, &pid, &exitCode)) return exitCode;

    // A send-only task: no SMS polling, one send, then the delivery state at the task's pace.
    TMobTask task;
    task.sPid = pid;
    task.number = number;
    task.HideSend(1);
    enum class End { None, Delivered, DeliveryFailed, Refused, NoAnswer } end = End::None;
    QString reason;
    bool unknown = false; // the send got no answer after it went out: the delivery state tells
    QObject::connect(&task, &TMobTask::sendReplied, &task, [&](bool readable, int code) {
        if (!readable && task.smsSent()) {
            unknown = true;
            reason = m_prompts.lastNotice;
            return;
        }
        if (!readable)
            end = End::NoAnswer;
        else if (!codepage::sendReplyKeepsPolling(code))
            end = End::Refused;
        if (end != End::None) reason = m_prompts.lastNotice;
    });
    QObject::connect(&task, &TMobTask::statReplied, &task, [&](bool readable, int code) {
        if (!readable)
            end = End::NoAnswer;
        else if (code == 1)
            end = End::Delivered;
        else if (code == 2)
            end = End::DeliveryFailed;
        if (end == End::NoAnswer && !unknown) reason = m_prompts.lastNotice;
    });
    QEventLoop loop;
    QObject::connect(&task, &TMobTask::sendReplied, &loop, &QEventLoop::quit);
    QObject::connect(&task, &TMobTask::statReplied, &loop, &QEventLoop::quit);
    task.btnsendClick(to, text);
    runUntil(loop, limitMs, [&] { return end != End::None; });
    const QString state = task.sendText();
    task.Stop();

    switch (end) {
    case End::Delivered:
        result({{QStringLiteral("number"), number},
                {QStringLiteral("to"), to},
                {QStringLiteral("state"), QStringLiteral("delivered")}},
               state);
        return ExitOk;
    case End::DeliveryFailed:
        return fail(ExitRefused, state);
    case End::Refused:
        return fail(ExitRefused, reason);
    case End::NoAnswer:
        return fail(unknown ? ExitUnknown : ExitNetwork, reason);
    case End::None:
        break;
    }
    if (unknown) return fail(ExitUnknown, reason);
    return fail(ExitTimeout,
                QStringLiteral("the delivery of the SMS from %1 was not reported in time").arg(number));
}

int CliRunner::logout() {
    // The service has no log-out call: forgetting the cookie ends the session for this program.
    if (!CliSession::remove(m_sessionPath))
        return fail(ExitUsage, QStringLiteral("cannot remove %1").arg(m_sessionPath));
    result({{QStringLiteral("loggedOut"), true}}, QStringLiteral("logged out"));
    return ExitOk;
}

} // namespace qv::cli
