// Pages, packages, the version reply, the request log, persistence, the command line and the listening
// socket.
#include "simtest.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <filesystem>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

using namespace simtest;
namespace fs = std::filesystem;

namespace {

// The process id keeps parallel runs apart, and removing the folder first clears what an earlier
// process with the same id left. Calling it twice with one tag empties the first folder, so each
// test uses its own tag.
fs::path tempDir(const char *tag) {
    fs::path p = fs::temp_directory_path() / (std::string("qvsim-") + tag + "-" + std::to_string(getpid()));
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

// Returns the exit status of the simulator, or -1 if the shell itself did not exit normally. When
// the limit strikes, timeout exits with 124, which matches none of the expected codes 0, 1 and 2.
// Arguments are wrapped in single quotes and so must not contain one.
int runSim(const std::vector<std::string> &args) {
    // A simulator that wrongly starts would never return: bound it.
    std::string cmd = "timeout 10 " + Registry::get().simBinary;
    for (const auto &a : args)
        cmd += " '" + a + "'";
    // The order matters: standard output is redirected first, so that standard error follows it to
    // /dev/null.
    cmd += " >/dev/null 2>&1";
    int st = std::system(cmd.c_str());
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

} // namespace

SIM_TEST(probeNoticeAndDownloadPages) {
    Sim &s = shared();
    auto check = s.get("/check.txt");
    CHECK_EQ(check.status, 200);
    CHECK_EQ(check.body, std::string("OK\r\n"));
    // One page under four spellings: a slash, a backslash escaped with upper and lower case hex
    // digits, and a bare backslash.
    for (const char *p :
         {"/info/client.html", "/info%5Cclient.html", "/info%5cclient.html", "/info\\client.html"}) {
        auto r = s.get(p);
        if (r.status != 200 || r.body.find("系统公告") == std::string::npos)
            fail(__FILE__, __LINE__, std::string(p) + " -> " + std::to_string(r.status));
    }
    CHECK_EQ(s.get("/htm.aspx?id=34").status, 200);
    CHECK_EQ(s.get("/htm.aspx?id=35").status, 404);
}

SIM_TEST(noticePageIsReplaceable) {
    Sim &s = shared();
    const std::string page = "<html><body><p>hostile</p><img src=\"logo.png\"></body></html>";
    json r = s.control("notice", {{"page", page},
                                  {"files",
                                   {{"logo.png", {{"type", "image/png"}, {"base64", "iVBORw0K"}}},
                                    {"style.css", {{"type", "text/css"}, {"text", "p{}"}}}}}});
    CHECK_EQ(r.value("page", ""), page);
    auto got = s.get("/info/client.html");
    CHECK_EQ(got.body, page);
    auto logo = s.get("/info/logo.png");
    CHECK_EQ(logo.status, 200);
    CHECK_EQ(logo.contentType, std::string("image/png"));
    CHECK_EQ(logo.body, std::string("\x89PNG\r\n", 6));
    CHECK_EQ(s.get("/info/style.css").body, std::string("p{}"));
    CHECK_EQ(s.get("/info/other.png").status, 404);
    CHECK_EQ(s.control("notice", {{"page", "x"}, {"files", {{"a.png", {{"base64", "not base64!"}}}}}})
                 .value("http_status", 0),
             400);
    CHECK_EQ(s.control("notice", {{"page", "x"}, {"files", {{"../a.png", {{"text", "x"}}}}}})
                 .value("http_status", 0),
             400);
    CHECK_EQ(s.get("/info/client.html").body, page); // a refused change leaves the page as it was
    s.reset();
    CHECK(s.get("/info/client.html").body.find("系统公告") != std::string::npos);
    CHECK_EQ(s.get("/info/logo.png").status, 404);
}

SIM_TEST(versionReplyIsConfigurable) {
    Sim &s = shared();
    CHECK_EQ(s.get("/version.aspx?sign=client,1.0|update,1.0").body, std::string(""));
    // Two name=address entries joined by a backtick. The port is read at run time because it is
    // not fixed.
    std::string reply = "client=http://127.0.0.1:" + std::to_string(s.port()) +
                        "/packages/update.zip`update=http://127.0.0.1:" + std::to_string(s.port()) +
                        "/packages/up.zip";
    CHECK_EQ(s.control("version", {{"reply", reply}}).value("reply", ""), reply);
    CHECK_EQ(s.get("/version.aspx?sign=client,1.0|update,").body, reply);
    CHECK_EQ(s.control("version", {}, "GET").value("reply", ""), reply);
    // Reset must also drop the configured reply, which the empty body below confirms.
    s.reset();
    CHECK_EQ(s.get("/version.aspx?sign=client,1.0").body, std::string(""));
}

SIM_TEST(requestLogRecordsAndClears) {
    Sim &s = shared();
    std::string c = s.login("demo001");
    s.call("GetUserInfo", nullptr, c);
    s.get("/check.txt");
    json log = s.control("log", {}, "GET");
    // The login, the GetUserInfo call and the page make three. The count holds only if the log was
    // empty at the start and control calls are not logged.
    CHECK_EQ(log.size(), 3u);
    CHECK_EQ(log[0].value("method", ""), std::string("POST"));
    CHECK_EQ(log[0].value("path", ""), std::string("/webservice.asmx/CheckLogin"));
    CHECK_EQ(json::parse(log[0].value("body", "{}")).value("name", ""), std::string("demo001"));
    // The value returned by login is the whole Cookie header, so it can be compared as it stands.
    CHECK_EQ(log[1]["headers"].value("Cookie", ""), c);
    CHECK(log[1]["headers"].value("Content-Type", "").rfind("application/json", 0) == 0);
    CHECK(!log[1]["headers"].contains("REMOTE_ADDR"));
    CHECK_EQ(log[2].value("method", ""), std::string("GET"));
    CHECK(log[0].value("seq", 0) < log[2].value("seq", 0));
    // Reading with clear=1 returns the entries and then empties the log. Still three here, so the
    // earlier read neither removed nor added one.
    CHECK_EQ(s.control("log?clear=1", {}, "GET").size(), 3u);
    CHECK_EQ(s.control("log", {}, "GET").size(), 0u);
    // Puts an entry back first; otherwise the log would already be empty and the DELETE would
    // prove nothing.
    s.get("/check.txt");
    s.control("log", {}, "DELETE");
    CHECK_EQ(s.control("log", {}, "GET").size(), 0u);
}

SIM_TEST(packagesAreServedSafely) {
    // The packages folder and, beside it, a file only a traversal could reach; both unique to this run, so
    // that parallel runs neither share nor remove each other's file.
    fs::path root = tempDir("pk");
    // Served from one level below root, so that a single ".." leads to the secret file.
    fs::path dir = root / "packages";
    fs::create_directories(dir);
    std::string payload(150000, 'z');
    { std::ofstream(dir / "update.zip", std::ios::binary) << payload; }
    const std::string secretName = "secret-" + std::to_string(getpid()) + ".txt";
    const std::string secret = "not to be served " + std::to_string(getpid());
    { std::ofstream(root / secretName) << secret; }
    std::string onDisk;
    std::getline(std::ifstream(dir / ".." / secretName), onDisk);
    CHECK_EQ(onDisk, secret); // the traversal target exists and holds the text
    // Port 0 lets the system choose a free port, and p.port() gives the one in use.
    PrivateSim p({"--port", "0", "--packages", dir.string()});
    Sim s(p.port());
    CHECK_EQ(s.get("/packages/update.zip").body, payload);
    CHECK_EQ(s.get("/update.zip").body, payload);
    CHECK_EQ(s.get("/packages/missing.zip").status, 404);
    // The same climb with plain dots, escaped dots and an escaped slash, then from the top level,
    // where package files are served too.
    for (const std::string &path : {"/packages/../" + secretName, "/packages/%2e%2e/" + secretName,
                                    "/packages/..%2f" + secretName, "/..%2f" + secretName}) {
        auto r = s.get(path);
        // The body is checked apart from the status, so that an error reply carrying the text is
        // caught as well.
        CHECK(r.body.find(secret) == std::string::npos);
        CHECK(r.status != 200);
    }
    // Stopped before the folder it serves is removed.
    CHECK_EQ(p.stop(), 0);
    fs::remove_all(root);
}

SIM_TEST(databaseFileKeepsStateAcrossRuns) {
    fs::path dir = tempDir("db");
    std::string db = (dir / "sim.db").string();
    {
        PrivateSim p({"--port", "0", "--db", db});
        Sim s(p.port());
        std::string c = s.login("demo001");
        CHECK_EQ(s.call("ChangePwd", {{"NewPwd", "kept-pass"}, {"OldPwd", "demo123456"}}, c).d, json(true));
        // The first process must have ended before the second opens the same database file.
        CHECK_EQ(p.stop(), 0);
    }
    {
        PrivateSim p({"--port", "0", "--db", db});
        Sim s(p.port());
        CHECK(!s.login("demo001", "kept-pass").empty());
        // The old password must fail: had the second start seeded the accounts again, it would
        // work.
        CHECK(s.login("demo001").empty());
        // Reset brings back the seeded password even when the state lives in a file.
        s.reset();
        CHECK(!s.login("demo001").empty());
        CHECK_EQ(p.stop(), 0);
    }
    fs::remove_all(dir);
}

SIM_TEST(seedMakesRunsRepeatable) {
    auto numbers = [] {
        // Each call starts a fresh process with the same seed. The 0-0 delay lets the message be
        // fetched at once, so timing cannot make the two runs differ.
        PrivateSim p({"--port", "0", "--seed", "42", "--sms-delay", "0-0"});
        Sim s(p.port());
        std::string c = s.login("demo001");
        json r = s.call("GetMobileNum",
                        {{"o", "0"},
                         {"pid", "1001"},
                         {"block", "0"},
                         {"mobienum", ""},
                         {"cr", "0"},
                         {"pr", "0"},
                         {"cy", "0"},
                         {"way", "0"},
                         {"size", "3"}},
                        c)
                     .inner();
        std::string nums = r.value("data", "");
        // Numbers are separated by semicolons. With only one, find returns npos and substr keeps
        // the whole text.
        std::string first = nums.substr(0, nums.find(';'));
        std::string sms = s.call("GetMsg", {{"o", "1"}, {"pid", "1001"}, {"mobienum", first}}, c).body;
        return nums + "|" + sms;
    };
    std::string a = numbers(), b = numbers();
    CHECK_EQ(a, b);
    // Two equally empty results would also compare equal, so the text must contain something
    // expected.
    CHECK(a.find("code") != std::string::npos);
}

// Exit status 2 means a bad command line, 1 a valid one that could not start, such as an unusable
// database path or a port already taken, and 0 a normal end.
SIM_TEST(commandLineAndSignals) {
    CHECK_EQ(runSim({"--bogus"}), 2);
    // Ports end at 65535. Below, "500" is not a range and "9-3" has its lower bound above its
    // upper one.
    CHECK_EQ(runSim({"--port", "70000"}), 2);
    CHECK_EQ(runSim({"--sms-delay", "500"}), 2);
    CHECK_EQ(runSim({"--sms-delay", "9-3"}), 2);
    CHECK_EQ(runSim({"--sms-encoding", "base64"}), 2);
    CHECK_EQ(runSim({"--db", "/nonexistent-dir/x/y.db"}), 1);
    CHECK_EQ(runSim({"--help"}), 0);

    PrivateSim busy({"--port", "0"});
    CHECK_EQ(runSim({"--port", std::to_string(busy.port())}), 1);

    PrivateSim p({"--port", "0", "--sms-encoding", "json"});
    Sim s(p.port());
    CHECK_EQ(s.control("config", {}, "GET").value("sms_encoding", ""), std::string("json"));
    CHECK_EQ(s.control("config", {{"sms_delay", "10-20"}}).value("sms_delay", ""), std::string("10-20"));
    // The signal is sent directly, and stop then collects the exit status: an interrupt must count
    // as a normal end.
    kill(p.pid(), SIGINT);
    CHECK_EQ(p.stop(), 0);
}

SIM_TEST(burstOfConnectionsIsAcceptedWithoutRetries) {
    // Many connection attempts at once, before the server can accept any: each one's handshake completes
    // on its first try. A short listen queue drops the rest, and TCP sends their SYN again a second later.
    Sim &s = shared();
    constexpr int kBurst = 64;
    std::vector<int> fds;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(s.port()));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int i = 0; i < kBurst; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        CHECK(fd >= 0);
        if (fd < 0) break;
        const int r = ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        CHECK(r == 0 || errno == EINPROGRESS);
        fds.push_back(fd);
    }
    // Connected, or given up on after a retry would long have happened.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (int fd : fds) {
        pollfd p{fd, POLLOUT, 0};
        while (::poll(&p, 1, 50) == 0 && std::chrono::steady_clock::now() < deadline) {
        }
        int err = -1;
        socklen_t len = sizeof err;
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
        CHECK_EQ(err, 0);
        tcp_info info{};
        len = sizeof info;
        CHECK_EQ(::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &len), 0);
        CHECK_EQ(int(info.tcpi_total_retrans), 0);
    }
    for (int fd : fds)
        ::close(fd);
    // The server still answers as before.
    CHECK_EQ(s.get("/check.txt").status, 200);
}

