// Each list reply filling its records, and the records shown and exported as the list pages do. The first
// byte chooses the kind: projects, the three docking lists, the six history lists or the areas.
#include "FuzzSupport.h"
#include "core/funds/RecordExport.h"
#include "core/funds/RecordListKinds.h"
#include "core/funds/RecordListPager.h"
#include "core/projects/DockingList.h"
#include "core/projects/ProjectList.h"
#include "core/service/Records.h"

#include <QJsonArray>

using fuzz::require;

namespace {

// The fields of one CSV record read back (quotes as RFC 4180 has them).
QStringList csvFields(const QString &line) {
    QStringList fields{QString()};
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted && c == QLatin1Char('"')) {
            if (i + 1 < line.size() && line.at(i + 1) == QLatin1Char('"'))
                fields.last() += line.at(++i);
            else
                quoted = false;
        } else if (quoted) {
            fields.last() += c;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            fields << QString();
        } else {
            fields.last() += c;
        }
    }
    return fields;
}

// A row reaches the export file as the list shows it: no cell spills into another column or row.
void exportRow(const QStringList &cells) {
    const QString line = QString::fromUtf8(qv::funds::recordExportCsvLine(cells));
    require(line.endsWith(QLatin1String("\r\n")));
    if (!fuzz::utf8Safe(cells.join(QString()))) return;
    // Read back as written, but for the apostrophe that keeps a formula-like cell from running.
    const QStringList back = csvFields(line.chopped(2));
    require(back.size() == cells.size());
    for (qsizetype i = 0; i < cells.size(); ++i) {
        const QString &c = cells.at(i);
        const bool formula = !c.isEmpty() && QStringLiteral("=+-@").contains(c.front());
        require(back.at(i) == c || (formula && back.at(i) == QLatin1Char('\'') + c));
        require(back.at(i).isEmpty() || !QStringLiteral("=+-@").contains(back.at(i).front()) ||
                back.at(i) == c);
    }
}

// The count follows the reply's "total", not the number of records: a total of 50 with three
// elements in "data" must give 50 and three records. With a total of zero or less, or "data" that
// is no array, the list must be empty.
template <class R> void checkFilled(int count, const QJsonValue &d, const QList<R> &list) {
    const QJsonValue data = d.toObject().value(QLatin1String("data"));
    require(count == codejson::intReading(d.toObject().value(QLatin1String("total"))));
    require(list.size() == (count > 0 && data.isArray() ? data.toArray().size() : 0));
}

void projects(const QJsonValue &d) {
    tProList list;
    const int count = fillProList(d, list);
    checkFilled(count, d, list);
    TProListQuery query;
    query.setLoaded(1, count);
    query.pagerText();
    // The next page may fall below 1 only when there are no pages.
    require(query.nextPage() >= 1 || query.iSumPage <= 0);
    for (const tProRecord &p : list) {
        const QStringList cells = qv::projects::rowCells(p);
        qv::projects::rowColour(cells.last(), p.State);
        qv::projects::isCollected(p.IsCollect);
    }
}

void docking(int kind, const QJsonValue &d) {
    TAdjList list;
    const int count = fillAdjList(d, list);
    checkFilled(count, d, list);
    qv::docking::TAdjPager pager;
    pager.setLoaded(1, count);
    require(pager.CountPage >= 0);
    pager.countText();
    // The columns depend on the kind alone, so they are taken once and each row must have as many
    // cells.
    const qsizetype columns = qv::docking::adjColumns(kind).size();
    for (const TAdjRecord &r : list) {
        const QStringList cells = qv::docking::adjRowCells(kind, r);
        require(cells.size() == columns);
        qv::docking::isJoinedRow(cells);
        qv::docking::adjIdOf(r);
    }
    if (list.size() >= 2) qv::docking::adjTextLess(list.at(0).PName, list.at(1).PName);
}

void history(int tag, const QJsonValue &d) {
    TMoneyList list;
    const int count = fillMoneyList(d, list);
    checkFilled(count, d, list);
    qv::funds::RecordListPager pager;
    pager.end(count);
    require(pager.pageCount() >= 0);
    pager.countText();
    const qsizetype columns = qv::funds::recordListColumns(tag).size();
    for (const TMoneyRecord &r : list) {
        // The C locale keeps the cells independent of the machine's settings, so an input behaves
        // the same everywhere.
        const QStringList cells = qv::funds::recordListCells(tag, r, QLocale::c());
        require(cells.size() == columns);
        exportRow(cells);
    }
}

void areas(const QJsonValue &d) {
    // Here "d" is read as text that is parsed again; anything but an array gives no elements.
    const QJsonValue v = codejson::parse(codejson::textReading(d));
    for (const QJsonValue &e : v.toArray())
        readAreaRecord(e);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    const int kind = data[0] % 11;
    QJsonObject reply, inner;
    if (!codejson::parseObject(fuzz::utf8(data + 1, size - 1), &reply)) return 0;
    if (kind == 10) {
        areas(reply.value(QLatin1String("d")));
        return 0;
    }
    if (!codejson::innerObject(reply, &inner)) return 0;
    if (kind == 0)
        projects(inner);
    else if (kind <= 3)
        docking(kind, inner);
    else
        history(kind - 4, inner);
    return 0;
}
