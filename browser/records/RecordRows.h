// The long lists of remembered pages as Qt models. A list holds only the ids
// of its rows, in list order, and reads them from the store a page at a time
// as its view is opened or scrolled (canFetchMore/fetchMore); the records
// behind the ids are read a block at a time when a view first shows them. So
// a list of a million pages costs one page at start, and no step of reading
// it holds the window for long.
#pragma once

#include "store/Dmsystem.h"

#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <QVector>

// The record manager's grid: one row per record, the columns of table bt.
class TRecordsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Id, Bt, Ur, Rq, Sj, Sy, ColumnCount };

    explicit TRecordsModel(TDm *dm, QObject *parent = nullptr);

    // Replaces the rows by the records filter lets through, in list order:
    // the first rows now, the rest as the view asks for them. A filter that
    // lets few records through is read on in slices between the window's
    // events until the view has its rows. Throws StoreError when the first
    // rows cannot be read; the rows shown before then stay.
    void setFilter(const RecordFilter &filter);
    // Whether rows are still being read without the view asking (a filter
    // that finds few records).
    bool isReading() const { return m_pumpQueued; }
    // Reads the whole list now (for tests).
    void fetchAll();

    // The record of row; null when the row is out of range or its record is
    // gone or cannot be read.
    const BtRecord *record(int row);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

private:
    static constexpr int Block = 128;     // records read together for display
    static constexpr int Page = 256;      // rows a fetch adds
    static constexpr int ScanRows = 4096; // records one store call looks at
    static constexpr int SliceMs = 20;    // reading in one go, at most about
    void loadBlock(int block);
    // Reads on until the view's rows are there, the list's end is reached
    // or the slice is used up; then queues the next slice. Throws.
    void readSlice();
    bool readSliceOrEnd();
    void queueSlice();
    void append(const QVector<qint64> &ids);

    TDm *m_dm;
    RecordFilter m_filter;
    RecordCursor m_cursor;
    int m_wanted = 0;  // rows the view has asked for
    bool m_pumpQueued = false;
    int m_generation = 0;  // a new filter drops the slices queued for the old one
    QVector<qint64> m_ids;
    QHash<int, QVector<BtRecord>> m_blocks;  // block number -> its records, row order
};

// The address bar's list: the address item of each record, then items added
// by hand (the visit recorder appends its item). Supports the edits a combo
// box makes: appending, inserting, removing, setting a row's text.
class TAddressListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit TAddressListModel(TDm *dm, QObject *parent = nullptr);

    // Replaces the whole list by the store's records, in list order: the
    // first page now, the rest as the list is opened or scrolled. Records
    // added later (the visit recorder's) are not fetched: they are the items
    // added by hand, which stay after every record. Throws StoreError; the
    // list is then empty.
    void rebuild();
    // Fetches only while view (the list's drop-down) is shown: a hidden view
    // that has not laid out its rows takes its last row for a visible one
    // and would fetch page after page from the start.
    void fetchWhileShown(QWidget *view) { m_view = view; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

private:
    struct Entry {
        qint64 id = 0;  // 0: an item added by hand, its text is final
        QString text;   // null until read from the store
    };
    static constexpr int Block = 256;
    static constexpr int Page = 256;
    void load(int row);
    QVector<qint64> nextPage();

    TDm *m_dm;
    RecordFilter m_filter;
    RecordCursor m_cursor;
    QVector<Entry> m_entries;
    int m_recordsEnd = 0;  // fetched records end here; items added by hand follow
    QPointer<QWidget> m_view;
};
