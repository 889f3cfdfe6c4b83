/*
 * Gives a reply a single-shot timer that is stopped once the request is sent or the reply
 * finishes, and otherwise runs the callback or aborts.
 */
#include "core/service/ConnectTimeout.h"

#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

namespace qv::net {

void watchConnect(QNetworkReply *reply, int ms, std::function<void()> onTimeout) {
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    QObject::connect(reply, &QNetworkReply::requestSent, timer, &QTimer::stop);
    QObject::connect(reply, &QNetworkReply::finished, timer, &QTimer::stop);
    QPointer<QNetworkReply> watched = reply;
    QObject::connect(timer, &QTimer::timeout, reply, [watched, onTimeout = std::move(onTimeout)] {
        // A reply that has already finished is left alone, so onTimeout runs only for a live
        // request.
        if (!watched || !watched->isRunning()) return;
        if (onTimeout)
            onTimeout();
        else
            watched->abort();
    });
    timer->start(ms);
}

} // namespace qv::net
