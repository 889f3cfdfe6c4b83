/*
 * Runs HTTP exchanges over a limited set of kept-alive connections. A request waits in m_queue
 * until pump gives it a slot, either on an idle connection to the same origin or on a new one.
 * When the connection reports back, onFinished frees the slot and then either queues the exchange
 * again, for a retry or a redirect, or hands it the reply through finish. m_slots is kept in order
 * of use, least recent first, and both reuse and eviction rely on that. Finished objects given to
 * dispose are deleted later in batches.
 */
#include "core/service/ConnectionScheduler.h"
#include "core/service/ServiceOrigin.h"

#include <QCoreApplication>
#include <algorithm>

using qv::net::HttpConnection;
using qv::net::HttpReply;
using qv::net::HttpRequest;

namespace {

// Becomes null when the application object deletes the scheduler it owns, so no stale pointer is
// left behind.
QPointer<ConnectionScheduler> g_shared;

bool schemeSupported(const QUrl &url) {
    const QString s = url.scheme().toLower();
    return s == QLatin1String("http") || s == QLatin1String("https");
}

bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

HttpExchange::HttpExchange(ConnectionScheduler *scheduler, const HttpRequest &req, QObject *parent)
    : QObject(parent), m_scheduler(scheduler), m_request(req), m_origin(qv::net::originOf(req.url)) {}

// An unfinished exchange must leave the queue or its slot here, or the scheduler would later use a
// dead pointer.
HttpExchange::~HttpExchange() {
    if (m_scheduler && !m_finished) m_scheduler->withdraw(this);
}

// The cap is at least 1; with 0, pump could neither open a connection nor find one to close, and
// the queue would stand still.
ConnectionScheduler::ConnectionScheduler(int maxConnections, QObject *parent)
    : QObject(parent), m_cap(qMax(1, maxConnections)) {
    m_reaper.setSingleShot(true);
    m_reaper.setInterval(1000);
    connect(&m_reaper, &QTimer::timeout, this, &ConnectionScheduler::flushDisposed);
}

ConnectionScheduler::~ConnectionScheduler() {
    for (const Slot &s : m_slots)
        delete s.connection;
}

ConnectionScheduler *ConnectionScheduler::shared() {
    if (!g_shared) g_shared = new ConnectionScheduler(DefaultConnections, QCoreApplication::instance());
    return g_shared;
}

int ConnectionScheduler::running() const {
    return int(std::count_if(m_slots.begin(), m_slots.end(), [](const Slot &s) { return s.exchange; }));
}

// Entries are guarded pointers, so an object deleted by someone else before the flush is simply
// skipped.
void ConnectionScheduler::dispose(QObject *done) {
    m_disposed.emplace_back(done);
    if (!m_reaper.isActive()) m_reaper.start();
}

void ConnectionScheduler::flushDisposed() {
    // The reaper is left running: restarting it for every poster would cost more than its one idle tick.
    if (m_disposed.empty()) return;
    // Disposed objects are past their last call (a poster disposes of itself after its handler), so none is
    // on the stack here.
    std::vector<QPointer<QObject>> done;
    // Deleting an object may lead to another dispose call; working on a swapped-out list keeps
    // that from changing the vector being walked.
    done.swap(m_disposed);
    for (const QPointer<QObject> &o : done)
        delete o.data();
    // The list keeps its room for the next ones (unless new ones came while these went).
    if (m_disposed.empty()) {
        done.clear();
        m_disposed.swap(done);
    }
}

HttpExchange *ConnectionScheduler::send(const HttpRequest &req, QObject *parent) {
    flushDisposed();
    // The request may go out, and started may be emitted, before send returns to the caller.
    auto *x = new HttpExchange(this, req, parent);
    enqueue(x);
    return x;
}

void ConnectionScheduler::resend(HttpExchange *x, const HttpRequest &req) {
    flushDisposed();
    // Must come before the fields are reset: an exchange still waiting would otherwise be queued
    // twice, and one still running would receive the answer to its old request.
    if (!x->m_finished) withdraw(x);
    x->m_request = req;
    x->m_origin = qv::net::originOf(req.url);
    x->m_reply = HttpReply();
    x->m_redirects = 0;
    x->m_retried = false;
    x->m_finished = false;
    enqueue(x);
}

void ConnectionScheduler::enqueue(HttpExchange *x) {
    const QUrl &url = x->m_request.url;
    if (!url.isValid() || url.host().isEmpty() || !schemeSupported(url)) {
        HttpReply failed;
        failed.error = HttpReply::ConnectFailed;
        // Reported from the event loop, because the caller has not yet had a chance to connect to
        // finished. With x as the context, the call is dropped if x is destroyed first.
        QMetaObject::invokeMethod(
            x, [x, failed] { finish(x, failed); }, Qt::QueuedConnection);
        return;
    }
    m_queue.push_back(x);
    pump();
}

// Positions shift whenever a slot is erased or rotated, so callbacks hold the connection and look
// up its slot anew. The slot count as result means not found.
size_t ConnectionScheduler::slotOf(const HttpConnection *c) const {
    for (size_t i = 0; i < m_slots.size(); ++i)
        if (m_slots[i].connection == c) return i;
    return m_slots.size();
}

void ConnectionScheduler::pump() {
    while (!m_queue.empty()) {
        HttpExchange *x = m_queue.front();
        size_t chosen = m_slots.size();
        // Searched from the back, so the most recently used matching connection is taken and the
        // others age towards the front, where eviction looks.
        for (size_t i = m_slots.size(); i-- > 0;) {
            const Slot &s = m_slots[i];
            if (!s.exchange && s.connection->isIdle() && s.connection->origin() == x->m_origin) {
                chosen = i;
                break;
            }
        }
        if (chosen == m_slots.size()) {
            // With a cap of 2, one idle connection to A and one busy to B, a request for C closes
            // A and opens its own.
            if (int(m_slots.size()) >= m_cap) {
                // An idle connection to another host makes room; the least recently used goes.
                const auto idle = std::find_if(m_slots.begin(), m_slots.end(), [](const Slot &s) {
                    return !s.exchange && s.connection->isIdle();
                });
                // All connections are busy, so the queue waits; the next finished or withdrawn
                // exchange calls pump again. Requests behind the first one do not overtake it.
                if (idle == m_slots.end()) return;
                close(size_t(idle - m_slots.begin()));
            }
            auto *c = new HttpConnection(x->m_request.url, this);
            connect(c, &HttpConnection::finished, this,
                    [this, c](const HttpReply &reply) { onFinished(c, reply); });
            connect(c, &HttpConnection::closed, this, [this, c] { close(slotOf(c)); });
            m_slots.push_back(Slot{c, nullptr});
            chosen = m_slots.size() - 1;
        }
        m_queue.pop_front();
        // The exchange is entered before start, since onFinished finds the receiver of a reply
        // through the slot.
        m_slots[chosen].exchange = x;
        m_slots[chosen].connection->start(x->m_request);
        emit started(x);
    }
}

void ConnectionScheduler::close(size_t slot) {
    if (slot >= m_slots.size()) return;
    HttpConnection *c = m_slots[slot].connection;
    m_slots.erase(m_slots.begin() + qsizetype(slot));
    // Once the slot is gone, a late signal from this connection must not reach the scheduler.
    disconnect(c, nullptr, this, nullptr);
    c->deleteLater(); // it may be in one of its own signals
}

void ConnectionScheduler::onFinished(HttpConnection *c, const HttpReply &reply) {
    flushDisposed();
    const size_t slot = slotOf(c);
    if (slot == m_slots.size()) return;
    HttpExchange *x = m_slots[slot].exchange;
    // Cleared before any handler runs, so a handler that destroys or resends x does not find it
    // here and close a connection that is fit for reuse.
    m_slots[slot].exchange = nullptr;
    if (c->isDone()) {
        close(slot);
    } else {
        // Moves the connection to the back as the latest used: A, B, C with A just finished
        // becomes B, C, A.
        std::rotate(m_slots.begin() + qsizetype(slot), m_slots.begin() + qsizetype(slot) + 1, m_slots.end());
    }
    if (!x) return;

    // A connection dropped before any reply is retried once, and only for a request that may go
    // out twice. It returns to the front of the queue, so it does not lose its turn.
    if (reply.error == HttpReply::Closed && c->droppedBeforeReply() && !x->m_request.atMostOnce &&
        !x->m_retried) {
        x->m_retried = true;
        m_queue.push_front(x);
        pump();
        return;
    }
    // With maxRedirects at 0 the redirect answer itself goes to the caller.
    if (reply.error == HttpReply::NoError && isRedirect(reply.status) && x->m_request.maxRedirects > 0 &&
        !reply.header("Location").isEmpty()) {
        // Location may be relative: "/b" stays on the host of the current request.
        const QUrl next = x->m_request.url.resolved(QUrl::fromEncoded(reply.header("Location")));
        const bool downgrade =
            x->m_request.url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
            next.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0;
        if (x->m_request.sameOriginRedirectsOnly &&
            (!next.isValid() || qv::net::originOf(next) != x->m_origin)) {
            // The cookie and the body are for the service alone, and another host's answer is not its.
            HttpReply failed;
            failed.error = HttpReply::OffOrigin;
            finish(x, failed);
        } else if (++x->m_redirects > qMin(MaxRedirects, x->m_request.maxRedirects)) {
            HttpReply failed;
            failed.error = HttpReply::TooManyRedirects;
            finish(x, failed);
        } else if (next.isValid() && !next.host().isEmpty() && schemeSupported(next) && !downgrade &&
                   !qv::net::redirectWouldCarryBody(x->m_request, reply.status, next)) {
            HttpRequest &req = x->m_request;
            // 307 and 308 repeat the method and body; after 301, 302 or 303 anything but a GET
            // goes on as a GET, without its body and the header describing it.
            if (reply.status != 307 && reply.status != 308 && req.method != "GET") {
                req.method = "GET";
                req.body.clear();
                req.headers.removeIf(
                    [](const auto &h) { return h.first.compare("Content-Type", Qt::CaseInsensitive) == 0; });
            }
            // Called while req.url still holds the old address, with the new one passed beside it;
            // keep it ahead of the assignment.
            qv::net::dropCookieForRedirect(req, next);
            req.url = next;
            x->m_origin = qv::net::originOf(next);
            // Each hop is a new request and gets its own single retry.
            x->m_retried = false;
            m_queue.push_front(x);
            pump();
            return;
        } else {
            // A redirect that may not be followed, such as one from https to http, is delivered as
            // the plain reply.
            finish(x, reply);
        }
    } else {
        finish(x, reply);
    }
    // The slot freed above can now serve the next in the queue. x may have been destroyed by its
    // handler, so it must not be touched from here on.
    pump();
}

// The state is complete before the signal, because a handler may read the reply, resend the
// exchange or delete it.
void ConnectionScheduler::finish(HttpExchange *x, const HttpReply &reply) {
    x->m_reply = reply;
    x->m_finished = true;
    emit x->finished();
}

// The exchange gets no finished signal from this. One still in the queue has used no connection
// and is just taken out.
void ConnectionScheduler::withdraw(HttpExchange *x) {
    const auto queued = std::find(m_queue.begin(), m_queue.end(), x);
    if (queued != m_queue.end()) {
        m_queue.erase(queued);
        return;
    }
    for (size_t i = 0; i < m_slots.size(); ++i) {
        if (m_slots[i].exchange != x) continue;
        // The rest of its answer would meet the next request: the connection goes with it.
        close(i);
        // Closing made room under the cap, so a waiting request can start at once.
        pump();
        return;
    }
}
