#pragma once
// TfmReg: the registration window, fields checked as they are left.
#include "ui/widgets/Marks.h"
#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The registration window. Every field is checked when the user leaves it; the verdict stays in the field's
// "Tag" property (1 valid, 0 invalid) and shows as a mark beside it. The submit button looks only at the
// recorded verdicts. A successful registration ends the window with the result 888.
class TfmReg : public QDialog {
    Q_OBJECT
  public:
    static constexpr int RegisteredResult = 888;

    explicit TfmReg(QWidget *parent = nullptr);

    QWidget *RzPanel1 = nullptr;
    QLineEdit *edtuser = nullptr;
    QLineEdit *edtPwd = nullptr;
    QLineEdit *edtrePwd = nullptr;
    QLineEdit *edtSePwd = nullptr;
    QLineEdit *edtreSePwd = nullptr;
    QLineEdit *edtQQnum = nullptr;
    QLineEdit *edtMob = nullptr;
    QLineEdit *edtEmail = nullptr;
    QPushButton *btnOk = nullptr;
    QLabel *lbTip = nullptr;
    QComboBox *CbbType = nullptr; // never shown
    QLineEdit *edtCode = nullptr; // never shown

    // The check run when a field is left.
    void checkField(QLineEdit *field);
    void btnOkClick();

    static bool isValid(const QLineEdit *field);
    // The mark shown beside a field: -1 none yet, 0 invalid, 1 valid.
    int markOf(const QLineEdit *field) const;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    QLineEdit *addField(const QString &label, const QString &name, int top, bool password);
    void SetMark(QLineEdit *field, bool valid);
    void fail(QLineEdit *field, const QString &tip);

    qv::EntryMarks m_marks{nullptr};
    QLineEdit *m_tipField = nullptr; // the field lbTip speaks of
};
