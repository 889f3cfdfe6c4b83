#pragma once
// Tfmwinpop: the notice web popup, a small stay-on-top tool window with an embedded browser.
#include <QPointer>
#include <QUrl>
#include <QWidget>

class QWebEngineLoadingInfo;
class QWebEngineNewWindowRequest;
class QWebEngineView;

// This library is the only part of the program that links Qt WebEngine. The client loads it with QLibrary
// when the first popup is shown (ui/shell/NoticePopup), so the login window and a session without a popup
// never map the engine.
//
// The popup sits off the screen while its first page loads and moves to the bottom-right corner of the
// primary screen's available area when it has loaded; later loads leave it where it is. It never takes the
// keyboard focus when it appears. A page that fails to load closes it without a word. Addresses that the page
// wants in a new window go to openExternal (web addresses only); the popup itself stays as it was.
class Q_DECL_EXPORT Tfmwinpop : public QWidget {
    Q_OBJECT
  public:
    using OpenExternal = void (*)(const QUrl &url);
    static constexpr int ClientWidth = 396;
    static constexpr int ClientHeight = 227;
    static constexpr int OffScreenLeft = -1000;

    explicit Tfmwinpop(OpenExternal openExternal, QWidget *parent = nullptr);
    ~Tfmwinpop() override;

    Q_INVOKABLE void navigate(const QUrl &url);
    QWebEngineView *browser() const { return wb1; }

  signals:
    // The first page has loaded and the popup has moved into the corner.
    void placed();

  protected:
    bool event(QEvent *e) override;

  private:
    void wb1DocumentComplete();
    void wb1NavigateError();
    void wb1NewWindow3(QWebEngineNewWindowRequest &request);
    void loadingChanged(const QWebEngineLoadingInfo &info);
    void MoveToCorner();

    QWebEngineView *wb1 = nullptr;
    OpenExternal m_openExternal = nullptr;
    bool FMyShowed = false;            // this showing has been handled the no-activation way
    QPointer<QWidget> m_returnFocusTo; // the window that had the keyboard when the popup appeared
};

// The entry the client resolves after loading this library: a new popup window, hidden, deleted on close.
extern "C" Q_DECL_EXPORT QWidget *qvNewNoticePopup(Tfmwinpop::OpenExternal openExternal);
