// HttpServer: httplib's server with its connection loop of our own, so that every reply leaves in one write
// on a TCP_NODELAY socket.
#pragma once

#include <atomic>
#include <httplib.h>
#include <string>

typedef struct ssl_ctx_st SSL_CTX;

namespace sim {

// httplib writes a reply's head and body apart. On a kept-alive connection the second small write then waits
// for the client's delayed acknowledgement (about 40 ms on Linux), and every client measured against the
// simulator would measure that stall. Here the reply is gathered and sent whole; TCP_NODELAY keeps a reply
// larger than the buffer from stalling the same way.
class HttpServer : public httplib::Server {
  public:
    // From a handler's content provider: sends what the reply on this thread's connection holds so far,
    // so that it leaves now and not when the whole reply has been written. False when the peer is gone.
    static bool flushReply();

    HttpServer();
    ~HttpServer() override;

    // Serves TLS with the PEM certificate (chain) and key of these files, on every connection from now on.
    // False, with the reason, when they cannot be used.
    bool enableTls(const std::string &certFile, const std::string &keyFile, std::string &error);
    bool tls() const { return m_ctx != nullptr; }

    // Connections accepted, and TLS handshakes completed, since the start: a client that keeps its
    // connections alive makes one handshake per connection, not one per request.
    long connectionsAccepted() const { return m_connections; }
    long tlsHandshakes() const { return m_handshakes; }

    // Once bound: room for many connection attempts at once. httplib listens with a queue of 5, so a client
    // that opens a dozen connections together (a burst of polls) has the rest of its attempts dropped and
    // retried by TCP a second later.
    void widenBacklog();

  private:
    bool process_and_close_socket(socket_t sock) override;
    // Waits until the client sends the next request, the keep-alive time runs out or the server stops.
    bool waitForNextRequest(socket_t sock, void *ssl) const;

    SSL_CTX *m_ctx = nullptr;
    std::atomic<long> m_connections{0};
    std::atomic<long> m_handshakes{0};
};

} // namespace sim
