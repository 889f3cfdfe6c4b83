#include "http_server.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sim {

namespace {

// Reads through a buffer (httplib reads request lines a byte at a time) and holds what is written until
// flush(), so that a whole reply goes out in one send().
class GatheringStream : public httplib::Stream {
  public:
    // ssl: the connection's TLS session, or null for plain TCP.
    GatheringStream(socket_t sock, int readTimeoutMs, int writeTimeoutMs, SSL *ssl = nullptr)
        : m_sock(sock), m_readMs(readTimeoutMs), m_writeMs(writeTimeoutMs), m_ssl(ssl) {}

    bool is_readable() const override {
        return m_inPos < m_in.size() || (m_ssl && SSL_pending(m_ssl) > 0) || waitFor(POLLIN, m_readMs);
    }
    bool is_writable() const override { return waitFor(POLLOUT, m_writeMs); }

    ssize_t read(char *ptr, size_t size) override {
        if (m_inPos >= m_in.size()) {
            // Anything held back (a "100 Continue") goes out before the client is waited for.
            if (!flush()) return -1;
            if (!(m_ssl && SSL_pending(m_ssl) > 0) && !waitFor(POLLIN, m_readMs)) return -1;
            m_in.resize(m_ssl ? 16384 : 4096); // a TLS record whole
            ssize_t n;
            if (m_ssl) {
                n = SSL_read(m_ssl, m_in.data(), int(m_in.size()));
            } else {
                do {
                    n = ::recv(m_sock, m_in.data(), m_in.size(), 0);
                } while (n < 0 && errno == EINTR);
            }
            if (n <= 0) {
                m_in.clear();
                m_inPos = 0;
                return n;
            }
            m_in.resize(size_t(n));
            m_inPos = 0;
        }
        const size_t n = std::min(size, m_in.size() - m_inPos);
        std::copy_n(m_in.data() + m_inPos, n, ptr);
        m_inPos += n;
        return ssize_t(n);
    }

    ssize_t write(const char *ptr, size_t size) override {
        m_out.append(ptr, size);
        return ssize_t(size);
    }

    void get_remote_ip_and_port(std::string &ip, int &port) const override {
        address(::getpeername, ip, port);
    }
    void get_local_ip_and_port(std::string &ip, int &port) const override {
        address(::getsockname, ip, port);
    }
    socket_t socket() const override { return m_sock; }

    // Sends what was written since the last flush, in one call unless the socket buffer is full.
    bool flush() {
        if (m_ssl) {
            // A blocking socket with a send time-out: SSL_write returns once the whole record went.
            const bool ok = m_out.empty() || SSL_write(m_ssl, m_out.data(), int(m_out.size())) > 0;
            m_out.clear();
            return ok;
        }
        size_t sent = 0;
        while (sent < m_out.size()) {
            const ssize_t n = ::send(m_sock, m_out.data() + sent, m_out.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitFor(POLLOUT, m_writeMs)) continue;
            if (n <= 0) {
                m_out.clear();
                return false;
            }
            sent += size_t(n);
        }
        m_out.clear();
        return true;
    }

  private:
    bool waitFor(short events, int ms) const {
        pollfd p{m_sock, events, 0};
        int r;
        do {
            r = ::poll(&p, 1, ms);
        } while (r < 0 && errno == EINTR);
        return r > 0 && (p.revents & (events | POLLHUP | POLLERR));
    }

    template <class Get> void address(Get get, std::string &ip, int &port) const {
        sockaddr_storage a{};
        socklen_t len = sizeof a;
        ip.clear();
        port = 0;
        if (get(m_sock, reinterpret_cast<sockaddr *>(&a), &len) != 0) return;
        char text[INET6_ADDRSTRLEN] = {};
        if (a.ss_family == AF_INET) {
            const auto *v4 = reinterpret_cast<const sockaddr_in *>(&a);
            ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
            port = ntohs(v4->sin_port);
        } else if (a.ss_family == AF_INET6) {
            const auto *v6 = reinterpret_cast<const sockaddr_in6 *>(&a);
            ::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
            port = ntohs(v6->sin6_port);
        }
        ip = text;
    }

