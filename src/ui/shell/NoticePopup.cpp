#include "ui/shell/NoticePopup.h"
#include "core/platform/Memory.h"
#include "core/platform/Platform.h"
#include "core/shell/NoticeFetch.h"
#include "core/shell/NoticePopupRules.h"
#include <QApplication>
#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QVBoxLayout>

namespace {

QPointer<QWidget> g_popup;
bool g_enabled = true;
bool g_logInShown = false;
int g_generation = 0; // a log-out drops the notices still being fetched
int g_inFlight = 0;

void openInBrowser(const QUrl &url) {
    qv::platform().openUrl(url.toString(QUrl::FullyEncoded));
}

bool isHtml(const QString &contentType) {
    const QString t = contentType.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    return t.isEmpty() || t == QLatin1String("text/html") || t == QLatin1String("application/xhtml+xml");
}

// Where the tray's icons are, when a tray shows one of ours: the popup must not cover them.
QRect trayIconArea() {
    for (QWidget *w : QApplication::topLevelWidgets())
        for (const QSystemTrayIcon *icon : w->findChildren<QSystemTrayIcon *>())
            if (icon->isVisible() && icon->geometry().isValid()) return icon->geometry();
    return {};
}

// A visible window of the program that is no notice popup (the main window, after a log-in).
QWidget *otherWindow(const QWidget *popup) {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != popup && w->isVisible() && !qobject_cast<Tfmwinpop *>(w) && w->isWindow() &&
            !(w->windowFlags() & Qt::WindowDoesNotAcceptFocus) &&
            (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog))
            return w;
    return nullptr;
}

// Runs as the application object goes: no event loop is left to carry out a deleteLater, and no popup's
// handler can be on the stack.
void closeOpenPopups() {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<Tfmwinpop *>(w)) delete w;
}

} // namespace

// --- NoticeBrowser
// -------------------------------------------------------------------------------------------

NoticeBrowser::NoticeBrowser(QWidget *parent) : QTextBrowser(parent) {
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    setContextMenuPolicy(Qt::NoContextMenu);
    setFocusPolicy(Qt::NoFocus);
}

QVariant NoticeBrowser::loadResource(int type, const QUrl &name) {
    const QUrl url = resolved(name);
    if (auto it = m_resources.constFind(url); it != m_resources.cend()) return *it;
    // A style sheet is asked for while the page is read; images are collected from the document after.
    if (type == QTextDocument::StyleSheetResource) want(url, type);
    return {};
}

void NoticeBrowser::want(const QUrl &url, int type) {
    if (!qv::notice::isBrowserAddress(url) || !qv::notice::sameOrigin(url, m_base)) return;
    if (m_asked.contains(url) || m_asked.size() >= MaxResources) return;
    m_asked.insert(url, type);
    m_wanted << url;
}

void NoticeBrowser::setPage(const QUrl &base, const QString &html) {
    m_base = base;
    m_html = html;
    setHtml(html);
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (const QTextCharFormat f = it.fragment().charFormat(); f.isImageFormat())
                want(resolved(QUrl(f.toImageFormat().name())), QTextDocument::ImageResource);
}

QList<QUrl> NoticeBrowser::takeWanted() {
    return std::exchange(m_wanted, {});
}

void NoticeBrowser::addResource(const QUrl &url, int type, const QVariant &value) {
    m_resources.insert(url, value);
    document()->addResource(type, url, value);
}

// --- Tfmwinpop
// -----------------------------------------------------------------------------------------------

