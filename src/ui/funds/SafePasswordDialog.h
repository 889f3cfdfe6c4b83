#pragma once
// SafePasswordDialog: what the transfer and withdrawal dialogs share: a form, a safe-password field that
// never keeps its text, and a submit button that closes the dialog with its private result once the checks
// pass.
#include <QDialog>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

// Base of the modal money dialogs. The form is a grid of captions and fields; the submit button sits below.
class SafePasswordDialog : public QDialog {
    Q_OBJECT
  public:
    // The safe password typed, which leaves the dialog with it: it never waits in the hidden dialog.
    QString takeSafePwd();

  protected:
    SafePasswordDialog(const QString &name, const QString &title, int submitResult, QWidget *owner);

    // A caption in the first column of the next row, with the field (if any) beside it.
    QLabel *addRow(const QString &caption, const char *labelName, QWidget *field);
    QLineEdit *addEdit(const char *name, bool masked);
    // The submit button, in its own row below everything added so far.
    QPushButton *addSubmit(const QString &text);
    // Closes with the submit result when refusal is empty; otherwise shows it and stays open.
    void submit(const QString &refusal);

    QGridLayout *m_form = nullptr;
    QLineEdit *m_safePwd = nullptr; // set by the subclass
    int m_rows = 0;

  private:
    int m_submitResult;
};
