#include "ui/shell/NoticePopup.h"
#include "core/platform/Platform.h"
#include "core/shell/NoticePopupRules.h"
#include <QApplication>
#include <QLibrary>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QUrl>
#include <QWidget>

namespace {

using OpenExternal = void (*)(const QUrl &url);
using NewPopup = QWidget *(*)(OpenExternal openExternal);

QPointer<QWidget> g_popup;
bool g_loaded = false;
bool g_enabled = true;

void openInBrowser(const QUrl &url) {
    qv::platform().openUrl(url.toString(QUrl::FullyEncoded));
}

// Pages still open when the application object goes would outlive the engine's profile.
void closeOpenPopups() {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("fmwinpop")) delete w;
}

// The engine lives in its own library beside the executable, mapped on first use and kept for the run.
NewPopup popupFactory() {
    static NewPopup factory = [] {
        QLibrary lib(QCoreApplication::applicationDirPath() + QStringLiteral("/qv_webpopup"));
        auto f = lib.load() ? reinterpret_cast<NewPopup>(lib.resolve("qvNewNoticePopup")) : nullptr;
        // Registered after the engine's own clean-up, so it runs before it.
        if (f) qAddPostRoutine(closeOpenPopups);
        return f;
    }();
    g_loaded = factory != nullptr;
    return factory;
}

void showPopup(const QUrl &url) {
    NewPopup factory = popupFactory();
    if (!factory) return;
    QWidget *popup = factory(&openInBrowser);
    g_popup = popup;
    QObject::connect(popup, &QObject::destroyed, [] { g_popup = nullptr; });
    popup->show();
    QMetaObject::invokeMethod(popup, "navigate", Q_ARG(QUrl, url));
}

QNetworkAccessManager &probeNam() {
    static auto *nam = [] {
        auto *n = new QNetworkAccessManager(QCoreApplication::instance());
        n->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
        return n;
    }();
    return *nam;
}

} // namespace

namespace qv {

void ShowWinPop(const QString &address) {
    const QUrl url(address);
    if (!g_enabled || !notice::isBrowserAddress(url)) return;
    QNetworkRequest req(url);
    req.setTransferTimeout(15000);
    QNetworkReply *reply = probeNam().get(req);
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, url] {
        reply->deleteLater();
        if (reply->error() == QNetworkReply::NoError) showPopup(url);
    });
}

QWidget *fmwinpop() {
    return g_popup;
}

void setNoticePopupsEnabled(bool on) {
    g_enabled = on;
}

bool webPopupLoaded() {
    return g_loaded;
}

} // namespace qv
