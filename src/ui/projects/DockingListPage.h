#pragma once
// TFmPubList: one docking list (created, joined or public offers) with its pager and popup menu.
#include "core/projects/DockingActions.h"
#include "core/projects/DockingList.h"
#include <QWidget>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// A list page of the docking window. Its Tag is the list kind (1 created, 2 joined, 3 public); the pager
// and the menu's row actions follow it. Every item carries its docking id (AdjID as a whole number) in
// Qt::UserRole of column 0.
class TFmPubList : public QWidget {
    Q_OBJECT
  public:
    explicit TFmPubList(int tag, QWidget *parent = nullptr);

    int Tag() const { return m_tag; }
    void setTag(int tag);

    // Loaders: one page of kind 1, 2 or 3 into the list.
    void GetAdjList(int page) { load(qv::docking::MyAdj, page); }
    void GetMyAdj(int page) { load(qv::docking::JoinedAdj, page); }
    void GetAllAdj(int page) { load(qv::docking::PublicAdj, page); }
    // The loader of a kind.
    void load(int kind, int page);

    int CuPage() const { return m_pager.CuPage; }
    int CountPage() const { return m_pager.CountPage; }

    // Sets the menu's enabling for the selected row, as each time the menu opens.
    void pm1Popup();

    // The docking id the item carries.
    static int adjIdOf(const QTreeWidgetItem *item);

    QTreeWidget *RzListView1 = nullptr;
    QWidget *RzPanel1 = nullptr;
    QLabel *lbConut = nullptr;
    QPushButton *lbFirst = nullptr;
    QPushButton *lbBefore = nullptr;
    QPushButton *lbNext = nullptr;
    QPushButton *lbLast = nullptr;
    QMenu *pm1 = nullptr;
    QAction *AddAdj = nullptr;
    QAction *DelAdj = nullptr;
    QAction *EditAdj = nullptr;
    QAction *JoinAdj = nullptr;
    QAction *ExitAdj = nullptr;

  public slots:
    void lbFirstClick();
    void lbBeforeClick();
    void lbNextClick();
    void lbLastClick();
    void AddAdjClick();
    void DelAdjClick();
    void EditAdjClick();
    void JoinAdjClick();
    void ExitAdjClick();

  signals:
    // "新增对接": the docking window shows its creation tab.
    void addAdjRequested();

  private:
    void loadOwn(int page); // the loader of this page's Tag
    void showPager();
    QTreeWidgetItem *selectedRow() const;
    void finish(const qv::docking::AdjOutcome &o);

    int m_tag = 0;
    qv::docking::TAdjPager m_pager;
};