// The control API drives the simulator (its notice page, version reply, request log with log-in bodies):
// only the simulator's own local clients may use it, never a web page the user happens to open.
namespace {
struct Asked {
    const char *what;
    std::string verb, path, host, origin, type, body;
    int status;
};

// One request as written, on a connection of its own; the reply's status and body.
std::pair<int, std::string> rawReply(int port, const std::string &request) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reply;
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size())) {
        char buf[4096];
        ssize_t n;
        while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0)
            reply.append(buf, size_t(n));
    }
    ::close(fd);
    int status = 0;
    if (reply.rfind("HTTP/1.", 0) == 0 && reply.size() > 12) status = std::atoi(reply.c_str() + 9);
    const size_t body = reply.find("\r\n\r\n");
    return {status, body == std::string::npos ? std::string() : reply.substr(body + 4)};
}

int rawStatus(int port, const std::string &request) {
    return rawReply(port, request).first;
}

std::pair<int, std::string> ask(Sim &s, const Asked &a) {
    std::string req = a.verb + " " + a.path + " HTTP/1.1\r\nConnection: close\r\n";
    if (!a.host.empty()) req += "Host: " + a.host + "\r\n";
    if (!a.origin.empty()) req += "Origin: " + a.origin + "\r\n";
    if (!a.type.empty()) req += "Content-Type: " + a.type + "\r\n";
    if (a.verb != "GET") req += "Content-Length: " + std::to_string(a.body.size()) + "\r\n";
    return rawReply(s.port(), req + "\r\n" + a.body);
}
} // namespace

