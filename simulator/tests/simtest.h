// A small harness for the simulator's own HTTP tests: a test registry, checks, and helpers that talk
// to a running quorvane-sim (the shared fixture's, or a private one started by the test).
#pragma once

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace simtest {

using json = nlohmann::json;

// State shared by the registration objects, the checks and runAll: the tests in order of
// registration, the count of failed checks, and the options from the command line.
struct Registry {
    std::vector<std::pair<std::string, std::function<void()>>> tests;
    int failures = 0;
    std::string current;
    std::string portFile;
    std::string simBinary;
    // A function-local static is built on first use, so Add objects can register during static
    // initialization whatever order they are constructed in.
    static Registry &get() {
        static Registry r;
        return r;
    }
};

struct Add {
    Add(const char *name, std::function<void()> fn) {
        Registry::get().tests.emplace_back(name, std::move(fn));
    }
};

// Two levels are needed because ## pastes its operands unexpanded; the outer macro lets its
// arguments expand first.
#define SIM_CAT2(a, b) a##b
#define SIM_CAT(a, b) SIM_CAT2(a, b)
// Declares the function, registers it through a static Add object, then opens the definition whose
// body follows the macro. SIM_TEST(transferRules) creates add_transferRules, and "transferRules"
// is also the name that selects the test on the command line.
#define SIM_TEST(name)                                                                                       \
    static void name();                                                                                      \
    static simtest::Add SIM_CAT(add_, name)(#name, name);                                                    \
    static void name()

// Only counts and prints; it doesn't throw, so a test goes on after a failed check and can report
// several.
inline void fail(const char *file, int line, const std::string &what) {
    ++Registry::get().failures;
    std::cerr << file << ":" << line << ": FAIL in " << Registry::get().current << ": " << what << "\n";
}

#define CHECK(cond)                                                                                          \
    do {                                                                                                     \
        if (!(cond)) simtest::fail(__FILE__, __LINE__, #cond);                                               \
    } while (0)

// Each operand is evaluated once and held in a local. This matters because the operands are often
// service calls that change balances, and the failure text needs the values again.
#define CHECK_EQ(a, b)                                                                                       \
    do {                                                                                                     \
        auto va_ = (a);                                                                                      \
        auto vb_ = (b);                                                                                      \
        if (!(va_ == vb_)) {                                                                                 \
            std::ostringstream os_;                                                                          \
            os_ << #a << " == " << #b << " (" << ::simtest::show(va_) << " vs " << ::simtest::show(vb_)      \
                << ")";                                                                                      \
            simtest::fail(__FILE__, __LINE__, os_.str());                                                    \
        }                                                                                                    \
    } while (0)

template <class T> std::string show(const T &v) {
    std::ostringstream os;
    os << v;
    return os.str();
}
// Chosen over the template for json values. Strings keep their quotes, so the text "0" and the
// number 0 look different in a failure message.
inline std::string show(const json &v) {
    return v.dump();
}

// A reply of the service: HTTP status, raw body, and "d" when the body is an envelope.
struct Reply {
    // Stays 0 when no HTTP reply came back at all.
    int status = 0;
    std::string body;
    std::string setCookie;
    std::string contentType;
    json d;
    bool ok() const { return status == 200; }
    // The JSON text inside "d", parsed.
    json inner() const {
        // Gives a null json when "d" is not a string or doesn't parse. Calling value() on that
        // null throws, which runAll records as a failure of the test.
        if (!d.is_string()) return json();
        try {
            return json::parse(d.get<std::string>());
        } catch (...) {
            return json();
        }
    }
};

class Sim {
  public:
    explicit Sim(int port) : m_port(port), m_cli("127.0.0.1", port) {
        m_cli.set_connection_timeout(5);
        m_cli.set_read_timeout(20);
    }
    int port() const { return m_port; }
    httplib::Client &http() { return m_cli; }

    // Sends the cookie text as given and never throws for a missing or odd reply: without a reply
    // the status stays 0, and a body that isn't an envelope leaves "d" null while the raw body is
    // still kept.
    Reply raw(const std::string &path, const std::string &body, const std::string &cookie = {},
              const std::string &contentType = "application/json;charset=utf-8") {
        httplib::Headers h;
        if (!cookie.empty()) h.emplace("Cookie", cookie);
        auto r = m_cli.Post(path, h, body, contentType);
        Reply out;
        if (!r) return out;
        out.status = r->status;
        out.body = r->body;
        out.setCookie = r->get_header_value("Set-Cookie");
        out.contentType = r->get_header_value("Content-Type");
        try {
            auto j = json::parse(r->body);
            if (j.is_object() && j.contains("d")) out.d = j["d"];
        } catch (...) {
        }
        return out;
    }
    Reply call(const std::string &method, const json &body, const std::string &cookie = {}) {
        // A null body is sent as zero bytes, not as the text "null"; this serves methods called
        // without arguments.
        return raw("/webservice.asmx/" + method, body.is_null() ? std::string() : body.dump(), cookie);
    }
    // Fills status, body and content type only; "d" and the cookie stay empty even if the page is
    // JSON.
    Reply get(const std::string &path) {
        auto r = m_cli.Get(path);
        Reply out;
        if (!r) return out;
        out.status = r->status;
        out.body = r->body;
        out.contentType = r->get_header_value("Content-Type");
        return out;
    }
    json control(const std::string &what, const json &body = json::object(),
                 const std::string &verb = "POST") {
        // The body goes out with POST only; GET and DELETE ignore it.
        httplib::Result r = verb == "GET"      ? m_cli.Get("/_sim/" + what)
                            : verb == "DELETE" ? m_cli.Delete("/_sim/" + what)
                                               : m_cli.Post("/_sim/" + what, body.dump(), "application/json");
        if (!r) return json{{"error", "no reply"}};
        try {
            json j = json::parse(r->body);
            // The status is added only to an object that came with something other than 200, so a
            // test can check the code beside the error text.
            if (r->status != 200 && j.is_object()) j["http_status"] = r->status;
            return j;
        } catch (...) {
            return json{{"error", r->body}};
        }
    }
    void reset() {
        auto r = control("reset");
        // Throws instead of counting a failed check: a test that ran on leftover data would give
        // misleading results, so it ends here.
        if (!r.is_object() || !r.value("ok", false)) throw std::runtime_error("reset failed: " + r.dump());
    }
    // Logs in and returns the raw Set-Cookie text, the way the client keeps it.
    std::string login(const std::string &name, const std::string &pwd = "demo123456") {
        auto r = call("CheckLogin", {{"name", name}, {"pwd", pwd}, {"Sign", "0"}});
        return r.setCookie;
    }

  private:
    int m_port;
    httplib::Client m_cli;
};

// A simulator of our own, for tests that need other options than the shared fixture's.
class PrivateSim {
  public:
    // Starts the simulator as a child with its standard output on a pipe, then blocks until the
    // first line arrives. That line carries the port, so the object is usable once the constructor
    // returns.
    explicit PrivateSim(const std::vector<std::string> &args) {
        int fds[2];
        if (pipe(fds) != 0) throw std::runtime_error("pipe");
        m_pid = fork();
        if (m_pid == 0) {
            dup2(fds[1], 1);
            close(fds[0]);
            close(fds[1]);
            // execv wants writable char pointers, so they point into local copies that live until
            // the process image is replaced.
            std::vector<char *> argv;
            std::string bin = Registry::get().simBinary;
            argv.push_back(bin.data());
            std::vector<std::string> copy = args;
            for (auto &a : copy)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(bin.c_str(), argv.data());
            // Reached only if execv failed. _exit leaves without running the exit handlers and
            // stream flushes inherited from the parent.
            _exit(127);
        }
        // The parent must drop its write end, or the read loop would never see end of file when
        // the child dies early.
        close(fds[1]);
        std::string line;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            line += c;
        close(fds[0]);
        const std::string prefix = "listening on 127.0.0.1:";
        // A failed start closes the pipe without the expected line, so it ends here with whatever
        // text was read.
        if (line.rfind(prefix, 0) != 0) throw std::runtime_error("private simulator did not start: " + line);
        m_port = std::stoi(line.substr(prefix.size()));
    }
    ~PrivateSim() { stop(); }
    int port() const { return m_port; }
    pid_t pid() const { return m_pid; }
    // Sends SIGTERM and waits; returns the exit status, or -1 when it had to be killed.
    int stop(int waitMs = 12000) {
        if (m_pid <= 0) return m_status;
        kill(m_pid, SIGTERM);
        int st = 0;
        for (int waited = 0; waited < waitMs; waited += 20) {
            if (waitpid(m_pid, &st, WNOHANG) == m_pid) {
                m_pid = -1;
                // Death by a signal is reported the way shells do it, so an unhandled SIGTERM (15)
                // gives 143.
                m_status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
                return m_status;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        kill(m_pid, SIGKILL);
        // SIGKILL can't be caught, so this blocking wait ends and leaves no zombie.
        waitpid(m_pid, &st, 0);
        m_pid = -1;
        m_status = -1;
        return m_status;
    }

  private:
    pid_t m_pid = -1;
    int m_port = 0;
    int m_status = -1;
};

inline int sharedPort() {
    std::ifstream in(Registry::get().portFile);
    int port = 0;
    in >> port;
    // A missing or empty file leaves the port at 0 and ends here too.
    if (port <= 0) throw std::runtime_error("no port in " + Registry::get().portFile);
    return port;
}

// The shared fixture's simulator, reset to its demo data.
inline Sim &shared() {
    // Built at the first call from a test, after runAll has read --port-file. The connection is
    // kept, but the reset below runs on every call, so each test that calls this starts from the
    // same data.
    static Sim s(sharedPort());
    s.reset();
    return s;
}

inline int runAll(int argc, char **argv) {
    auto &reg = Registry::get();
    std::string only;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--port-file" && i + 1 < argc)
            reg.portFile = argv[++i];
        else if (a == "--sim" && i + 1 < argc)
            reg.simBinary = argv[++i];
        else
            only = a;
    }
    int run = 0;
    for (auto &[name, fn] : reg.tests) {
        if (!only.empty() && name != only) continue;
        reg.current = name;
        // Comparing the count before and after decides PASS or FAIL, since checks don't stop the
        // test.
        int before = reg.failures;
        // An exception ends only the test that threw it and counts as one failure; the remaining
        // tests still run.
        try {
            fn();
        } catch (const std::exception &e) {
            fail(__FILE__, __LINE__, std::string("exception: ") + e.what());
        }
        ++run;
        std::cout << (reg.failures == before ? "PASS   " : "FAIL!  ") << name << std::endl;
    }
    std::cout << run << " tests, " << reg.failures << " failed checks" << std::endl;
    // Running nothing is a failure as well, so a mistyped test name can't pass unnoticed.
    return reg.failures == 0 && run > 0 ? 0 : 1;
}

} // namespace simtest

#define SIM_MAIN                                                                                             \
    int main(int argc, char **argv) {                                                                        \
        return simtest::runAll(argc, argv);                                                                  \
    }
