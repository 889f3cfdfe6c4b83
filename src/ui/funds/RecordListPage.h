#pragma once
// TFmList: one history list (received SMS or a money record kind, by its Tag), paged, with CSV export.
#include "core/funds/RecordListKinds.h"
#include "core/funds/RecordListPager.h"
#include <QWidget>
#include <functional>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QToolButton;
class QTreeWidget;

// A history list of one kind (the Tag, 0 to 5): 30 records a page through the service client's GetAddMoney,
// the page panes of the status bar, and for the SMS list (Tag 0) a date range and a keyword. The main window
// docks it as the SMS records page; the records window holds five of them.
//
// "导出" saves every record of the last query (all pages) to a CSV file the user chooses.
class TFmList : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int Tag READ Tag WRITE setTag)
  public:
    static constexpr int DesignedTag = 5;

    explicit TFmList(QWidget *parent = nullptr);
    ~TFmList() override;

    int Tag() const { return m_tag; }
    void setTag(int tag);

    const qv::funds::RecordListPager &pager() const { return m_pager; }
    // The filter as the fields give it now.
    qv::funds::RecordListFilter currentFilter() const;
    // True while a query or an export of this list waits for the service.
    bool isBusy() const { return m_busy; }

    // Where "导出" asks for the file: (parent, suggested path) -> chosen path, empty when cancelled.
    // Tests set their own; null restores the save dialog.
    using FileChooser = std::function<QString(QWidget *parent, const QString &suggested)>;
    static void setFileChooser(FileChooser chooser);

    QWidget *RzPanel2;
    QWidget *RzPanel3;
    QWidget *RzPanel4;
    QLabel *Label1;
    QDateEdit *RzDateTimePicker1;
    QLabel *Label2;
    QDateEdit *RzDateTimePicker2;
    QLabel *Label3;
    QLineEdit *RzEdit1;
    QCheckBox *RzCheckBox1;
    QPushButton *RzButton1;
    QPushButton *btnExport;
    QTreeWidget *RzListView1;
    QStatusBar *RzStatusBar1;
    QToolButton *FirstPan;
    QToolButton *BeforePan;
    QToolButton *NextPan;
    QToolButton *EndPan;
    QLabel *CountPan;

  public slots:
    // Queries page aPage of the list's kind and refills the list.
    void GetRecord(int aPage);

    void RzButton1Click() { GetRecord(1); }
    void FirstPanClick() { GetRecord(1); }
    void BeforePanClick() { GetRecord(m_pager.page() - 1); }
    void NextPanClick() { GetRecord(m_pager.page() + 1); }
    void EndPanClick() { GetRecord(m_pager.lastPage()); }
    void btnExportClick();

  private:
    void FormCreate();
    void showColumns();
    void updatePanes(const QString &failure);

    int m_tag = DesignedTag;
    bool m_busy = false;
    qv::funds::RecordListPager m_pager;
    qv::funds::RecordListFilter m_lastFilter; // the filter of the last query, which "导出" repeats
    bool m_queried = false;
};
