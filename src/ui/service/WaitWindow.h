#pragma once
// The wait window: a small borderless top-most window with a busy indicator and "[取消]". Service calls show
// it modally while they wait; the main window shows it without modality while the host probe runs.
#include "core/service/WaitStep.h"

#include <QDialog>
#include <QRect>
#include <QWidget>

class QFrame;
class QLabel;
class QTimer;

// The busy indicator: coloured dots circling on a white ground, drawn by us. It turns only while it is on
// screen: the wait window lives hidden for the whole session, and its timer would wake the client for
// nothing.
class TBusyIndicator : public QWidget {
    Q_OBJECT
  public:
    explicit TBusyIndicator(QWidget *parent = nullptr);
    bool isAnimating() const;
    int frame() const { return m_frame; }
    static constexpr int FrameCount = 12;
    static constexpr int IntervalMs = 100;

  protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;

  private:
    QTimer *m_timer;
    int m_frame = 0;
};

class Tfmwait : public QDialog {
    Q_OBJECT
  public:
    static constexpr int Alpha = 180;

    explicit Tfmwait(QWidget *parent = nullptr);
    ~Tfmwait() override;

    QFrame *Panel1;
    TBusyIndicator *Image1;
    QLabel *Label1;

    // The completion notice: closes the window with the result 77.
    void notifyDone();

  public slots:
    void Label1Click(); // ends the wait with 11

  protected:
    void reject() override; // Escape and closing count as "[取消]"
    bool eventFilter(QObject *obj, QEvent *ev) override;
};

// The program-wide wait window: created without owner on first use and kept; its destruction clears the
// reference, so that the next use makes a new one.
Tfmwait *waitWindow();
// The reference as it is, possibly null.
Tfmwait *currentWaitWindow();

// The wait step over the program-wide wait window, shown modally. busy() is true while it waits and while the
// window is shown without modality (then a call fails at once with its default text, sending nothing).
class TfmwaitStep : public WaitStep {
  public:
    bool busy() const override;

  protected:
    int exec() override;
    void endWait(int code) override;
};

// The one modal wait step of the program; the main window installs it: code->setWaitStep(modalWaitStep()).
WaitStep *modalWaitStep();

class TCode;

namespace qv {

// The program-wide wait window as the shell uses it: the modal wait step of the service client, and the
// same window shown without modality over the main window while the host probe runs.
namespace WaitWindow {
// Makes the real wait window the wait step of the client.
void install(TCode *code);
void uninstall(TCode *code);
// Shows the wait window without modality, centred over the given frame (truncating halves).
void showOver(const QRect &frame);
void hide();
// Whether it is shown without modality.
bool isShown();
} // namespace WaitWindow

} // namespace qv
