// quorvane-sim: a local stand-in for the SMS verification-code service, for the run command and tests.
#include "server.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <pthread.h>
#include <random>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

void usage() {
    std::cerr << "usage: quorvane-sim [--port N] [--db FILE] [--seed N] [--sms-delay MIN_MS-MAX_MS]\n"
                 "                    [--packages DIR] [--signing-key FILE] [--package-version V]\n"
                 "                    [--sms-encoding percent|percent-u|json]\n"
                 "                    [--tls-cert FILE --tls-key FILE]\n";
}

// Comparing used with the length rejects trailing characters such as "80x", which stoll alone
// would accept. out may already be overwritten when this returns false.
bool parseInt(const std::string &s, long long lo, long long hi, long long &out) {
    try {
        size_t used = 0;
        out = std::stoll(s, &used);
        return used == s.size() && out >= lo && out <= hi;
    } catch (...) {
        return false;
    }
}

} // namespace

int main(int argc, char **argv) {
    sim::Options opt;
    opt.seed = std::random_device{}();
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << "quorvane-sim: " << a << " needs a value\n";
                usage();
                std::exit(2);
            }
            return argv[++i];
        };
        long long n = 0;
        if (a == "--port") {
            if (!parseInt(value(), 0, 65535, n)) return usage(), 2;
            opt.port = static_cast<int>(n);
        } else if (a == "--db") {
            opt.dbPath = value();
        } else if (a == "--seed") {
            if (!parseInt(value(), 0, LLONG_MAX, n)) return usage(), 2;
            opt.seed = static_cast<uint64_t>(n);
        } else if (a == "--sms-delay") {
            std::string v = value();
            auto dash = v.find('-');
            long long lo = 0, hi = 0;
            if (dash == std::string::npos || !parseInt(v.substr(0, dash), 0, 3600000, lo) ||
                !parseInt(v.substr(dash + 1), lo, 3600000, hi))
                return usage(), 2;
            opt.settings.delayMin = static_cast<int>(lo);
            opt.settings.delayMax = static_cast<int>(hi);
        } else if (a == "--packages") {
            opt.packagesDir = value();
        } else if (a == "--signing-key") {
            std::ifstream in(value());
            std::ostringstream ss;
            ss << in.rdbuf();
            if (!in) return usage(), 2;
            opt.signingKey = ss.str();
        } else if (a == "--package-version") {
            opt.packageVersion = value();
            if (opt.packageVersion.empty()) return usage(), 2;
        } else if (a == "--sms-encoding") {
            auto e = sim::parseSmsEncoding(value());
            if (!e) return usage(), 2;
            opt.smsEncoding = *e;
        } else if (a == "--tls-cert") {
            opt.tlsCert = value();
        } else if (a == "--tls-key") {
            opt.tlsKey = value();
        } else if (a == "--help" || a == "-h") {
            usage();
            return 0;
        } else {
            std::cerr << "quorvane-sim: unknown option " << a << "\n";
            usage();
            return 2;
        }
    }

    // Signals are taken by sigwait below; every thread started from here on inherits the mask.
    std::signal(SIGPIPE, SIG_IGN);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);

    std::unique_ptr<sim::Simulator> server;
    try {
        server = std::make_unique<sim::Simulator>(opt);
    } catch (const std::exception &e) {
        std::cerr << "quorvane-sim: " << e.what() << "\n";
        return 1;
    }
    int port = server->bind();
    if (port <= 0) {
        std::cerr << "quorvane-sim: cannot listen on 127.0.0.1:" << opt.port << "\n";
        return 1;
    }
    std::printf("listening on 127.0.0.1:%d\n", port);
    std::fflush(stdout);

    std::thread serving([&] {
        server->run();
        kill(getpid(), SIGTERM); // the server ended by itself: let main finish too
    });
    int sig = 0;
    sigwait(&set, &sig);
    // Idle keep-alive connections end within the keep-alive time-out; never hang around longer than that.
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::seconds(10));
        std::_Exit(0);
    }).detach();
    server->stop();
    serving.join();
    server.reset();
    return 0;
}
