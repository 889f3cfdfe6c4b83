#pragma once
// Tfmupwin: the progress window of an update download.
#include <QDialog>

class QLabel;
class QProgressBar;

// "程序正在升级...": always on top, centred on the screen, without title-bar buttons, a label and the
// progress bar pro1 (0 to 100). It refuses every close request; the main window hides it.
class Tfmupwin : public QDialog {
    Q_OBJECT
  public:
    explicit Tfmupwin(QWidget *owner = nullptr);

    QLabel *Label1 = nullptr;
    QProgressBar *pro1 = nullptr;

  protected:
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void showEvent(QShowEvent *e) override;
};
