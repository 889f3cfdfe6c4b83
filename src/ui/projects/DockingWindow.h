#pragma once
// TfmAdj: the page "专属对接" with the lists of created, joined and public offers and the creation form.
#include <QWidget>

class QComboBox;
class QDoubleSpinBox;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class TFmPubList;

// The docking page (kind 8). Each list tab loads its page 1 whenever it comes into view: on a tab change,
// when the user comes back to this page, and when the main window is shown again.
class TfmAdj : public QWidget {
    Q_OBJECT
  public:
    static constexpr int Tag = 8;

    explicit TfmAdj(QWidget *parent = nullptr);

    QTabWidget *RzPageControl1 = nullptr;
    QWidget *tsMyAdj = nullptr;        // "我创建的对接"
    QWidget *tsAddAdj = nullptr;       // "创建新的对接"
    QWidget *TabSheet1 = nullptr;      // "我接入的对接"
    QWidget *TabSheet2 = nullptr;      // "公开的对接"
    TFmPubList *fmMyAdj = nullptr;     // Tag 1
    TFmPubList *fmJoinedAdj = nullptr; // Tag 2
    TFmPubList *fmPubAdj = nullptr;    // Tag 3

    QSpinBox *RzNumericEdit1 = nullptr;       // project id
    QDoubleSpinBox *RzNumericEdit2 = nullptr; // the card dealer's amount
    QComboBox *RzComboBox1 = nullptr;         // public to users
    QComboBox *RzComboBox2 = nullptr;         // public to card dealers
    QPlainTextEdit *RzMemo1 = nullptr;
    QPushButton *RzButton1 = nullptr; // "创建"

  public slots:
    void tsMyAdjShow();
    void TabSheet1Show();
    void TabSheet2Show();
    void RzButton1Click();
    // The project id field lost the focus: 0 or less is refused and the field goes back to 1.
    void RzNumericEdit1Exit();

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    QWidget *buildAddSheet();
    // Runs a sheet's show handler once the event that showed it is over and the service client is free.
    void scheduleShow(QWidget *sheet);
    void runShow(QWidget *sheet);

    QList<QWidget *> m_showPending;
};