Tfmwinpop::Tfmwinpop(OpenExternal openExternal, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_openExternal(openExternal) {
    setObjectName(QStringLiteral("fmwinpop"));
    setWindowTitle(QString());
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose);
    setProperty("Tag", 0);
    setFixedSize(ClientWidth, ClientHeight);

    wb1 = new NoticeBrowser(this);
    wb1->setObjectName(QStringLiteral("wb1"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(wb1);
    connect(wb1, &QTextBrowser::anchorClicked, this, &Tfmwinpop::anchorClicked);

    const QScreen *screen = QGuiApplication::primaryScreen();
    move(OffScreenLeft, screen ? screen->availableGeometry().top() : 0);
}

Tfmwinpop::~Tfmwinpop() {
    // The page, its images and their layout were the popup's whole cost.
    qv::releaseFreedMemory();
}

bool Tfmwinpop::event(QEvent *e) {
    switch (e->type()) {
    case QEvent::Show:
        // Some window systems activate every new window; the one that had the keyboard gets it back.
        if (!e->spontaneous() && !FMyShowed) {
            FMyShowed = true;
            if (QWidget *active = QApplication::activeWindow(); active != this) m_returnFocusTo = active;
        }
        break;
    case QEvent::Hide:
        if (!e->spontaneous()) FMyShowed = false;
        break;
    case QEvent::WindowActivate:
        // Until the user reaches for the popup, every activation goes back: to the window that had the
        // keyboard, or, when none had it yet (the main window's own activation still on its way), to the
        // program's other window on screen.
        if (!m_userReached) {
            QPointer<QWidget> back = m_returnFocusTo;
            if (!back || !back->isVisible()) back = otherWindow(this);
            if (back)
                QMetaObject::invokeMethod(
                    back,
                    [back] {
                        if (back) back->activateWindow();
                    },
                    Qt::QueuedConnection);
        }
        break;
    case QEvent::MouseButtonPress:
        // The user reached for the popup: from now on it is activated like any window.
        m_userReached = true;
        break;
    default:
        break;
    }
    return QWidget::event(e);
}

void Tfmwinpop::navigate(const QUrl &url, const QString &html) {
    wb1->setPage(url, html);
    fetchWanted();
    // The page is complete now when it named nothing to fetch; told from the event loop like a load.
    if (m_pending == 0)
        QMetaObject::invokeMethod(this, &Tfmwinpop::wb1DocumentComplete, Qt::QueuedConnection);
}

void Tfmwinpop::fetchWanted() {
    for (const QUrl &url : wb1->takeWanted()) {
        const int type = wb1->m_asked.value(url);
        ++m_pending;
        qv::notice::fetchNoticeResource(url, qv::notice::ImageLimits, this,
                                        [this, url, type](const qv::notice::FetchResult &r) {
                                            --m_pending;
                                            if (r.ok) resourceArrived(url, type, r.body);
                                            if (m_pending > 0) return;
                                            // A style sheet may name more images; the page is read again
                                            // with what arrived.
                                            if (m_changed) wb1->setPage(wb1->m_base, wb1->m_html);
                                            m_changed = false;
                                            fetchWanted();
                                            if (m_pending == 0) wb1DocumentComplete();
                                        });
    }
}

void Tfmwinpop::resourceArrived(const QUrl &url, int type, const QByteArray &body) {
    if (type == QTextDocument::StyleSheetResource) {
        wb1->addResource(url, type, QString::fromUtf8(body));
        m_changed = true;
        return;
    }
    QBuffer buf;
    buf.setData(body);
    QImageReader reader(&buf);
    const QSize size = reader.size();
    const qint64 bytes = qint64(size.width()) * size.height() * 4;
    // The size is read from the image's head: a bomb is refused before it is decoded.
    if (!size.isValid() || size.width() > NoticeBrowser::MaxImageSide ||
        size.height() > NoticeBrowser::MaxImageSide ||
        wb1->m_imageBytes + bytes > NoticeBrowser::MaxImageBytes)
        return;
    reader.setAllocationLimit(int(NoticeBrowser::MaxImageBytes / (1024 * 1024)));
    const QImage image = reader.read();
    if (image.isNull()) return;
    wb1->m_imageBytes += bytes;
    wb1->addResource(url, type, image);
    m_changed = true;
}

void Tfmwinpop::wb1DocumentComplete() {
    if (property("Tag").toInt() != 0) return;
    setProperty("Tag", 1);
    MoveToCorner();
    emit placed();
}

void Tfmwinpop::anchorClicked(const QUrl &link) {
    // A link within the page scrolls to its anchor; every other one leaves the popup as it is.
    if (link.isRelative() && link.path().isEmpty() && link.hasFragment()) {
        wb1->scrollToAnchor(link.fragment());
        return;
    }
    const QUrl url = wb1->resolved(link);
    if (m_openExternal && qv::notice::isBrowserAddress(url)) m_openExternal(url);
}

void Tfmwinpop::MoveToCorner() {
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    move(qv::notice::cornerPosition(screen->availableGeometry(), frameGeometry().size(), trayIconArea()));
}

// --- ShowWinPop
// ----------------------------------------------------------------------------------------------

namespace qv {

void ShowWinPop(const QString &address) {
    const QUrl url(address);
    if (!g_enabled || !notice::isBrowserAddress(url)) return;
    static const bool cleanUp = [] {
        // Popups still open when the application object goes are freed before it.
        qAddPostRoutine(closeOpenPopups);
        return true;
    }();
    Q_UNUSED(cleanUp);
    const int generation = g_generation;
    ++g_inFlight;
    notice::fetchNoticeResource(
        url, notice::PageLimits, qApp, [url, generation](const notice::FetchResult &r) {
            --g_inFlight;
            if (generation != g_generation || !g_enabled || !r.ok || !isHtml(r.contentType)) return;
            const QString html = notice::decodeHtml(r.body, r.contentType);
            if (!notice::pageProblem(html).isEmpty()) return;
            auto *popup = new Tfmwinpop(&openInBrowser);
            g_popup = popup;
            QObject::connect(popup, &QObject::destroyed, [] { g_popup = nullptr; });
            popup->show();
            popup->navigate(url, html);
        });
}

void ShowLogInNotice(const QString &address) {
    if (g_logInShown || !g_enabled) return;
    g_logInShown = true;
    ShowWinPop(address);
}

void closeNoticePopups() {
    ++g_generation;
    g_logInShown = false;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<Tfmwinpop *>(w)) w->close();
}

QWidget *fmwinpop() {
    return g_popup;
}

int noticeFetchesInFlight() {
    return g_inFlight;
}

void setNoticePopupsEnabled(bool on) {
    g_enabled = on;
}

} // namespace qv
