#include "server.h"

#include "control_guard.h"

#include "store.h"
#include "util.h"

#include <dirent.h>
#include <fstream>
#include <netinet/in.h>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>

namespace sim {

using httplib::Request;
using httplib::Response;

namespace {

const char *kCookieName = "QVSESSION";
const char *kJsonType = "application/json; charset=utf-8";
const char *kHtmlType = "text/html; charset=utf-8";

const char *kNoticePage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>系统公告</title>
<style>body{font:13px sans-serif;margin:8px;color:#333}h3{color:#c00;margin:4px 0}a{color:#06c}</style></head>
<body><h3>系统公告</h3>
<p>欢迎使用短信验证码平台！新用户注册即可使用，充值请在“在线充值”页面填写支付宝或财付通订单号。</p>
<p>号码资源每日更新，如遇缺号请稍后再试。</p>
<p><a href="http://www.quorvane.example/help" target="_blank">查看帮助</a></p>
</body></html>
)";

const char *kDownloadPage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>下载最新版本</title></head>
<body><h2>下载最新版本</h2><p>自动升级失败时，请在此下载最新版本的客户端并手动安装。</p>
<p><a href="/packages/update.zip">下载客户端</a></p></body></html>
)";

// Default body of the "status" and "html" faults when the test gives none.
const char *kErrorPage = R"(<!DOCTYPE html>
<html><head><title>Runtime Error</title></head>
<body><h1>Server Error in '/' Application.</h1><h2><i>Runtime Error</i></h2>
<p>An application error occurred on the server.</p></body></html>
)";

// Shapes a failure as an ASP.NET script service does, with status 500, the "jsonerror" header and
// a JSON body. Both failed service calls and exceptions that escape a handler end up here.
void jsonError(Response &res, const std::string &msg, const std::string &type) {
    res.status = 500;
    res.set_header("jsonerror", "true");
    res.set_content(jsonText({{"Message", msg}, {"StackTrace", ""}, {"ExceptionType", type}}), kJsonType);
}

// Ends the TCP connection that carries `req` without a reply: the peer sees the connection close.
bool closeConnectionOf(const Request &req) {
    // The request carries only port numbers, not its socket, so the process's own descriptors are
    // searched for the one whose two ports match.
    DIR *dir = opendir("/proc/self/fd");
    if (!dir) return false;
    bool done = false;
    while (dirent *e = readdir(dir)) {
        int fd = std::atoi(e->d_name);
        // Skips the standard streams, and also the "." and ".." entries, which atoi turns into 0.
        if (fd <= 2) continue;
        sockaddr_in local{}, peer{};
        socklen_t ll = sizeof local, pl = sizeof peer;
        if (getsockname(fd, reinterpret_cast<sockaddr *>(&local), &ll) != 0 || local.sin_family != AF_INET)
            continue;
        // The listening socket shares the local port but has no peer, so it drops out here.
        if (getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &pl) != 0) continue;
        if (ntohs(local.sin_port) == req.local_port && ntohs(peer.sin_port) == req.remote_port) {
            // Shutting down instead of closing leaves the descriptor to httplib, which still owns
            // it. Closing it here could let its number be reused while httplib goes on using it.
            shutdown(fd, SHUT_RDWR);
            done = true;
            break;
        }
    }
    closedir(dir);
    return done;
}

// Allows letters, digits, dot, underscore and dash, up to 128 characters. No slash passes, and
// neither does a leading or double dot, so a name joined to the package folder cannot lead out of
// it: "update.zip" is accepted, "a/b" and ".zip" are not.
bool safeFileName(const std::string &n) {
    if (n.empty() || n.size() > 128 || n[0] == '.') return false;
    for (char c : n)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-')) return false;
    return n.find("..") == std::string::npos;
}

} // namespace

// Exact, case-sensitive counterpart of smsEncodingName; an unknown name gives nothing, which the
// control interface reports as a bad request.
std::optional<SmsEncoding> parseSmsEncoding(const std::string &s) {
    if (s == "percent") return SmsEncoding::Percent;
    if (s == "percent-u") return SmsEncoding::PercentU;
    if (s == "json") return SmsEncoding::Json;
    return std::nullopt;
}

std::string smsEncodingName(SmsEncoding e) {
    switch (e) {
    case SmsEncoding::Percent:
        return "percent";
    case SmsEncoding::PercentU:
        return "percent-u";
    case SmsEncoding::Json:
        return "json";
    }
    return "percent";
}

