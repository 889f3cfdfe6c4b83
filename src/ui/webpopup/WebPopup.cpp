#include "ui/webpopup/WebPopup.h"
#include "core/shell/NoticePopupRules.h"
#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

Tfmwinpop::Tfmwinpop(OpenExternal openExternal, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_openExternal(openExternal) {
    setObjectName(QStringLiteral("fmwinpop"));
    setWindowTitle(QString());
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Closing gives the page, its view and the renderer back.
    setAttribute(Qt::WA_DeleteOnClose);
    setProperty("Tag", 0);
    setFixedSize(ClientWidth, ClientHeight);

    wb1 = new QWebEngineView(this);
    wb1->setObjectName(QStringLiteral("wb1"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(wb1);

    QWebEngineSettings *s = wb1->page()->settings();
    s->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    // A failed load closes the popup; the engine's own error page would only flash.
    s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    s->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);

    connect(wb1->page(), &QWebEnginePage::loadingChanged, this, &Tfmwinpop::loadingChanged);
    connect(wb1->page(), &QWebEnginePage::newWindowRequested, this, &Tfmwinpop::wb1NewWindow3);
    // Ctrl+N would open a second browser window; the popup has none to give.
    new QShortcut(QKeySequence::New, this, [] {});

    const QScreen *screen = QGuiApplication::primaryScreen();
    move(OffScreenLeft, screen ? screen->availableGeometry().top() : 0);
}

Tfmwinpop::~Tfmwinpop() = default;

bool Tfmwinpop::event(QEvent *e) {
    switch (e->type()) {
    case QEvent::Show:
        // Some window systems activate every new window; the one that had the keyboard gets it back.
        if (!e->spontaneous() && !FMyShowed) {
            FMyShowed = true;
            m_returnFocusTo = QApplication::activeWindow();
        }
        break;
    case QEvent::Hide:
        if (!e->spontaneous()) FMyShowed = false;
        m_returnFocusTo = nullptr;
        break;
    case QEvent::WindowActivate:
        if (QPointer<QWidget> back = m_returnFocusTo; back && back != this) {
            m_returnFocusTo = nullptr;
            QMetaObject::invokeMethod(
                back, [back] { back->activateWindow(); }, Qt::QueuedConnection);
        }
        break;
    case QEvent::MouseButtonPress:
        // The user reached for the popup: from now on it is activated like any window.
        m_returnFocusTo = nullptr;
        break;
    default:
        break;
    }
    return QWidget::event(e);
}

void Tfmwinpop::navigate(const QUrl &url) {
    wb1->load(url);
}

void Tfmwinpop::loadingChanged(const QWebEngineLoadingInfo &info) {
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadSucceededStatus: {
        // A successful load carries its HTTP status; an error page with a body still "succeeds".
        const bool httpError =
            info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain && info.errorCode() >= 400;
        if (info.isErrorPage() || httpError)
            wb1NavigateError();
        else
            wb1DocumentComplete();
        break;
    }
    case QWebEngineLoadingInfo::LoadFailedStatus:
        wb1NavigateError();
        break;
    default:
        break;
    }
}

void Tfmwinpop::wb1DocumentComplete() {
    if (property("Tag").toInt() != 0) return;
    setProperty("Tag", 1);
    MoveToCorner();
    emit placed();
}

void Tfmwinpop::wb1NavigateError() {
    hide();
    wb1->stop();
    close();
}

void Tfmwinpop::wb1NewWindow3(QWebEngineNewWindowRequest &request) {
    // Not adopting the request cancels the engine's own window.
    const QUrl url = request.requestedUrl();
    if (m_openExternal && qv::notice::isBrowserAddress(url)) m_openExternal(url);
}

void Tfmwinpop::MoveToCorner() {
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    move(qv::notice::cornerPosition(screen->availableGeometry(), frameGeometry().size()));
}

QWidget *qvNewNoticePopup(Tfmwinpop::OpenExternal openExternal) {
    return new Tfmwinpop(openExternal);
}
