#include "browser/records/qc.h"
#include "browser/common/ProductNames.h"

#include "browser/common/DialogStyle.h"
#include "browser/records/RecordRows.h"
#include "browser/records/de.h"
#include "browser/shell/MainHost.h"
#include "platform/MessageBox.h"
#include "platform/SkinWidgets.h"
#include "platform/WindowHelpers.h"
#include "store/Dmsystem.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QEvent>
#include <QFocusEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>

const QString TfrmQc::SearchHint = QStringLiteral("输入网址名称查找");

TfrmQc::TfrmQc(TMainHost &host)
    : BorderlessDialog(host.dialogOwner()), m_host(host)
{
    setStyleSheet(dialogStyleSheet());
    cornerCloseButton()->setToolTip(QStringLiteral("关闭"));
    setDesignSize(560, 440);

    suiImagePanel1 = new QWidget(this);
    suiImagePanel1->setObjectName(QStringLiteral("suiImagePanel1"));
    suiImagePanel1->setGeometry(0, 0, 560, 100);
    addDragHandle(suiImagePanel1);

    auto label = [this](const QString &text, int x, int y, int w) {
        auto *l = new QLabel(text, suiImagePanel1);
        l->setGeometry(x, y, w, 22);
        return l;
    };
    auto edit = [this](const char *name, int x, int y, int w) {
        auto *e = new QLineEdit(suiImagePanel1);
        e->setObjectName(QLatin1String(name));
        e->setGeometry(x, y, w, 22);
        return e;
    };
    label(QStringLiteral("名称(N)："), 14, 28, 66);
    edtTitle = edit("edtTitle", 80, 28, 190);
    label(QStringLiteral("网址(W)："), 282, 28, 66);
    edtAddr = edit("edtAddr", 348, 28, 196);
    label(QStringLiteral("常用(I)："), 14, 62, 66);
    suiEdit1 = edit("suiEdit1", 80, 62, 36);
    label(QStringLiteral("1：为常用，0：为不常用。"), 122, 62, 150);
    edtTitle->setAccessibleName(QStringLiteral("名称"));
    edtAddr->setAccessibleName(QStringLiteral("网址"));
    suiEdit1->setAccessibleName(QStringLiteral("常用"));

    auto button = [this](const char *name, const QString &caption, int x, int w) {
        auto *b = new QPushButton(caption, suiImagePanel1);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(x, 61, w, 24);
        return b;
    };
    // Buttons as wide as their captions need; each keeps its gap to the one
    // before it.
    auto fitRow = [](std::initializer_list<QPushButton *> row) {
        int x = (*row.begin())->x();
        int previousEnd = x;
        for (QPushButton *b : row) {
            const int gap = b->x() - previousEnd;
            previousEnd = b->x() + b->width();
            b->ensurePolished();
            const int width = qMax(b->width(), b->minimumSizeHint().width());
            b->setGeometry(x + gap, b->y(), width, b->height());
            x = b->x() + width;
        }
    };
    btnOpen = button("btnOpen", QStringLiteral("打开"), 282, 48);
    SpeedButton1 = button("SpeedButton1", QStringLiteral("修改"), 334, 48);
    bbtnOk = button("bbtnOk", QStringLiteral("删除"), 386, 48);
    btnqbb = button("btnqbb", QStringLiteral("清空所有"), 438, 58);
    bbtnClose = button("bbtnClose", QStringLiteral("取消"), 500, 44);
    fitRow({btnOpen, SpeedButton1, bbtnOk, btnqbb, bbtnClose});

    adoqQc = new TRecordsModel(host.store(), this);
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setGeometry(14, 104, 532, 290);
    DBGrid1->setModel(adoqQc);
    DBGrid1->horizontalHeader()->hide();
    DBGrid1->verticalHeader()->hide();
    DBGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    DBGrid1->verticalHeader()->setDefaultSectionSize(22);
    DBGrid1->setShowGrid(false);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setWordWrap(false);
    DBGrid1->setAccessibleName(QStringLiteral("地址记录"));
    DBGrid1->setTabKeyNavigation(false); // Tab leaves the list for the search and the date
    DBGrid1->setColumnHidden(TRecordsModel::Id, true);
    DBGrid1->setColumnHidden(TRecordsModel::Ur, true);
    DBGrid1->setColumnHidden(TRecordsModel::Rq, true);
    DBGrid1->setColumnWidth(TRecordsModel::Bt, 200);
    DBGrid1->setColumnWidth(TRecordsModel::Sj, 150);
    DBGrid1->setColumnWidth(TRecordsModel::Sy, 80);

    edtName = new QLineEdit(SearchHint, this);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setAccessibleName(QStringLiteral("查找名称"));
    edtName->setGeometry(14, 404, 300, 24);
    edtName->installEventFilter(this);
    fDate = new QDateEdit(this);
    fDate->setObjectName(QStringLiteral("fDate"));
    fDate->setAccessibleName(QStringLiteral("日期"));
    fDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    fDate->setCalendarPopup(true);
    // The grid's row rules are not for the calendar's days: with them its
    // rows grow and the last week falls off the bottom.
    fDate->calendarWidget()->setStyleSheet(QStringLiteral(
        "QTableView { background: white; border: none; } QTableView::item { border: none; padding: 0px; }"));
    fDate->setGeometry(326, 404, 120, 24);

    connect(DBGrid1, &QTableView::clicked, this, &TfrmQc::DBGrid1CellClick);
    connect(btnOpen, &QPushButton::clicked, this, &TfrmQc::btnOpenClick);
    connect(SpeedButton1, &QPushButton::clicked, this, &TfrmQc::SpeedButton1Click);
    connect(bbtnOk, &QPushButton::clicked, this, &TfrmQc::bbtnOkClick);
    connect(btnqbb, &QPushButton::clicked, this, &TfrmQc::btnqbbClick);
    connect(bbtnClose, &QPushButton::clicked, this, &TfrmQc::bbtnCloseClick);
    connect(cornerCloseButton(), &QAbstractButton::clicked, this, &TfrmQc::bbtnCloseClick);
    connect(edtName, &QLineEdit::textChanged, this, &TfrmQc::edtNameChange);
    connect(fDate, &QDateEdit::dateChanged, this, &TfrmQc::fDateChange);
    // A day picked in the calendar filters even when it is the day shown
    // already (which changes no date).
    connect(fDate->calendarWidget(), &QCalendarWidget::clicked, this, &TfrmQc::fDatePicked);
    connect(fDate->calendarWidget(), &QCalendarWidget::activated, this, &TfrmQc::fDatePicked);
    // The record manager gives Enter no action.
    withoutDefaultButton();
}

