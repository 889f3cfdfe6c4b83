// The reply parser of the posters' HTTP/1.1 connection: status line, headers, Content-Length, chunked
// framing, trailers and the connection's end, the reply whole and split at every kind of boundary.
#include "FuzzSupport.h"
#include "core/service/HttpConnection.h"

#include <QCoreApplication>

using fuzz::require;
using qv::net::HttpConnection;
using qv::net::HttpReply;

namespace {

constexpr qint64 kCap = 4096;

// The same bytes in pieces: one byte each, or cut where the input's first byte says.
QList<QByteArray> split(const QByteArray &data, quint8 how) {
    QList<QByteArray> pieces;
    if (how == 0) {
        for (char c : data)
            pieces << QByteArray(1, c);
        return pieces;
    }
    const qsizetype step = 1 + how % 97;
    for (qsizetype at = 0; at < data.size(); at += step)
        pieces << data.mid(at, step);
    return pieces;
}

void check(const HttpConnection::ParseRun &run) {
    require(run.completions <= 1);
    require(run.reply.body.size() <= kCap);
    if (run.reply.error != HttpReply::NoError) require(run.reply.body.isEmpty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static int argc = 1;
    static char name[] = "fuzz_http";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    if (size < 1) return 0;
    const quint8 how = data[0];
    const bool closed = how & 0x80;
    const QByteArray bytes = fuzz::bytes(data + 1, size - 1);

    const HttpConnection::ParseRun whole = HttpConnection::parsePieces({bytes}, kCap, closed);
    check(whole);
    // A reply complete without the connection's end is complete once, whatever the end then says.
    if (closed) require(whole.completions == 1);
    const HttpConnection::ParseRun pieces =
        HttpConnection::parsePieces(split(bytes, how & 0x7f), kCap, closed);
    check(pieces);
    // However the bytes are cut, the reply reads the same.
    require(pieces.completions == whole.completions);
    require(pieces.reply.error == whole.reply.error);
    require(pieces.reply.status == whole.reply.status);
    require(pieces.reply.body == whole.reply.body);
    return 0;
}