    socket_t m_sock;
    int m_readMs;
    int m_writeMs;
    SSL *m_ssl;
    std::string m_in;
    size_t m_inPos = 0;
    std::string m_out;
};

// The stream of the connection this thread serves, for flushReply().
thread_local GatheringStream *t_current = nullptr;

int toMs(time_t sec, time_t usec) {
    return int(sec * 1000 + usec / 1000);
}

} // namespace

HttpServer::HttpServer() {
    set_tcp_nodelay(true);
}

HttpServer::~HttpServer() {
    if (m_ctx) SSL_CTX_free(m_ctx);
}

bool HttpServer::enableTls(const std::string &certFile, const std::string &keyFile, std::string &error) {
    SSL_CTX *ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx) {
        error = "cannot make a TLS context";
        return false;
    }
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    if (SSL_CTX_use_certificate_chain_file(ctx, certFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx, keyFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_check_private_key(ctx) != 1) {
        char text[256] = {};
        ERR_error_string_n(ERR_get_error(), text, sizeof text);
        error = "cannot use " + certFile + " / " + keyFile + ": " + text;
        SSL_CTX_free(ctx);
        return false;
    }
    if (m_ctx) SSL_CTX_free(m_ctx);
    m_ctx = ctx;
    return true;
}

void HttpServer::widenBacklog() {
    // listen() again on a listening socket only changes its queue.
    if (svr_sock_ != INVALID_SOCKET) ::listen(svr_sock_, SOMAXCONN);
}

bool HttpServer::waitForNextRequest(socket_t sock, void *ssl) const {
    // A request already decrypted and held by the TLS layer does not show on the socket.
    if (ssl && SSL_pending(static_cast<SSL *>(ssl)) > 0) return true;
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::seconds(keep_alive_timeout_sec_);
    // Wakes now and then only to notice a stopping server: an idle kept-alive connection costs next to
    // nothing.
    const int slice = std::max(100, toMs(idle_interval_sec_, idle_interval_usec_));
    while (svr_sock_ != INVALID_SOCKET) {
        pollfd p{sock, POLLIN, 0};
        const int r = ::poll(&p, 1, slice);
        if (r > 0) return true; // data, or the client closed: the read tells which
        if (r < 0 && errno != EINTR) return false;
        if (clock::now() >= deadline) return false;
    }
    return false;
}

bool HttpServer::flushReply() {
    return t_current && t_current->flush();
}

bool HttpServer::process_and_close_socket(socket_t sock) {
    ++m_connections;
    SSL *ssl = nullptr;
    if (m_ctx) {
        // The handshake and every TLS read and write are bounded by the read and write limits.
        const timeval rt{read_timeout_sec_, suseconds_t(read_timeout_usec_)};
        const timeval wt{write_timeout_sec_, suseconds_t(write_timeout_usec_)};
        setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &rt, sizeof rt);
        setsockopt(sock, SOL_SOCKET, SO_SNDTIMEO, &wt, sizeof wt);
        ssl = SSL_new(m_ctx);
        if (!ssl || SSL_set_fd(ssl, sock) != 1 || SSL_accept(ssl) != 1) {
            // A client that refused the certificate ends here: nothing of its request was read.
            if (ssl) SSL_free(ssl);
            ERR_clear_error();
            ::shutdown(sock, SHUT_RDWR);
            ::close(sock);
            return false;
        }
        ++m_handshakes;
    }
    GatheringStream strm(sock, toMs(read_timeout_sec_, read_timeout_usec_),
                         toMs(write_timeout_sec_, write_timeout_usec_), ssl);
    t_current = &strm;
    bool ret = false;
    for (size_t left = keep_alive_max_count_; left > 0 && waitForNextRequest(sock, ssl); --left) {
        bool closed = false;
        ret = process_request(strm, left == 1, closed, nullptr);
        if (!strm.flush()) ret = false;
        if (!ret || closed) break;
    }
    t_current = nullptr;
    if (ssl) {
        SSL_shutdown(ssl);
        SSL_free(ssl);
        ERR_clear_error();
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ret;
}

} // namespace sim
