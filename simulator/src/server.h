// The HTTP side: routing, session cookies, the request log, faults and the control API.
#pragma once

#include "db.h"
#include "http_server.h"
#include "packages.h"
#include "service.h"

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>

namespace sim {

enum class SmsEncoding { Percent, PercentU, Json };
std::optional<SmsEncoding> parseSmsEncoding(const std::string &s);
std::string smsEncodingName(SmsEncoding e);

struct Options {
    int port = 0;
    std::string dbPath = ":memory:";
    uint64_t seed = 0;
    Settings settings;
    std::string packagesDir;
    std::string
        signingKey; // text of a minisign secret key without password; signs packages lacking a .minisig
    std::string packageVersion = "2.0"; // the release those signatures vouch for
    SmsEncoding smsEncoding = SmsEncoding::Percent;
    std::string tlsCert, tlsKey; // PEM files: both given, every connection is TLS
};

struct Fault {
    std::string mode; // delay, hang, status, html, close, malformed, raw, truncate, huge, trickle
    int64_t ms = 0;
    int status = 500;
    int64_t size = 20 << 20; // huge: the length of the reply
    json d;
    std::optional<std::string> body;
    int remaining = 0; // 0 = until cleared
};

class Simulator {
  public:
    explicit Simulator(const Options &opt);
    ~Simulator();

    // Binds 127.0.0.1:port (0 = any free port); returns the port or -1.
    int bind();
    void run(); // serves until stop()
    void stop();

  private:
    void dispatch(const httplib::Request &req, httplib::Response &res);
    void control(const httplib::Request &req, httplib::Response &res);
    void serviceMethod(const std::string &method, const httplib::Request &req, httplib::Response &res);
    bool serveFile(const std::string &name, httplib::Response &res);
    bool serveNoticeFile(const std::string &name, httplib::Response &res);
    // Builds a package held in memory (POST /_sim/package).
    void makePackage(const json &body, httplib::Response &res);
    // Everything but the control API: the fault, then the method or page.
    void serve(const httplib::Request &req, httplib::Response &res, std::optional<Fault> &reshape);
    // Applies the fault configured for `key`, if any; true when the reply is settled. A fault that changes
    // how the normal reply goes out (truncate, trickle) is left in `reshape`.
    bool applyFault(const std::string &key, const httplib::Request &req, httplib::Response &res,
                    std::optional<Fault> &reshape);
    // Sends the normal reply in `res` the way the fault says.
    void reshapeReply(const Fault &f, httplib::Response &res);
    void logRequest(const httplib::Request &req);
    std::string sessionUser(const httplib::Request &req);
    void resetLocked();
    bool sleepInterruptible(int64_t ms, uint64_t generation, bool untilCleared);

    Options m_opt;
    HttpServer m_svr;
    int m_port = -1;

    std::mutex m_mx; // database, service, sessions, settings, version reply
    std::mt19937_64 m_rng;
    Settings m_settings;
    SmsEncoding m_enc;
    std::unique_ptr<Db> m_db;
    std::unique_ptr<Service> m_service;
    std::map<std::string, std::string> m_sessions;
    std::string m_versionReply;
    std::map<std::string, Package> m_packages; // built through the control API, served before --packages
    struct NoticeFile {
        std::string type, data;
    };
    std::string m_noticePage;                        // empty: the built-in notice
    std::map<std::string, NoticeFile> m_noticeFiles; // served as /info/NAME beside the notice

    std::mutex m_faultMx; // faults and the wake-up of delayed/hung handlers
    std::condition_variable m_faultCv;
    std::map<std::string, Fault> m_faults;
    uint64_t m_faultGen = 0;
    std::atomic<bool> m_stopping{false};

    std::mutex m_logMx;
    std::deque<json> m_log;
    uint64_t m_logSeq = 0;
};

} // namespace sim