// Every opening shows all records and puts today into the picker without
// filtering by it.
void TfrmQc::showEvent(QShowEvent *event)
{
    BorderlessDialog::showEvent(event);
    showFullList();
    const QSignalBlocker quiet(fDate);
    fDate->setDate(QDate::currentDate());
    bbtnClose->setFocus();
}

bool TfrmQc::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edtName) {
        // A click is the left button; leaving is focus going to another control
        // of the dialog, not the dialog losing the active window to a message
        // box, another program or the box's own context menu.
        if (event->type() == QEvent::MouseButtonPress) {
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
                edtNameClick();
        } else if (event->type() == QEvent::FocusOut) {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                edtNameExit();
        }
    }
    return BorderlessDialog::eventFilter(watched, event);
}

void TfrmQc::storeFailed(const QString &what, const std::exception &error)
{
    MessageBox::show(this, what + QLatin1Char('\n') + QString::fromUtf8(error.what()),
                     AppTitle, QMessageBox::Warning);
}

bool TfrmQc::showList(const ListQuery &query)
{
    try {
        RecordFilter filter;
        switch (query.kind) {
        case ListQuery::All: break;
        case ListQuery::Title: filter.kind = RecordFilter::Kind::Title; filter.text = query.text; break;
        case ListQuery::Day: filter.kind = RecordFilter::Kind::Day; filter.day = query.day; break;
        }
        adoqQc->setFilter(filter);
        m_lastList = query;
        return true;
    } catch (const std::exception &e) {
        storeFailed(QStringLiteral("无法读取地址记录。"), e);
        return false;
    }
}

bool TfrmQc::showFullList()
{
    return showList(ListQuery{});
}

// The clicked record goes into the boxes above the grid.
void TfrmQc::DBGrid1CellClick(const QModelIndex &index)
{
    const BtRecord *r = adoqQc->record(index.row());
    if (!r)
        return;
    SelectedRecordId = r->id;
    edtTitle->setText(r->bt);
    edtAddr->setText(r->ur);
    suiEdit1->setText(QString::number(r->sy));
}

// "打开": the address opens in a new tab behind the dialog.
void TfrmQc::btnOpenClick()
{
    m_host.openInNewTab(edtAddr->text());
}

// "修改": title, address and flag of the selected record.
void TfrmQc::SpeedButton1Click()
{
    bool whole = false;
    const int sy = suiEdit1->text().trimmed().toInt(&whole);
    if (!whole) {
        MessageBox::show(this, QStringLiteral("“常用”只能填写整数：1 为常用，0 为不常用。记录未修改。"),
                         AppTitle, QMessageBox::Warning);
        return;
    }
    try {
        m_host.store()->updateRecord(SelectedRecordId, edtTitle->text(), edtAddr->text(), sy);
    } catch (const std::exception &e) {
        storeFailed(QStringLiteral("无法修改这条记录。"), e);
    }
    showFullList();
}

// "删除": the selected record goes without a question.
void TfrmQc::bbtnOkClick()
{
    try {
        m_host.store()->deleteRecord(SelectedRecordId);
    } catch (const std::exception &e) {
        storeFailed(QStringLiteral("无法删除这条记录。"), e);
    }
    showFullList();
}

// "清空所有": asks whether to keep the frequently used pages.
void TfrmQc::btnqbbClick()
{
    auto *de = WindowHelpers::ownedInstance<TfrmDe>(this, QStringLiteral("frmDe"),
                                                    [this] { return new TfrmDe(this); });
    de->setBackgroundPicture(m_host.backgroundPicture());
    de->exec();
    if (de->Answer != QLatin1String("yes") && de->Answer != QLatin1String("no"))
        return;
    try {
        if (de->Answer == QLatin1String("yes"))
            m_host.store()->deleteNotFrequent();
        else
            m_host.store()->deleteAll();
    } catch (const std::exception &e) {
        storeFailed(QStringLiteral("无法清空地址记录。"), e);
    }
    showFullList();
}

void TfrmQc::bbtnCloseClick()
{
    close();
}

void TfrmQc::edtNameClick()
{
    edtName->clear();
}

void TfrmQc::edtNameExit()
{
    edtName->setText(SearchHint);
}

// Typing narrows the list by title; the hint text reads the last list again.
void TfrmQc::edtNameChange(const QString &text)
{
    if (text == SearchHint)
        showList(m_lastList);
    else
        showList(ListQuery{ListQuery::Title, text, {}});
}

void TfrmQc::fDateChange(const QDate &date)
{
    showList(ListQuery{ListQuery::Day, {}, date});
}

// A picked day that changed the date has been filtered by fDateChange already.
void TfrmQc::fDatePicked(const QDate &date)
{
    if (m_lastList.kind == ListQuery::Day && m_lastList.day == date)
        return;
    fDateChange(date);
}
