#pragma once
// TFrmGetOne: the dialog asking for one particular number to rent.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// "获取指定号码": asks for the one particular number that "指定号码" rents. Kept by the code page and reused,
// so the number typed last is still in it.
class TFrmGetOne : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmGetOne(QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;
    QLineEdit *EdtNum = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

  public slots:
    void btnOKClick();
    void btnCancelClick();

  protected:
    void showEvent(QShowEvent *e) override;

  private:
    void FormActivate();
};
