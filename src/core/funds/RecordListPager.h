#pragma once
// RecordListPager: which page a history list shows, how many there are, and which page panes may be used.
#include <QString>

namespace qv::funds {

// The pager of a history list. A query stores the page it asks for (begin); its reply brings the total
// (end). The last page follows from the total and the page size; a list with no records has one page.
class RecordListPager {
  public:
    explicit RecordListPager(int pageSize = 30) : m_pageSize(pageSize > 0 ? pageSize : 30) {}

    // A query for page `page` starts: the current page is set, the total is unknown until it ends.
    void begin(int page);
    // The query ended with the service's total; -1 when it failed.
    void end(int total);

    int page() const { return m_page; }
    int total() const { return m_total; } // -1: unknown (no reply yet, or the query failed)
    bool known() const { return m_total >= 0; }
    int pageCount() const; // 0 while the total is unknown
    int lastPage() const { return pageCount(); }

    // The panes: "首页" and "上一页" away from page 1, "下一页" and "尾页" before the last page.
    bool firstEnabled() const { return known() && m_page > 1; }
    bool beforeEnabled() const { return firstEnabled(); }
    bool nextEnabled() const { return known() && m_page < lastPage(); }
    bool endEnabled() const { return nextEnabled(); }

    // "页数 2/3 共61条记录"; empty while the total is unknown.
    QString countText() const;

  private:
    int m_pageSize;
    int m_page = 1;
    int m_total = -1;
};

} // namespace qv::funds
