#pragma once
// TfmMoneRecord: the records window, "现金记录", with one history list per money record kind on five tabs.
#include <QPointer>
#include <QWidget>

class QTabWidget;
class TFmList;

// Five tabs, each holding a TFmList made with the window: "充值记录" (kind 2), "消费记录" (1), "消费分成记录"
// (3), "提现记录" (4), "下线分成记录" (5). The lists show only their "查询" row, without the filter. Every
// time a tab comes on screen (switching tabs, coming back to this page, showing the main window again) its
// list reloads page 1.
class TfmMoneRecord : public QWidget {
    Q_OBJECT
  public:
    static constexpr int Tag = 9;
    static constexpr int TabCount = 5;

    explicit TfmMoneRecord(QWidget *parent = nullptr);
    ~TfmMoneRecord() override;

    // The list of tab `index` (0 to 4); null once that list is gone.
    TFmList *list(int index) const;
    // The kind shown on tab `index`.
    static int tabKind(int index);

    QTabWidget *rzpgcntrl1;
    QWidget *rztbshtTabSheet[TabCount];

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *e) override;

  private:
    void FormCreate();
    // A tab came on screen: its list reloads page 1 once the event is handled (and any other wait is over).
    void tabShow(int index);
    void reload(int index);

    QPointer<TFmList> m_lists[TabCount];
    bool m_pending[TabCount] = {};
    bool m_shown = false;
};
