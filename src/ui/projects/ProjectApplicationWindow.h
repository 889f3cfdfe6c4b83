#pragma once
// TFmAddPro: the project application window ("添加项目").
#include "core/projects/ProjectApplication.h"
#include "ui/widgets/Marks.h"
#include <QWidget>

class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

// The window in which the user applies for a new project. Every field is checked when the focus leaves it;
// the verdict stays in the field's "Tag" (0 valid, 1 invalid) and shows as a mark beside it. The button looks
// only at the recorded verdicts. A successful application ends the window (its tab goes with it).
class TFmAddPro : public QWidget {
    Q_OBJECT
  public:
    static constexpr int Tag = 7;

    explicit TFmAddPro(QWidget *parent = nullptr);

    QWidget *RzPanel1 = nullptr;
    QGroupBox *gbAdd = nullptr;
    QWidget *plLeft = nullptr;
    QGroupBox *gpTip = nullptr;
    QLabel *lbname = nullptr;
    QLineEdit *edtName = nullptr;
    QLabel *lbweb = nullptr;
    QLineEdit *edtWeb = nullptr;
    QLabel *lbNum = nullptr;
    QSpinBox *edtNum = nullptr;
    QLabel *lbPric = nullptr;
    QDoubleSpinBox *edtPric = nullptr;
    QLabel *lbType = nullptr;
    QComboBox *CbbType = nullptr;
    QLabel *lbMob = nullptr;
    QPlainTextEdit *mmMob = nullptr;
    QLabel *lbCont = nullptr;
    QPlainTextEdit *mmCont = nullptr;
    QLabel *lbInfo = nullptr;
    QPlainTextEdit *mmInfo = nullptr;
    QPushButton *btnAddPro = nullptr;
    QLabel *RzLabel1 = nullptr;
    QLabel *RzLabel2 = nullptr;
    QLabel *RzLabel3 = nullptr;
    QLabel *RzLabel4 = nullptr;
    QLabel *lbMobTip = nullptr;
    QLabel *lbContTip = nullptr;
    QLabel *RzLabel6 = nullptr;

    void CbbTypeChange();
    void btnAddProClick();
    // The check run when the focus leaves a field.
    void checkField(QWidget *field);

    // The mark shown beside a field: -1 none, 0 invalid, 1 valid.
    int markOf(const QWidget *field) const;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void buildUi();
    void LayoutByType();
    void SetMark(QWidget *field, bool valid);
    // Copies the verdicts of the form onto the fields' Tag and drops the marks of hidden fields.
    void syncTags();
    void readEntries();
    QWidget *fieldOf(TAddProForm::Field f) const;

    TAddProForm m_form;
    qv::EntryMarks m_marks{nullptr};
    bool m_done = false; // the application went through; the window is on its way out
};
