#pragma once
// ConnectionScheduler: the HTTP/1.1 connections of the background posters, kept alive per host, up to a cap.
#include "core/service/HttpConnection.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <vector>

class ConnectionScheduler;

// One request through the scheduler, from its queue to its reply. Deleting it unfinished withdraws the
// request: from the queue, or from its connection, which is then closed.
class HttpExchange : public QObject {
    Q_OBJECT
  public:
    ~HttpExchange() override;

    const qv::net::HttpRequest &request() const { return m_request; } // the last one sent, after redirects
    const qv::net::HttpReply &reply() const { return m_reply; }       // valid once finished
    bool isFinished() const { return m_finished; }

  signals:
    void finished();

  private:
    friend class ConnectionScheduler;
    HttpExchange(ConnectionScheduler *scheduler, const qv::net::HttpRequest &req, QObject *parent);

    QPointer<ConnectionScheduler> m_scheduler;
    qv::net::HttpRequest m_request;
    QByteArray m_origin;
    qv::net::HttpReply m_reply;
    int m_redirects = 0;
    bool m_retried = false;
    bool m_finished = false;
};

// The posters' requests run on the UI thread over connections of our own: Qt's network manager hands every
// request to a thread of its own and back, about four thread wake-ups per poll, which cost more than
// everything else a poll does. Connections stay open between requests; a request waits in the scheduler's
// queue, first come first served and without a time limit, until a connection to its host is idle or
// another may be opened under the cap. Its connect limit starts only then, so a queued poll never fails
// for waiting. An idle connection is reused most recently used first, so a light load stays on one.
//
// A request that meets a kept-alive connection the server has just dropped (closed before any byte of the
// answer) is sent once more on a new connection, unless it is at most once: those are never sent twice.
// Redirects are followed up to the request's own limit (at most MaxRedirects; never from https to http;
// never off the request's origin unless it allows it, and then a redirect off it ends as no reply); 307 and
// 308 keep the method and body, the others become a GET. Replies are framed by Content-Length, chunks or the
// connection's end.
class ConnectionScheduler : public QObject {
    Q_OBJECT
  public:
    static constexpr int DefaultConnections = 48; // a politeness bound toward the service
    static constexpr int MaxRedirects = 50;

    explicit ConnectionScheduler(int maxConnections = DefaultConnections, QObject *parent = nullptr);
    ~ConnectionScheduler() override;

    // The scheduler of the background posters.
    static ConnectionScheduler *shared();

    // Queues req. The exchange is a child of parent; its finished() comes later, never before this returns.
    HttpExchange *send(const qv::net::HttpRequest &req, QObject *parent);
    // Queues req on an exchange of this scheduler that is done with its last request, in place of a new
    // one: for a caller that sends one request after another. One still running is withdrawn first.
    void resend(HttpExchange *x, const qv::net::HttpRequest &req);

    // Deletes an object that is done with its requests (a finished poster) at the scheduler's next request or
    // reply, or after a second when none comes: a deferred delete per poll would wake the event loop once
    // more.
    void dispose(QObject *done);

    int capacity() const { return m_cap; }
    int running() const; // requests on a connection
    int queued() const { return int(m_queue.size()); }
    int connections() const { return int(m_slots.size()); } // open now, busy or idle

  signals:
    void started(HttpExchange *exchange); // on a connection: its connect limit runs from here

  private:
    friend class HttpExchange;
    struct Slot {
        qv::net::HttpConnection *connection = nullptr;
        HttpExchange *exchange = nullptr;
    };
    void enqueue(HttpExchange *x);
    void pump();
    void onFinished(qv::net::HttpConnection *c, const qv::net::HttpReply &reply);
    static void finish(HttpExchange *x, const qv::net::HttpReply &reply);
    void withdraw(HttpExchange *x);
    void close(size_t slot);
    size_t slotOf(const qv::net::HttpConnection *c) const;
    void flushDisposed();

    int m_cap;
    std::vector<Slot> m_slots; // idle ones most recently used last
    std::deque<HttpExchange *> m_queue;
    std::vector<QPointer<QObject>> m_disposed;
    QTimer m_reaper;
};
