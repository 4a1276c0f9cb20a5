#include "browser/records/RecordRows.h"

#include "browser/common/AddressRules.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <limits>

TRecordsModel::TRecordsModel(TDm *dm, QObject *parent)
    : QAbstractTableModel(parent), m_dm(dm)
{
}

void TRecordsModel::setFilter(const RecordFilter &wanted)
{
    // The first rows are read before anything changes, so a failure leaves
    // the list as it was.
    RecordFilter filter = wanted;
    filter.maxId = m_dm->lastRecordId();
    RecordCursor cursor;
    QVector<qint64> first;
    QElapsedTimer slice;
    slice.start();
    while (first.size() < Page && !cursor.atEnd && slice.elapsed() < SliceMs)
        first += m_dm->nextRecordIds(filter, cursor, ScanRows, Page - first.size());

    beginResetModel();
    ++m_generation;
    m_pumpQueued = false;
    m_filter = filter;
    m_cursor = cursor;
    m_ids = std::move(first);
    m_blocks.clear();
    m_wanted = Page;
    endResetModel();
    queueSlice();
}

void TRecordsModel::append(const QVector<qint64> &ids)
{
    if (ids.isEmpty())
        return;
    const int first = int(m_ids.size());
    beginInsertRows({}, first, first + int(ids.size()) - 1);
    // The last block read may have been short: it is read again with its new rows.
    m_blocks.remove(first / Block);
    m_ids += ids;
    endInsertRows();
}

void TRecordsModel::readSlice()
{
    QElapsedTimer slice;
    slice.start();
    while (m_ids.size() < m_wanted && !m_cursor.atEnd && slice.elapsed() < SliceMs)
        append(m_dm->nextRecordIds(m_filter, m_cursor, ScanRows, int(m_wanted - m_ids.size())));
}

void TRecordsModel::queueSlice()
{
    if (m_pumpQueued || m_cursor.atEnd || m_ids.size() >= m_wanted)
        return;
    // The rest after the window's pending events, so typing and painting go on.
    m_pumpQueued = true;
    QTimer::singleShot(0, this, [this, generation = m_generation] {
        if (generation != m_generation)
            return;
        m_pumpQueued = false;
        if (readSliceOrEnd())
            queueSlice();
    });
}

// A slice the store cannot give ends the list there; the rows read so far stay.
bool TRecordsModel::readSliceOrEnd()
{
    try {
        readSlice();
        return true;
    } catch (const std::exception &e) {
        qWarning("%s", e.what());
        m_cursor.atEnd = true;
        return false;
    }
}

bool TRecordsModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && !m_cursor.atEnd;
}

void TRecordsModel::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid() || m_cursor.atEnd)
        return;
    m_wanted = std::max<int>(m_wanted, int(m_ids.size()) + Page);
    if (readSliceOrEnd())
        queueSlice();
}

void TRecordsModel::fetchAll()
{
    m_wanted = std::numeric_limits<int>::max();
    ++m_generation;
    m_pumpQueued = false;
    while (!m_cursor.atEnd)
        append(m_dm->nextRecordIds(m_filter, m_cursor, ScanRows, ScanRows));
}

void TRecordsModel::loadBlock(int block)
{
    const int first = block * Block;
    const int last = std::min<int>(first + Block, m_ids.size());
    QVector<BtRecord> rows(last - first);
    try {
        QHash<qint64, int> rowOf;
        for (int r = first; r < last; ++r)
            rowOf.insert(m_ids.at(r), r - first);
        const QVector<BtRecord> found = m_dm->recordsByIds(m_ids.mid(first, last - first));
        for (const BtRecord &record : found)
            rows[rowOf.value(record.id)] = record;
    } catch (const std::exception &) {
        // Rows that cannot be read show empty; the next list tries again.
    }
    m_blocks.insert(block, rows);
}

const BtRecord *TRecordsModel::record(int row)
{
    if (row < 0 || row >= m_ids.size())
        return nullptr;
    const int block = row / Block;
    if (!m_blocks.contains(block))
        loadBlock(block);
    const BtRecord &r = m_blocks[block][row % Block];
    return r.id == 0 ? nullptr : &r;
}

int TRecordsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_ids.size());
}

int TRecordsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TRecordsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const BtRecord *r = const_cast<TRecordsModel *>(this)->record(index.row());
    if (!r)
        return {};
    switch (index.column()) {
    case Id: return r->id;
    case Bt: return r->bt;
    case Ur: return r->ur;
    case Rq: return r->rq;
    case Sj: return r->sj;
    case Sy: return r->sy;
    default: return {};
    }
}

