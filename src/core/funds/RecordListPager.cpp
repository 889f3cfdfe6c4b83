/*
 * Tracks the current page and total of a history list; begin() drops the old total, so counts stay
 * unknown until end().
 */
#include "core/funds/RecordListPager.h"

namespace qv::funds {

void RecordListPager::begin(int page) {
    m_page = page;
    m_total = -1;
}

void RecordListPager::end(int total) {
    m_total = total < 0 ? -1 : total;
}

int RecordListPager::pageCount() const {
    if (!known()) return 0;
    if (m_total == 0) return 1;
    // Rounds up, in 64 bits against overflow: 61 records at 30 a page give 90 / 30 = 3.
    return int((qint64(m_total) + m_pageSize - 1) / m_pageSize);
}

QString RecordListPager::countText() const {
    if (!known()) return {};
    return QStringLiteral("页数 %1/%2 共%3条记录").arg(m_page).arg(pageCount()).arg(m_total);
}

} // namespace qv::funds
