#pragma once
// ShowWinPop: the service's notice page in a small corner popup (Tfmwinpop), drawn by Qt's rich-text browser.
#include <QHash>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>
#include <QVariant>
#include <QWidget>

namespace qv {

// Fetches the notice at address and shows it in a new popup window without owner, which becomes the popup
// reference. Every call makes its own window; earlier ones stay until they are closed. An address that is no
// web address, a page that cannot be fetched whole within its caps (core/shell/NoticeFetch) or is no HTML
// leaves the notice out without a word.
void ShowWinPop(const QString &address);

// The notice of a log-in: ShowWinPop the first time after a log-in, nothing on later showings of the main
// window (a restore from the tray) until closeNoticePopups.
void ShowLogInNotice(const QString &address);

// Log-out: every popup closes, a notice still being fetched is dropped, and the next log-in shows one again.
void closeNoticePopups();

// The popup reference: the popup shown last, cleared when a popup closes (any popup, also an older one).
QWidget *fmwinpop();

// Notices being fetched: none left means every ShowWinPop so far has shown its popup or dropped it.
int noticeFetchesInFlight();

// Whether ShowWinPop shows anything; on unless turned off (window tests that are not about the notice).
void setNoticePopupsEnabled(bool on);

} // namespace qv

// The popup's page view. It runs no script and loads nothing by itself: the page's images and style sheets
// come only from the page's own origin, fetched by the popup within their caps; anything else (file:, qrc:,
// other hosts) stays empty. A clicked link never navigates the view: web addresses go to the browser.
class NoticeBrowser : public QTextBrowser {
    Q_OBJECT
  public:
    explicit NoticeBrowser(QWidget *parent = nullptr);
    QVariant loadResource(int type, const QUrl &name) override;

    void setPage(const QUrl &base, const QString &html);
    QUrl base() const { return m_base; }
    // Resources the page named on the origin that are neither fetched nor asked for yet.
    QList<QUrl> takeWanted();
    void addResource(const QUrl &url, int type, const QVariant &value);
    QUrl resolved(const QUrl &name) const { return m_base.resolved(name); }

    static constexpr int MaxResources = 8;
    static constexpr int MaxImageSide = 1600;
    static constexpr qint64 MaxImageBytes = 8 * 1024 * 1024; // decoded, all images together

  private:
    void want(const QUrl &url, int type);

    QUrl m_base;
    QString m_html;
    QHash<QUrl, QVariant> m_resources;
    QHash<QUrl, int> m_asked; // url -> resource type, fetched or being fetched
    QList<QUrl> m_wanted;
    qint64 m_imageBytes = 0;
    friend class Tfmwinpop;
};

// The popup sits off the screen while its page and resources arrive and moves to the bottom-right corner of
// the primary screen's available area (above the tray's icons) when they have; it never takes the keyboard
// focus when it appears.
class Tfmwinpop : public QWidget {
    Q_OBJECT
  public:
    using OpenExternal = void (*)(const QUrl &url);
    static constexpr int ClientWidth = 396;
    static constexpr int ClientHeight = 227;
    static constexpr int OffScreenLeft = -1000;

    explicit Tfmwinpop(OpenExternal openExternal, QWidget *parent = nullptr);
    ~Tfmwinpop() override;

    void navigate(const QUrl &url, const QString &html);
    NoticeBrowser *browser() const { return wb1; }

  signals:
    // The page and its resources are in and the popup has moved into the corner.
    void placed();

  protected:
    bool event(QEvent *e) override;

  private:
    void fetchWanted();
    void resourceArrived(const QUrl &url, int type, const QByteArray &body);
    void wb1DocumentComplete();
    void anchorClicked(const QUrl &link);
    void MoveToCorner();

    NoticeBrowser *wb1 = nullptr;
    OpenExternal m_openExternal = nullptr;
    int m_pending = 0;
    bool m_changed = false;
    bool FMyShowed = false;            // this showing has been handled the no-activation way
    bool m_userReached = false;        // the user pressed a mouse button on the popup
    QPointer<QWidget> m_returnFocusTo; // the window that had the keyboard when the popup appeared
};
