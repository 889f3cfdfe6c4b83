#pragma once
// The wait step of a service call: blocks the caller in a nested event loop until the transfer completes (77)
// or the user cancels (11). The window version is Tfmwait's (frmwait.h); HeadlessWait serves qv_core alone
// and the tests.
#include <QObject>
#include <functional>

class QEventLoop;

class WaitStep {
  public:
    static constexpr int Completed = 77;
    static constexpr int Cancelled = 11;

    virtual ~WaitStep() = default;

    // Called by the client before its transfer starts: from here on a completion ends the coming wait, even
    // one that arrives before wait() is entered.
    void arm();
    // The completion notice of the armed transfer.
    void complete();
    // Blocks until complete() or the user's cancel; returns Completed or Cancelled (anything else that ends a
    // window's loop counts as a cancel).
    int wait();

    // True while a wait is in progress, or while the wait is shown without modality: a new call must not
    // start then.
    virtual bool busy() const { return m_waiting; }
    bool isWaiting() const { return m_waiting; }

  protected:
    // Runs the nested loop until endWait(code); returns the code.
    virtual int exec() = 0;
    virtual void endWait(int code) = 0;
    // Just before the wait starts (after the transfer started); a test hook.
    virtual void aboutToWait() {}

  private:
    bool m_armed = false;
    bool m_completed = false;
    bool m_waiting = false;
    bool m_inLoop = false;
};

// A wait without a window: a QEventLoop. Tests script a cancel through cancel(), setCancelAfter() or the
// hooks.
class HeadlessWait : public QObject, public WaitStep {
    Q_OBJECT
  public:
    explicit HeadlessWait(QObject *parent = nullptr);
    ~HeadlessWait() override;

    // Cancels every coming wait after ms milliseconds unless it completed before; -1 (default) never.
    void setCancelAfter(int ms) { m_cancelAfterMs = ms; }
    // Called after the transfer started and before the wait begins (the wait may already be complete then).
    std::function<void()> beforeWait;
    // Called once the nested loop runs.
    std::function<void()> onWaiting;

    int waitCount() const { return m_waitCount; }

  public slots:
    void cancel(); // the "[取消]" of a headless wait

  protected:
    int exec() override;
    void endWait(int code) override;
    void aboutToWait() override;

  private:
    QEventLoop *m_loop = nullptr;
    int m_cancelAfterMs = -1;
    int m_waitCount = 0;
};
