#pragma once
// Tframepro: the project list page ("项目管理") with paging, filters and favourite ticking.
#include "core/projects/ProjectList.h"
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace qv {
class LinkLabel;
}

// The project list page: the service's projects 30 to a page, filtered by name, type and favourite state.
// Ticking a row's box makes the project a favourite (the code page offers those), clearing it drops it.
class Tframepro : public QWidget {
    Q_OBJECT
  public:
    static constexpr int Tag = 2;

    explicit Tframepro(QWidget *parent = nullptr);

    // No name, all types, all projects (the boxes keep what they show), then page 1.
    Q_INVOKABLE void showlist();
    void LoadPage(int page);
    void ShowPager(bool visible);

    const TProListQuery &query() const { return m_query; }
    int iCurPage() const { return m_query.iCurPage; }
    int iSumPage() const { return m_query.iSumPage; }
    bool isCanCheck = false;

    QWidget *Panel1 = nullptr;
    QLabel *Label1 = nullptr;
    QLineEdit *edtkey = nullptr;
    QPushButton *btnsearch = nullptr;
    QComboBox *cbtype = nullptr;
    QLabel *Label2 = nullptr;
    QComboBox *cbofav = nullptr;
    QTreeWidget *listpro = nullptr;
    QWidget *Panel2 = nullptr;
    QLabel *lblsumpage = nullptr;
    qv::LinkLabel *lblfirst = nullptr;
    qv::LinkLabel *lblpre = nullptr;
    qv::LinkLabel *lblnext = nullptr;
    qv::LinkLabel *lbllast = nullptr;

    void btnsearchClick();
    void cbtypeChange();
    void cbofavChange();
    void lblfirstClick();
    void lblpreClick();
    void lblnextClick();
    void lbllastClick();

  signals:
    // The user agreed to apply for a project: open "添加项目".
    void openAddProject();

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void buildUi();
    void listproItemChecked(QTreeWidgetItem *item, int column);
    // Draws a row in the colour its favourite flag and state ask for.
    void paintRow(QTreeWidgetItem *item);

    TProListQuery m_query;
    bool m_handling = false; // a favourite change is waiting for the service
    quint64 m_loads = 0;     // counts the loads, so a change that outlived its rows leaves the new ones alone
};