SIM_TEST(controlApiAnswersOnlyItsOwnLocalClients) {
    Sim &s = shared();
    s.login("demo001"); // the log now holds a log-in body with its password
    const std::string port = std::to_string(s.port());
    const std::string own = "127.0.0.1:" + port;
    const std::string json = "application/json";
    const std::string setReply = R"({"reply":"client=http://evil.example/update.zip`update="})";
    const std::vector<Asked> cases = {
        {"own address", "GET", "/_sim/log", own, "", "", "", 200},
        {"localhost", "GET", "/_sim/log", "localhost:" + port, "", "", "", 200},
        {"localhost in capitals", "GET", "/_sim/log", "LocalHost:" + port, "", "", "", 200},
        {"DNS rebinding", "GET", "/_sim/log", "rebind.attacker.example:" + port, "", "", "", 403},
        {"rebinding without port", "GET", "/_sim/log", "rebind.attacker.example", "", "", "", 403},
        {"own address without port", "GET", "/_sim/log", "127.0.0.1", "", "", "", 403},
        {"another port", "GET", "/_sim/log", "127.0.0.1:1", "", "", "", 403},
        {"a name ending like ours", "GET", "/_sim/log", "evil127.0.0.1:" + port, "", "", "", 403},
        {"own origin", "POST", "/_sim/version", own, "http://" + own, json, setReply, 200},
        {"own origin, localhost", "GET", "/_sim/log", own, "http://localhost:" + port, "", "", 200},
        {"foreign origin", "POST", "/_sim/version", own, "http://evil.example", json, setReply, 403},
        {"foreign origin, reading", "GET", "/_sim/log", own, "https://evil.example", "", "", 403},
        {"null origin", "POST", "/_sim/version", own, "null", json, setReply, 403},
        {"origin of another port", "GET", "/_sim/log", own, "http://127.0.0.1:1", "", "", 403},
        {"JSON with charset", "POST", "/_sim/version", own, "", "application/json; charset=utf-8", setReply,
         200},
        {"text body", "POST", "/_sim/version", own, "", "text/plain", setReply, 403},
        {"form body", "POST", "/_sim/version", own, "", "application/x-www-form-urlencoded", setReply, 403},
        {"body without type", "POST", "/_sim/version", own, "", "", setReply, 403},
        {"no body, no type", "POST", "/_sim/log/clear", own, "", "", "", 200},
    };
    for (const Asked &a : cases) {
        s.control("version", {{"reply", ""}});
        s.login("demo001");
        const auto [status, body] = ask(s, a);
        if (status != a.status)
            fail(__FILE__, __LINE__, std::string(a.what) + ": status " + std::to_string(status));
        if (a.status == 403) {
            // Refused means nothing read and nothing changed.
            CHECK(body.find("demo123456") == std::string::npos);
            CHECK_EQ(s.get("/version.aspx?sign=client,1.0|update,").body, std::string(""));
        }
    }
    // Without any Host (HTTP/1.0): refused.
    CHECK_EQ(rawStatus(s.port(), "GET /_sim/log HTTP/1.0\r\n\r\n"), 403);
    CHECK_EQ(rawStatus(s.port(), "GET /_sim/log HTTP/1.0\r\nHost: " + own + "\r\n\r\n"), 200);
    // Two Host headers: refused.
    CHECK_EQ(rawStatus(s.port(), "GET /_sim/log HTTP/1.1\r\nHost: " + own +
                                     "\r\nHost: evil.example\r\n"
                                     "Connection: close\r\n\r\n"),
             403);
}

// The service itself answers its clients as before, whatever their Host and Origin.
SIM_TEST(serviceAnswersWhateverTheHost) {
    Sim &s = shared();
    httplib::Headers h{{"Host", "service.example.com"}, {"Origin", "http://other.example"}};
    auto page = s.http().Get("/check.txt", h);
    CHECK(page && page->status == 200);
    auto login = s.http().Post("/webservice.asmx/CheckLogin", h,
                               R"({"name":"demo001","pwd":"demo123456","Sign":"0"})", "text/plain");
    CHECK(login && login->status == 200 && login->body.find("\"d\"") != std::string::npos);
}

SIM_MAIN