Simulator::Simulator(const Options &opt)
    : m_opt(opt), m_rng(opt.seed), m_settings(opt.settings), m_enc(opt.smsEncoding) {
    m_db = std::make_unique<Db>(opt.dbPath);
    m_db->execScript("PRAGMA journal_mode=WAL");
    createSchema(*m_db);
    if (!hasData(*m_db)) loadDemo(*m_db);
    m_service = std::make_unique<Service>(*m_db, m_rng, m_settings);
    if (!opt.tlsCert.empty() || !opt.tlsKey.empty()) {
        std::string error;
        if (opt.tlsCert.empty() || opt.tlsKey.empty())
            throw std::runtime_error("TLS needs both a certificate and a key");
        if (!m_svr.enableTls(opt.tlsCert, opt.tlsKey, error)) throw std::runtime_error(error);
    }

    // Each kept-alive connection holds a thread for as long as it lives: room for a client that spreads its
    // polls over many connections, beside the tests' own.
    m_svr.new_task_queue = [] { return new httplib::ThreadPool(160); };
    m_svr.set_keep_alive_max_count(100000);
    // httplib's default also sets SO_REUSEPORT, which would let a second simulator share a busy port.
    m_svr.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    m_svr.set_payload_max_length(1 << 20);
    auto h = [this](const Request &req, Response &res) { dispatch(req, res); };
    m_svr.Get(".*", h);
    m_svr.Post(".*", h);
    m_svr.Put(".*", h);
    m_svr.Delete(".*", h);
    m_svr.Patch(".*", h);
    m_svr.Options(".*", h);
    m_svr.set_exception_handler([](const Request &, Response &res, std::exception_ptr ep) {
        std::string what = "internal error";
        try {
            if (ep) std::rethrow_exception(ep);
        } catch (const std::exception &e) {
            what = e.what();
        } catch (...) {
        }
        jsonError(res, what, "System.Exception");
    });
}

Simulator::~Simulator() = default;

int Simulator::bind() {
    if (m_opt.port == 0)
        m_port = m_svr.bind_to_any_port("127.0.0.1");
    else
        m_port = m_svr.bind_to_port("127.0.0.1", m_opt.port) ? m_opt.port : -1;
    if (m_port > 0) m_svr.widenBacklog();
    return m_port;
}

// Blocks the calling thread until stop is called from another one.
void Simulator::run() {
    m_svr.listen_after_bind();
}

// The flag is set under the fault mutex so that a sleeper cannot test it, miss the change and then
// wait through the notification. Sleepers are woken before the server is stopped, since a handler
// held by a "hang" would otherwise keep its worker thread busy for up to a day.
void Simulator::stop() {
    {
        std::lock_guard<std::mutex> lk(m_faultMx);
        m_stopping = true;
    }
    m_faultCv.notify_all();
    m_svr.stop();
}

void Simulator::logRequest(const Request &req) {
    json headers = json::object();
    for (const auto &[k, v] : req.headers) {
        // httplib adds the connection's addresses as pseudo headers; they were not received.
        if (k == "LOCAL_ADDR" || k == "LOCAL_PORT" || k == "REMOTE_ADDR" || k == "REMOTE_PORT") continue;
        // Repeated headers are joined into one entry: two Cookie headers "a=1" and "b=2" are
        // logged as "a=1, b=2".
        if (headers.contains(k))
            headers[k] = headers[k].get<std::string>() + ", " + v;
        else
            headers[k] = v;
    }
    // The target still has the query string and the encoding as sent; the path is only the
    // fallback.
    std::string target = req.target.empty() ? req.path : req.target;
    std::lock_guard<std::mutex> lk(m_logMx);
    // The number is given under the lock, so it follows the order of the log. Clearing the log
    // does not restart it, which lets a test tell new entries from old ones.
    m_log.push_back({{"seq", ++m_logSeq},
                     {"time_ms", nowMs()},
                     {"method", req.method},
                     {"path", target},
                     {"headers", headers},
                     {"body", req.body}});
    // Drops the oldest entries beyond 5000 to bound the memory of a long run.
    while (m_log.size() > 5000)
        m_log.pop_front();
}

// Gives the user of the first session cookie that is known, or an empty string when nobody is
// logged in. The caller must hold m_mx, because m_sessions is read here.
std::string Simulator::sessionUser(const Request &req) {
    std::vector<std::string> tokens;
    size_t n = req.get_header_value_count("Cookie");
    for (size_t i = 0; i < n; ++i) {
        // The added semicolon ends the last cookie, so the loop needs no extra step after it.
        // Commas separate as well, which covers cookie headers that were merged into one.
        std::string v = req.get_header_value("Cookie", i) + ";";
        size_t b = 0;
        for (size_t e = 0; e < v.size(); ++e) {
            if (v[e] != ';' && v[e] != ',') continue;
            std::string part = trim(v.substr(b, e - b));
            b = e + 1;
            std::string prefix = std::string(kCookieName) + "=";
            if (part.rfind(prefix, 0) == 0) tokens.push_back(part.substr(prefix.size()));
        }
    }
    // All candidates are tried, since a client may send a stale token beside a valid one: with
    // "QVSESSION=old; QVSESSION=new" and only "new" known, the user of "new" is found.
    for (const auto &t : tokens) {
        auto it = m_sessions.find(t);
        if (it != m_sessions.end()) return it->second;
    }
    return {};
}

