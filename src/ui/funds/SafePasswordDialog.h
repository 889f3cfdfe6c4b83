#pragma once
// SafePasswordDialog: what the transfer and withdrawal dialogs share: a form, a safe-password field that
// never keeps its text, and a submit button that closes the dialog with its private result once the checks
// pass.
#include <QDialog>
#include <QLineEdit>
#include <QValidator>
#include <utility>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

// An amount field that can be blank: after a move of money it shows nothing, so that a repeat needs the
// amount typed again (a blank field reads as its minimum and is refused by the dialog).
class BlankableField {
  public:
    virtual ~BlankableField() = default;
    virtual bool isBlank() const = 0;
    virtual void setBlank() = 0;
};

template <class Spin> class BlankableAmount : public Spin, public BlankableField {
  public:
    using Value = decltype(std::declval<Spin>().value());
    explicit BlankableAmount(QWidget *parent) : Spin(parent) {
        // Any value set or typed ends the blank display; a field emptied by hand stays empty while edited.
        QObject::connect(this, &Spin::valueChanged, this, [this] {
            if (!m_showBlank) return;
            m_showBlank = false;
            // A value set from outside was drawn while still blank.
            if (this->lineEdit()->text().isEmpty())
                this->lineEdit()->setText(this->textFromValue(this->value()));
        });
    }
    bool isBlank() const override { return this->lineEdit()->text().trimmed().isEmpty(); }
    void setBlank() override {
        this->setValue(this->minimum());
        m_showBlank = true;
        this->lineEdit()->clear();
    }
    QValidator::State validate(QString &text, int &pos) const override {
        if (text.trimmed().isEmpty()) return QValidator::Acceptable;
        return Spin::validate(text, pos);
    }
    Value valueFromText(const QString &text) const override {
        if (text.trimmed().isEmpty()) return this->minimum();
        return Spin::valueFromText(text);
    }
    QString textFromValue(Value v) const override { return m_showBlank ? QString() : Spin::textFromValue(v); }
    void stepBy(int steps) override {
        m_showBlank = false;
        Spin::stepBy(steps);
    }

  private:
    bool m_showBlank = false;
};

// Base of the modal money dialogs. The form is a grid of captions and fields; the submit button sits below.
class SafePasswordDialog : public QDialog {
    Q_OBJECT
  public:
    // The safe password typed, which leaves the dialog with it: it never waits in the hidden dialog.
    QString takeSafePwd();
    // After a successful move: the amount goes blank (the other fields stay).
    void clearAmount();

  protected:
    SafePasswordDialog(const QString &name, const QString &title, int submitResult, QWidget *owner);

    // A caption in the first column of the next row, with the field (if any) beside it.
    QLabel *addRow(const QString &caption, const char *labelName, QWidget *field);
    QLineEdit *addEdit(const char *name, bool masked);
    // The submit button, in its own row below everything added so far.
    QPushButton *addSubmit(const QString &text);
    // The amount field that clearAmount() blanks, and what a blank amount is refused with.
    void setAmountField(BlankableField *field, const QString &blankRefusal);
    // Closes with the submit result when refusal is empty and the amount is given; otherwise shows why and
    // stays.
    void submit(const QString &refusal);

    QGridLayout *m_form = nullptr;
    QLineEdit *m_safePwd = nullptr; // set by the subclass
    int m_rows = 0;

  private:
    int m_submitResult;
    BlankableField *m_amount = nullptr;
    QString m_blankRefusal;
};
