#pragma once
// CallPolicy: the one table that says, for every call to the service, its reply cap, its deadlines, whether
// it may ever be sent a second time, where its cookie goes and what a lost reply means.
#include <QByteArray>
#include <QString>

namespace qv::net {

// What the service does with a call, and so what a call that ends without a reply leaves behind.
enum class CallEffect {
    Query,   // reads only: may be sent again, and a lost reply is simply no answer
    Poll,    // reads, but hands out (and charges) the SMS it finds: never sent twice
    Session, // logs in: at most once, and a lost reply only means "not logged in"
    Rent,    // rents numbers
    Release, // gives a number back (release, blacklist): at most once; asking again is harmless and tells
    Send,    // sends (and charges) an SMS
    Money,   // moves money: recharge, transfer, withdrawal, commission
    Account, // changes the account, its numbers, projects or docking entries
};

// Where the call's cookie goes. Today every call carries the session cookie to the service's own scheme,
// host and port only; kept as a field so that a call with other needs says so here.
enum class CookieScope {
    SessionOrigin, // the cookies the service set, to the origin that set them
    None,          // no cookie at all (a log-in starts a session of its own)
};

struct CallPolicy {
    CallEffect effect = CallEffect::Account;
    qint64 maxReplyBytes = 256 * 1024; // the reply's whole body; a longer one is no reply, and never buffered
    int connectTimeoutMs = 5000;       // from the moment the request is on a connection until it is written
    int readTimeoutMs = 30000;         // the longest silence while the answer comes
    int totalTimeoutMs = 30000;        // the whole exchange, however the answer trickles in
    CookieScope cookies = CookieScope::SessionOrigin;

    // Only pure queries: a poll, a send, a rent, a money move or an account change reaches the service at
    // most once per user action, even when a kept-alive connection drops after the service took it.
    bool mayResend() const { return effect == CallEffect::Query; }
    // A lost reply leaves the call's result unknown (it may have been done).
    bool outcomeUnknownWithoutReply() const {
        return effect != CallEffect::Query && effect != CallEffect::Session;
    }
    // ...and the user must be told so in place of "try again": a second send, money move or account change
    // would send, charge or change twice.
    bool tellsUnknownOutcome() const {
        return effect == CallEffect::Send || effect == CallEffect::Money || effect == CallEffect::Account;
    }
};

// The policy of a service method by its name ("GetMsg"). Unknown names are treated as account changes: at
// most once, small reply.
const CallPolicy &callPolicy(const QString &method);
const CallPolicy &callPolicy(QByteArrayView method);

// Whether a service method may never be sent twice (every method but the pure queries).
inline bool isAtMostOnce(const QString &method) {
    return !callPolicy(method).mayResend();
}

// The text a window shows for a call of this effect that ended without a reply: that its result is unknown
// and where to look. Empty where the call's own failure text stands (a query, a log-in, a release).
QString unknownOutcomeText(CallEffect effect);

} // namespace qv::net