// Waits up to ms, limited to the range from 0 to one day. Returns false only when the simulator is
// stopping; both a wait that ran out and one ended by clearing faults return true. The condition
// is tested before the first wait, so a clear that happened after the caller read its generation
// is not missed.
bool Simulator::sleepInterruptible(int64_t ms, uint64_t generation, bool untilCleared) {
    std::unique_lock<std::mutex> lk(m_faultMx);
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::clamp<int64_t>(ms, 0, 86400000));
    m_faultCv.wait_until(lk, deadline,
                         [&] { return m_stopping.load() || (untilCleared && m_faultGen != generation); });
    return !m_stopping;
}

bool Simulator::applyFault(const std::string &key, const Request &req, Response &res,
                           std::optional<Fault> &reshape) {
    Fault f;
    uint64_t gen;
    {
        std::lock_guard<std::mutex> lk(m_faultMx);
        auto it = m_faults.find(key);
        if (it == m_faults.end()) it = m_faults.find("*");
        if (it == m_faults.end()) return false;
        f = it->second;
        if (it->second.remaining > 0 && --it->second.remaining == 0) m_faults.erase(it);
        gen = m_faultGen;
    }
    if (f.mode == "delay" || f.mode == "hang") {
        bool hang = f.mode == "hang";
        if (!sleepInterruptible(hang && f.ms <= 0 ? 86400000 : f.ms, gen, hang)) {
            res.status = 503;
            res.set_content("shutting down", "text/plain");
            return true;
        }
        return false; // delayed, or released from a hang: answer normally
    }
    if (f.mode == "truncate" || f.mode == "trickle" || f.mode == "drop") {
        reshape = f;
        return false;
    }
    if (f.mode == "status") {
        res.status = f.status;
        res.set_content(f.body.value_or(kErrorPage), kHtmlType);
    } else if (f.mode == "html") {
        res.status = 200;
        res.set_content(f.body.value_or(kErrorPage), kHtmlType);
    } else if (f.mode == "close") {
        closeConnectionOf(req);
        res.status = 500;
        res.set_header("Connection", "close");
    } else if (f.mode == "malformed") {
        res.status = 200;
        res.set_content(f.body.value_or(R"({"d":"{\"code\":0,\"data\":\"1380)"), kJsonType);
    } else if (f.mode == "huge") {
        // {"d":"xxx…"}: an envelope like any other, only far too long; made as it goes out.
        const size_t total = size_t(std::max<int64_t>(f.size, 8));
        res.status = 200;
        res.set_content_provider(total, kJsonType, [total](size_t offset, size_t, httplib::DataSink &sink) {
            static const std::string head = R"({"d":")", tail = R"("})";
            std::string chunk(std::min<size_t>(64 << 10, total - offset), 'x');
            for (size_t i = 0; i < chunk.size(); ++i) {
                const size_t at = offset + i;
                if (at < head.size()) chunk[i] = head[at];
                if (at >= total - tail.size()) chunk[i] = tail[at - (total - tail.size())];
            }
            return sink.write(chunk.data(), chunk.size()) && HttpServer::flushReply();
        });
    } else { // raw
        res.status = 200;
        res.set_content(f.body ? *f.body : jsonText({{"d", f.d}}), kJsonType);
    }
    return true;
}

void Simulator::reshapeReply(const Fault &f, Response &res) {
    // The provider runs after this function has returned, so the body moves into shared storage
    // that the lambda keeps alive.
    auto body = std::make_shared<std::string>(std::move(res.body));
    res.body.clear();
    std::string type = res.get_header_value("Content-Type");
    // Setting the provider states the type again and httplib writes the length itself; the old
    // headers would otherwise appear beside the new ones.
    res.headers.erase("Content-Type");
    res.headers.erase("Content-Length");
    if (f.mode == "truncate") {
        // The full length is announced, half the body is sent, and the connection ends.
        res.set_content_provider(std::max<size_t>(body->size(), 1), type,
                                 [body](size_t, size_t, httplib::DataSink &sink) {
                                     // For a body of 10 bytes, 10 are announced and 5 sent.
                                     // Returning false then makes httplib give up the connection.
                                     // An empty body is announced as 1 byte, so it falls short as
                                     // well.
                                     sink.write(body->data(), body->size() / 2);
                                     return false;
                                 });
        return;
    }
    // trickle: a few bytes at a time, each `ms` after the last.
    const int64_t ms = f.ms > 0 ? f.ms : 200;
    uint64_t gen;
    {
        std::lock_guard<std::mutex> lk(m_faultMx);
        gen = m_faultGen;
    }
    res.set_content_provider(body->size(), type,
                             [this, body, ms, gen](size_t offset, size_t, httplib::DataSink &sink) {
                                 // Ten bytes go out as 4, 4 and 2, with a pause after the first
                                 // two pieces and none after the last.
                                 const size_t n = std::min<size_t>(4, body->size() - offset);
                                 if (!sink.write(body->data() + offset, n) || !HttpServer::flushReply())
                                     return false;
                                 // Passing false means that clearing faults does not speed up a
                                 // trickle already under way; stopping the simulator does end it,
                                 // leaving the reply incomplete.
                                 return offset + n == body->size() || sleepInterruptible(ms, gen, false);
                             });
}

void Simulator::dispatch(const Request &req, Response &res) {
    if (req.path == "/_sim" || req.path.rfind("/_sim/", 0) == 0) {
        if (const std::string why = controlRefusal(req, req.local_port > 0 ? req.local_port : m_port);
            !why.empty()) {
            res.status = 403;
            res.set_content(jsonText({{"error", why}}), kJsonType);
            return;
        }
        control(req, res);
        return;
    }
    logRequest(req);
    std::optional<Fault> reshape;
    serve(req, res, reshape);
    if (reshape && reshape->mode == "drop") {
        // The call has been carried out (a rent rented, a transfer moved money); its answer is lost as the
        // connection ends before any byte of it.
        closeConnectionOf(req);
        res = Response();
        res.status = 500;
        res.set_header("Connection", "close");
        return;
    }
    if (reshape) reshapeReply(*reshape, res);
}

void Simulator::serve(const Request &req, Response &res, std::optional<Fault> &reshape) {
    static const std::regex methodRe(R"(^/webservice\.asmx/([^/]*)$)", std::regex::icase);
    std::smatch m;
    if (std::regex_match(req.path, m, methodRe)) {
        std::string method = m[1];
        if (applyFault(method, req, res, reshape)) return;
        serviceMethod(method, req, res);
        return;
    }
    // The notice page is asked for as "info\client.html": accept the reverse solidus raw or encoded.
    std::string path = req.path;
    for (size_t p; (p = lower(path).find("%5c")) != std::string::npos;)
        path.replace(p, 3, "/");
    std::replace(path.begin(), path.end(), '\\', '/');
    std::string key = lower(path.substr(1));
    if (applyFault(key, req, res, reshape)) return;
    if (req.method != "GET" && req.method != "HEAD") {
        res.status = 405;
        res.set_content("method not allowed", "text/plain");
        return;
    }
    if (key == "check.txt") {
        res.set_content("OK\r\n", "text/plain");
    } else if (key == "version.aspx") {
        std::lock_guard<std::mutex> lk(m_mx);
        res.set_content(m_versionReply, "text/plain; charset=utf-8");
    } else if (key == "info/client.html") {
        std::lock_guard<std::mutex> lk(m_mx);
        res.set_content(m_noticePage.empty() ? std::string(kNoticePage) : m_noticePage, kHtmlType);
    } else if (key.rfind("info/", 0) == 0 && serveNoticeFile(key.substr(5), res)) {
    } else if (key == "htm.aspx") {
        if (req.get_param_value("id") == "34") {
            res.set_content(kDownloadPage, kHtmlType);
        } else {
            res.status = 404;
            res.set_content("<html><body>404</body></html>", kHtmlType);
        }
    } else if (key.empty()) {
        res.set_content("<html><head><meta charset=\"utf-8\"></head><body>quorvane-sim</body></html>",
                        kHtmlType);
    } else {
        std::string name = path.substr(1);
        if (name.rfind("packages/", 0) == 0) name = name.substr(9);
        if (!serveFile(name, res)) {
            res.status = 404;
            res.set_content("not found", "text/plain");
        }
    }
}

bool Simulator::serveNoticeFile(const std::string &name, Response &res) {
    std::lock_guard<std::mutex> lk(m_mx);
    auto it = m_noticeFiles.find(name);
    if (it == m_noticeFiles.end()) return false;
    res.set_content(it->second.data, it->second.type);
    return true;
}

bool Simulator::serveFile(const std::string &name, Response &res) {
    if (!safeFileName(name)) return false;
    const std::string sigSuffix = ".minisig";
    const bool isSig = name.size() > sigSuffix.size() &&
                       name.compare(name.size() - sigSuffix.size(), sigSuffix.size(), sigSuffix) == 0;
    const std::string base = isSig ? name.substr(0, name.size() - sigSuffix.size()) : name;
    std::string type = "application/octet-stream";
    if (lower(name).size() > 4 && lower(name).substr(name.size() - 4) == ".zip") type = "application/zip";
    {
        std::lock_guard<std::mutex> lk(m_mx);
        auto it = m_packages.find(base);
        if (it != m_packages.end()) {
            if (isSig) {
                if (it->second.signature.empty()) return false;
                res.set_content(it->second.signature, "text/plain; charset=utf-8");
            } else if (it->second.chunked) {
                auto data = std::make_shared<std::string>(it->second.data);
                res.set_chunked_content_provider(type, [data](size_t offset, httplib::DataSink &sink) {
                    if (offset < data->size()) {
                        const size_t n = std::min<size_t>(8192, data->size() - offset);
                        sink.write(data->data() + offset, n);
                    } else {
                        sink.done();
                    }
                    return true;
                });
            } else {
                res.set_content(it->second.data, type);
            }
            return true;
        }
    }
    if (m_opt.packagesDir.empty()) return false;
    auto readFile = [&](const std::string &file, std::string &out) {
        std::ifstream in(m_opt.packagesDir + "/" + file, std::ios::binary);
        if (!in) return false;
        std::ostringstream ss;
        ss << in.rdbuf();
        out = ss.str();
        return true;
    };
    std::string content;
    if (readFile(name, content)) {
        res.set_content(content, isSig ? "text/plain; charset=utf-8" : type);
        return true;
    }
    // A package of the folder without its own signature is signed with the key the simulator was given.
    auto key = parseSigningKey(m_opt.signingKey);
    if (!isSig || !key || !readFile(base, content)) return false;
    res.set_content(signPackage(*key, content, releaseComment(base, m_opt.packageVersion)),
                    "text/plain; charset=utf-8");
    return true;
}

void Simulator::makePackage(const json &body, Response &res) {
    auto bad = [&](const std::string &msg) {
        res.status = 400;
        res.set_content(jsonText({{"error", msg}}), kJsonType);
    };
    auto text = [&](const char *k, const std::string &def) -> std::optional<std::string> {
        auto it = body.find(k);
        if (it == body.end() || it->is_null()) return def;
        if (!it->is_string()) return std::nullopt;
        return it->get<std::string>();
    };
    auto name = text("name", "update.zip");
    auto variant = text("variant", "signed");
    auto keyText = text("secret_key", m_opt.signingKey);
    auto version = text("version", "2.0");
    if (!name || !variant || !keyText || !version || !safeFileName(*name) || name->empty())
        return bad("expected {\"name\", \"variant\", \"secret_key\"?, \"size\"?, \"files\"?}");
    const std::string v = *variant;
    if (v != "signed" && v != "badsig" && v != "unsigned" && v != "short" && v != "chunked")
        return bad("variant is one of signed, badsig, unsigned, short, chunked");
    int64_t size = v == "short" ? 50000 : 120000;
    if (auto it = body.find("size"); it != body.end()) {
        if (!it->is_number_integer() || it->get<int64_t>() < 0 || it->get<int64_t>() > (64 << 20))
            return bad("size is a number of bytes up to 64 MiB");
        size = it->get<int64_t>();
    }
    std::vector<ZipFile> files;
    if (auto it = body.find("files"); it != body.end()) {
        if (!it->is_object()) return bad("files is an object of name: text");
        for (auto &[fname, content] : it->items()) {
            if (!content.is_string()) return bad("files is an object of name: text");
            files.push_back({fname, content.get<std::string>(), 0100755});
        }
    } else {
        files.push_back({"Quorvane", "#!/bin/sh\n# quorvane-sim demo client " + *version + "\n", 0100755});
        files.push_back({"readme.txt", "Quorvane " + *version + "\n", 0100644});
    }
    // Filler that does not compress, up to the wanted size.
    std::string zip = storedZip(files);
    if (static_cast<int64_t>(zip.size()) < size) {
        std::mt19937 gen(static_cast<unsigned>(size));
        std::string filler(static_cast<size_t>(size) - zip.size(), '\0');
        for (char &c : filler)
            c = static_cast<char>(gen() & 0xff);
        files.push_back({"payload.bin", filler, 0100644});
        const int64_t over = static_cast<int64_t>(storedZip(files).size()) - size;
        files.back().data.resize(filler.size() - static_cast<size_t>(std::min<int64_t>(over, filler.size())));
        zip = storedZip(files);
    }
    Package pkg;
    pkg.data = zip;
    pkg.chunked = v == "chunked";
    if (v != "unsigned") {
        auto key = parseSigningKey(*keyText);
        if (!key)
            return bad(
                "no signing key: give secret_key (a minisign secret key without password) or --signing-key");
        pkg.signature = signPackage(*key, zip, releaseComment(*name, *version));
        if (v == "badsig") pkg.data[pkg.data.size() / 2] ^= 0x01; // the package no longer matches
    }
    const size_t served = pkg.data.size();
    const bool signedPkg = !pkg.signature.empty();
    {
        std::lock_guard<std::mutex> lk(m_mx);
        m_packages[*name] = std::move(pkg);
    }
    res.set_content(
        jsonText({{"name", *name}, {"size", served}, {"signed", signedPkg}, {"path", "/packages/" + *name}}),
        kJsonType);
}

// Runs one service call and wraps its result as {"d": …}. Session lookup, call and login happen
// under one lock, so calls are handled one at a time; the reply text is encoded after the lock is
// released.
void Simulator::serviceMethod(const std::string &method, const Request &req, Response &res) {
    if (req.method != "POST") {
        jsonError(res,
                  "An attempt was made to call the method '" + method + "' using a " + req.method +
                      " request, which is not allowed.",
                  "System.InvalidOperationException");
        return;
    }
    // The content type is not enforced, so hand-made calls (curl -d) work; the request log shows it.
    CallResult r;
    SmsEncoding enc;
    {
        std::lock_guard<std::mutex> lk(m_mx);
        std::string user = sessionUser(req);
        try {
            r = m_service->call(method, req.body, user);
        } catch (const CallError &e) {
            // Caught ahead of the general case because it brings its own exception type for the
            // reply.
            jsonError(res, e.message, e.exceptionType);
            return;
        } catch (const std::exception &e) {
            jsonError(res, e.what(), "System.Exception");
            return;
        }
        // A call that logs a user in opens a new session, and earlier sessions of the same user
        // stay valid.
        if (!r.loggedInUser.empty()) {
            static const char *hex = "0123456789abcdef";
            std::random_device rd;
            std::string token;
            // 32 hex digits of 4 bits each make 128 bits. They come from random_device and not
            // from m_rng, so logins do not shift the seeded sequence.
            for (int i = 0; i < 32; ++i)
                token += hex[rd() & 15];
            m_sessions[token] = r.loggedInUser;
            res.set_header("Set-Cookie", std::string(kCookieName) + "=" + token + "; path=/; HttpOnly");
        }
        // Copied under the lock, since a control request may change the encoding meanwhile.
        enc = m_enc;
    }
    std::string body;
    if (r.smsReply && r.d.is_string()) {
        if (enc == SmsEncoding::Json) {
            // The result is a string that itself holds JSON. It is parsed and written anew; a
            // string that does not parse throws to the server's exception handler.
            std::string inner = jsonText(json::parse(r.d.get<std::string>()), true);
            std::string escaped;
            for (char c : inner)
                escaped += c == '%' ? std::string("\\u0025") : std::string(1, c);
            body = jsonText({{"d", escaped}}, true);
        } else if (enc == SmsEncoding::PercentU) {
            // Both percent forms are applied to the finished envelope, not to the value inside it.
            body = percentUEncodeNonAscii(jsonText({{"d", r.d}}));
        } else {
            body = percentEncodeNonAscii(jsonText({{"d", r.d}}));
        }
    } else {
        body = jsonText({{"d", r.d}});
    }
    res.set_header("Cache-Control", "private, max-age=0");
    res.set_content(body, kJsonType);
}

void Simulator::resetLocked() {
    loadDemo(*m_db);
    m_sessions.clear();
    m_settings = m_opt.settings;
    m_enc = m_opt.smsEncoding;
    m_versionReply.clear();
    m_noticePage.clear();
    m_noticeFiles.clear();
    m_packages.clear();
    m_rng.seed(m_opt.seed);
}

void Simulator::control(const Request &req, Response &res) {
    auto reply = [&](const json &j, int status = 200) {
        res.status = status;
        res.set_content(jsonText(j), kJsonType);
    };
    auto bad = [&](const std::string &msg, int status = 400) { reply({{"error", msg}}, status); };
    std::string what = req.path.size() > 6 ? req.path.substr(6) : std::string();
    json body = json::object();
    if (!trim(req.body).empty()) {
        try {
            body = json::parse(req.body);
        } catch (const json::exception &e) {
            bad(std::string("body is not JSON: ") + e.what());
            return;
        }
        if (!body.is_object()) {
            bad("body must be a JSON object");
            return;
        }
    }
    auto str = [&](const char *k) -> std::optional<std::string> {
        auto it = body.find(k);
        if (it == body.end() || it->is_null()) return std::string();
        if (!it->is_string()) return std::nullopt;
        return it->get<std::string>();
    };
    auto integer = [&](const char *k, int64_t def) -> std::optional<int64_t> {
        auto it = body.find(k);
        if (it == body.end() || it->is_null()) return def;
        if (!it->is_number_integer()) return std::nullopt;
        return it->get<int64_t>();
    };
    const std::string &verb = req.method;
    bool get = verb == "GET", post = verb == "POST", del = verb == "DELETE";

    if (what == "health" && get) {
        reply({{"ok", true}, {"port", m_port}});
    } else if (what == "connections" && get) {
        reply({{"connections", m_svr.connectionsAccepted()},
               {"tls", m_svr.tls()},
               {"tls_handshakes", m_svr.tlsHandshakes()}});
    } else if (what == "reset" && post) {
        {
            std::lock_guard<std::mutex> lk(m_mx);
            resetLocked();
        }
        {
            std::lock_guard<std::mutex> lk(m_faultMx);
            m_faults.clear();
            ++m_faultGen;
        }
        m_faultCv.notify_all();
        {
            std::lock_guard<std::mutex> lk(m_logMx);
            m_log.clear();
        }
        reply({{"ok", true}});
    } else if (what == "inject" && post) {
        auto number = str("number"), text = str("text"), code = str("code");
        auto delayMs = integer("delay_ms", 0);
        if (!number || !text || !code || !delayMs || number->empty()) {
            bad("expected {\"number\": text, \"text\"?: text, \"code\"?: text, \"delay_ms\"?: integer}");
            return;
        }
        std::lock_guard<std::mutex> lk(m_mx);
        std::string err;
        if (!m_service->inject(trim(*number), *text, *code, *delayMs, err))
            bad(err, 404);
        else
            reply({{"ok", true}});
    } else if (what == "faults" && get) {
        std::lock_guard<std::mutex> lk(m_faultMx);
        json a = json::array();
        for (const auto &[k, f] : m_faults)
            a.push_back({{"method", k},
                         {"mode", f.mode},
                         {"ms", f.ms},
                         {"status", f.status},
                         {"size", f.size},
                         {"count", f.remaining}});
        reply(a);
    } else if (what == "fault" && post) {
        static const std::vector<std::string> modes = {"delay", "hang",      "status", "html",
                                                       "close", "malformed", "raw",    "truncate",
                                                       "huge",  "trickle",   "drop"};
        auto method = str("method"), mode = str("mode"), fbody = str("body");
        auto ms = integer("ms", 0), status = integer("status", 500), count = integer("count", 0);
        auto size = integer("size", Fault().size);
        if (!method || method->empty() || !mode ||
            std::find(modes.begin(), modes.end(), *mode) == modes.end() || !ms || *ms < 0 || !status ||
            *status < 100 || *status > 599 || !count || *count < 0 || !fbody || !size || *size < 0 ||
            *size > (int64_t(1) << 32)) {
            bad("expected {\"method\": name or \"*\", \"mode\": delay|hang|status|html|close|malformed|raw|"
                "truncate|huge|trickle|drop, \"ms\"?, \"status\"?, \"d\"?, \"body\"?, \"size\"?, "
                "\"count\"?}");
            return;
        }
        Fault f;
        f.mode = *mode;
        f.ms = *ms;
        f.size = *size;
        f.status = static_cast<int>(*status);
        f.d = body.contains("d") ? body["d"] : json("");
        if (body.contains("body") && !body["body"].is_null()) f.body = *fbody;
        f.remaining = static_cast<int>(*count);
        std::string key = *method;
        if (key.rfind("/", 0) == 0) key = key.substr(1);
        bool isMethod = std::isupper(static_cast<unsigned char>(key[0])) || key == "*";
        std::lock_guard<std::mutex> lk(m_faultMx);
        m_faults[isMethod ? key : lower(key)] = f;
        reply({{"ok", true}});
    } else if ((what == "fault/clear" && post) || (what == "fault" && del)) {
        std::string method = del ? req.get_param_value("method") : str("method").value_or("");
        {
            std::lock_guard<std::mutex> lk(m_faultMx);
            if (method.empty())
                m_faults.clear();
            else {
                m_faults.erase(method);
                m_faults.erase(lower(method));
            }
            ++m_faultGen;
        }
        m_faultCv.notify_all();
        reply({{"ok", true}});
    } else if (what == "notice" && (get || post)) {
        std::lock_guard<std::mutex> lk(m_mx);
        if (post) {
            auto page = str("page");
            auto files = body.find("files");
            if (!page || (files != body.end() && !files->is_object())) {
                bad("expected {\"page\": html, \"files\"?: {name: {\"type\", \"text\" | \"base64\"}}}");
                return;
            }
            std::map<std::string, NoticeFile> served;
            if (files != body.end()) {
                for (auto it = files->begin(); it != files->end(); ++it) {
                    const json &f = it.value();
                    std::optional<std::string> data;
                    if (f.is_object() && f.contains("text") && f["text"].is_string())
                        data = f["text"].get<std::string>();
                    else if (f.is_object() && f.contains("base64") && f["base64"].is_string())
                        data = decodeBase64(f["base64"].get<std::string>());
                    if (!data || !safeFileName(it.key())) {
                        bad("bad notice file: " + it.key());
                        return;
                    }
                    const std::string type = f.contains("type") && f["type"].is_string()
                                                 ? f["type"].get<std::string>()
                                                 : std::string("application/octet-stream");
                    served[lower(it.key())] = {type, *data};
                }
            }
            m_noticePage = *page;
            m_noticeFiles = std::move(served);
        }
        json names = json::array();
        for (const auto &f : m_noticeFiles)
            names.push_back(f.first);
        reply({{"page", m_noticePage.empty() ? std::string(kNoticePage) : m_noticePage}, {"files", names}});
    } else if (what == "package" && post) {
        makePackage(body, res);
    } else if (what == "version" && (get || post)) {
        std::lock_guard<std::mutex> lk(m_mx);
        if (post) {
            auto r = str("reply");
            if (!r) {
                bad("expected {\"reply\": text}");
                return;
            }
            m_versionReply = *r;
        }
        reply({{"reply", m_versionReply}});
    } else if (what == "log" && get) {
        std::lock_guard<std::mutex> lk(m_logMx);
        json a = json::array();
        for (const auto &e : m_log)
            a.push_back(e);
        if (req.get_param_value("clear") == "1") m_log.clear();
        reply(a);
    } else if ((what == "log" && del) || (what == "log/clear" && post)) {
        std::lock_guard<std::mutex> lk(m_logMx);
        m_log.clear();
        reply({{"ok", true}});
    } else if (what == "config" && (get || post)) {
        std::lock_guard<std::mutex> lk(m_mx);
        if (post) {
            auto enc = str("sms_encoding"), delay = str("sms_delay");
            if (!enc || !delay || (!enc->empty() && !parseSmsEncoding(*enc))) {
                bad("expected {\"sms_encoding\"?: percent|percent-u|json, \"sms_delay\"?: \"MIN-MAX\"}");
                return;
            }
            if (!delay->empty()) {
                int lo = -1, hi = -1;
                char dash = 0;
                if (std::sscanf(delay->c_str(), "%d%c%d", &lo, &dash, &hi) != 3 || dash != '-' || lo < 0 ||
                    hi < lo) {
                    bad("sms_delay must be MIN-MAX in milliseconds");
                    return;
                }
                m_settings.delayMin = lo;
                m_settings.delayMax = hi;
            }
            if (!enc->empty()) m_enc = *parseSmsEncoding(*enc);
        }
        reply(
            {{"sms_encoding", smsEncodingName(m_enc)},
             {"sms_delay", std::to_string(m_settings.delayMin) + "-" + std::to_string(m_settings.delayMax)}});
    } else if (what == "rentals" && get) {
        std::lock_guard<std::mutex> lk(m_mx);
        reply(m_service->rentals(req.get_param_value("user")));
    } else if (what == "account" && get) {
        std::lock_guard<std::mutex> lk(m_mx);
        json a = m_service->account(req.get_param_value("name"));
        if (a.is_null())
            bad("no such user", 404);
        else
            reply(a);
    } else if (what == "applications" && get) {
        std::lock_guard<std::mutex> lk(m_mx);
        reply(m_service->applications(req.get_param_value("user")));
    } else if (what == "mails" && get) {
        std::lock_guard<std::mutex> lk(m_mx);
        reply(m_service->mails());
    } else if (what == "adj" && post) {
        auto owner = str("owner"), info = str("info");
        auto pid = integer("pid", 1001), count = integer("count", 1), kprice = integer("kprice_fen", 10);
        auto flag = [&](const char *k) -> std::optional<bool> {
            auto it = body.find(k);
            if (it == body.end() || it->is_null()) return true;
            if (!it->is_boolean()) return std::nullopt;
            return it->get<bool>();
        };
        auto upub = flag("upub"), kpub = flag("kpub");
        std::vector<std::string> joinedBy;
        bool membersOk = true;
        if (auto it = body.find("joined_by"); it != body.end() && !it->is_null()) {
            membersOk = it->is_array();
            if (membersOk)
                for (const auto &m : *it) {
                    if (!m.is_string())
                        membersOk = false;
                    else
                        joinedBy.push_back(m.get<std::string>());
                }
        }
        if (!owner || owner->empty() || !info || !pid || !count || *count < 1 || *count > 500 || !kprice ||
            *kprice < 0 || !upub || !kpub || !membersOk) {
            bad("expected {\"owner\": user, \"pid\"?: integer, \"count\"?: 1-500, \"upub\"?: bool, "
                "\"kpub\"?: bool, \"kprice_fen\"?: integer, \"info\"?: text, \"joined_by\"?: [user]}");
            return;
        }
        std::lock_guard<std::mutex> lk(m_mx);
        std::string err;
        json ids =
            m_service->addOffers(trim(*owner), *pid, *count, *upub, *kpub, *kprice, *info, joinedBy, err);
        if (ids.is_null())
            bad(err, 404);
        else
            reply(ids);
    } else if (what == "sessions/clear" && post) {
        std::lock_guard<std::mutex> lk(m_mx);
        m_sessions.clear();
        reply({{"ok", true}});
    } else {
        bad("unknown control request " + verb + " " + req.path, 404);
    }
}

} // namespace sim
