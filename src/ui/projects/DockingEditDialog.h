#pragma once
// TfmEditAdj: the modal dialog "编辑对接" for an offer's keys and public flags.
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

// One instance for the whole run, without owner; it keeps its last texts until it is filled again.
// "提交" closes it with SubmitResult; "关闭", Escape and the title bar cancel.
class TfmEditAdj : public QDialog {
    Q_OBJECT
  public:
    static constexpr int SubmitResult = 99;

    // The one dialog, created on first use.
    static TfmEditAdj *instance();
    // The dialog when it exists (tests look at it while it is up).
    static TfmEditAdj *existing();

    // Fills the keys and selects the choice entries showing the flags' texts ("是"/"否").
    void prefill(const QString &ukey, const QString &kkey, const QString &upub, const QString &kpub);
    // Shown modally, centred on the main window when there is one.
    int exec() override;

    QLineEdit *edtUser = nullptr;
    QLineEdit *edtKS = nullptr;
    QComboBox *cbbUser = nullptr;
    QComboBox *CbbKs = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;

  protected:
    void keyPressEvent(QKeyEvent *e) override;

  private:
    TfmEditAdj();
};