QVariant TRecordsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char *const names[] = {"id", "bt", "ur", "rq", "sj", "sy"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(names[section]) : QVariant();
}

Qt::ItemFlags TRecordsModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// ---------------------------------------------------------------------------

TAddressListModel::TAddressListModel(TDm *dm, QObject *parent)
    : QAbstractListModel(parent), m_dm(dm)
{
    // Nothing to fetch before the first rebuild: an editable box's completer
    // fetches all there is the moment the list is set in the box.
    m_cursor.atEnd = true;
}

void TAddressListModel::rebuild()
{
    beginResetModel();
    m_entries.clear();
    m_recordsEnd = 0;
    m_filter = RecordFilter{};
    m_cursor = RecordCursor{};
    m_cursor.atEnd = true;  // nothing more while the first page fails
    endResetModel();

    RecordFilter filter;
    filter.maxId = m_dm->lastRecordId();
    RecordCursor cursor;
    const QVector<qint64> first = m_dm->nextRecordIds(filter, cursor, Page, Page);
    m_filter = filter;
    m_cursor = cursor;
    if (first.isEmpty())
        return;
    beginInsertRows({}, 0, int(first.size()) - 1);
    m_entries.resize(first.size());
    for (int i = 0; i < first.size(); ++i)
        m_entries[i].id = first.at(i);
    m_recordsEnd = int(first.size());
    endInsertRows();
}

QVector<qint64> TAddressListModel::nextPage()
{
    return m_dm->nextRecordIds(m_filter, m_cursor, Page, Page);
}

bool TAddressListModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && !m_cursor.atEnd && (!m_view || m_view->isVisible());
}

void TAddressListModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    QVector<qint64> ids;
    try {
        ids = nextPage();
    } catch (const std::exception &e) {
        // What was read stays; the list ends here until the next rebuild.
        qWarning("%s", e.what());
        m_cursor.atEnd = true;
        return;
    }
    if (ids.isEmpty())
        return;
    // Before the items added by hand, which stay at the end.
    beginInsertRows({}, m_recordsEnd, m_recordsEnd + int(ids.size()) - 1);
    m_entries.insert(m_recordsEnd, ids.size(), Entry{});
    for (const qint64 id : ids)
        m_entries[m_recordsEnd++].id = id;
    endInsertRows();
}

void TAddressListModel::load(int row)
{
    // The block around row: every entry in it still waiting for its text.
    const int first = row - row % Block;
    const int last = std::min<int>(first + Block, m_entries.size());
    QVector<qint64> ids;
    QHash<qint64, int> rowOf;
    for (int r = first; r < last; ++r) {
        const Entry &e = m_entries.at(r);
        if (e.id != 0 && e.text.isNull()) {
            ids.append(e.id);
            rowOf.insert(e.id, r);
        }
    }
    try {
        for (const BtRecord &record : m_dm->recordsByIds(ids))
            m_entries[rowOf.value(record.id)].text = AddressRules::addressItem(record.sy, record.bt, record.ur);
    } catch (const std::exception &) {
        return;  // shown empty for now, read again when asked again
    }
    // A record deleted since the list was read shows as an empty entry.
    for (int r : std::as_const(rowOf)) {
        if (m_entries.at(r).text.isNull())
            m_entries[r].text = QLatin1String("");
    }
}

int TAddressListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant TAddressListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size()
        || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    if (m_entries.at(index.row()).text.isNull())
        const_cast<TAddressListModel *>(this)->load(index.row());
    const QString &text = m_entries.at(index.row()).text;
    return text.isNull() ? QString(QLatin1String("")) : text;
}

bool TAddressListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= m_entries.size() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return false;
    Entry &e = m_entries[index.row()];
    e.id = 0;
    e.text = value.toString();
    if (e.text.isNull())
        e.text = QLatin1String("");
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

bool TAddressListModel::insertRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || row < 0 || row > m_entries.size() || count < 1)
        return false;
    beginInsertRows(parent, row, row + count - 1);
    m_entries.insert(row, count, Entry{0, QLatin1String("")});
    // Among the records they count as records; at the end they are the
    // items added by hand, which the records fetched later go before.
    if (row < m_recordsEnd)
        m_recordsEnd += count;
    endInsertRows();
    return true;
}

bool TAddressListModel::removeRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || row < 0 || count < 1 || row + count > m_entries.size())
        return false;
    beginRemoveRows(parent, row, row + count - 1);
    m_entries.remove(row, count);
    m_recordsEnd -= std::max(0, std::min(row + count, m_recordsEnd) - row);
    endRemoveRows();
    return true;
}

Qt::ItemFlags TAddressListModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
