#include "ui/funds/SafePasswordDialog.h"
#include "core/platform/Prompts.h"
#include "ui/widgets/PasswordEdit.h"
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

SafePasswordDialog::SafePasswordDialog(const QString &name, const QString &title, int submitResult,
                                       QWidget *owner)
    : QDialog(owner), m_submitResult(submitResult) {
    setObjectName(name);
    setWindowTitle(title);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    m_form = new QGridLayout(this);
}

QLabel *SafePasswordDialog::addRow(const QString &caption, const char *labelName, QWidget *field) {
    auto *l = new QLabel(caption, this);
    l->setObjectName(QLatin1String(labelName));
    m_form->addWidget(l, m_rows, 0);
    if (field) m_form->addWidget(field, m_rows, 1);
    ++m_rows;
    return l;
}

QLineEdit *SafePasswordDialog::addEdit(const char *name, bool masked) {
    auto *e = new QLineEdit(this);
    e->setObjectName(QLatin1String(name));
    e->setMinimumWidth(260); // a whole user name or Alipay e-mail
    if (masked) qv::setPasswordMask(e);
    return e;
}

QPushButton *SafePasswordDialog::addSubmit(const QString &text) {
    auto *b = new QPushButton(text, this);
    b->setObjectName(QStringLiteral("rzbtn1"));
    b->setDefault(true);
    m_form->addWidget(b, m_rows++, 1, Qt::AlignRight);
    return b;
}

QString SafePasswordDialog::takeSafePwd() {
    const QString pwd = m_safePwd ? m_safePwd->text() : QString();
    // The text is copied first, then wiped; without a field set by the subclass the caller gets an
    // empty string.
    if (m_safePwd) m_safePwd->clear();
    return pwd;
}

void SafePasswordDialog::clearAmount() {
    if (m_amount) m_amount->setBlank();
}

void SafePasswordDialog::setAmountField(BlankableField *field, const QString &blankRefusal) {
    m_amount = field;
    m_blankRefusal = blankRefusal;
}

void SafePasswordDialog::submit(const QString &refusal) {
    const QString why =
        !refusal.isEmpty() ? refusal : (m_amount && m_amount->isBlank() ? m_blankRefusal : refusal);
    if (!why.isEmpty()) {
        qv::prompts().plainBox(why);
        return;
    }
    done(m_submitResult);
}
