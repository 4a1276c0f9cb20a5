// The address list, the visit recorder, the record manager, the options and
// the exit routine on the real main window, with a copy of the delivered store
// and pages served from 127.0.0.1 by the test itself.
#include "browser/records/BackgroundRule.h"
#include "browser/records/RecordRows.h"
#include "browser/records/UnitSet.h"
#include "browser/records/de.h"
#include "browser/records/qc.h"
#include "browser/records/qu.h"
#include "browser/shell/DownloadIEInterface.h"
#include "browser/common/Pictures.h"
#include "browser/shell/TabStrip.h"
#include "browser/shell/UnitFormMain.h"
#include "platform/MessageBox.h"
#include "platform/SkinWidgets.h"
#include "platform/WebEngineSetup.h"
#include "platform/WindowHelpers.h"
#include "store/Dmsystem.h"
#include "tests/common/DeliveredStore.h"
#include "tests/common/LoopbackServer.h"
#include "tests/common/Named.h"
#include "tests/common/TestMain.h"

#include <QAction>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>

#include <sqlite3.h>

#include <memory>

namespace {

// Milliseconds that openTab waits for a new tab's caption, four times the five-second default of
// the QTRY macros, since the caption only changes once the page has loaded from the loopback
// server.
constexpr int Timeout = 20000;

// A page titled by its path's "t" query ("/p?t=Alpha").
LoopbackServer::Reply titledPage(const QUrl &target)
{
    // The "t" value is fully decoded, so "/p?t=It%27s" gives the title "It's". It is HTML-escaped
    // before it goes between the title tags, so a title holding markup characters still comes back
    // as plain title text.
    const QString title = QUrlQuery(target).queryItemValue(QStringLiteral("t"), QUrl::FullyDecoded);
    return {"<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title.toHtmlEscaped().toUtf8()
            + "</title></head><body>x</body></html>"};
}

// The address of the page titled title.
QString pageUrl(const LoopbackServer &server, const QString &title)
{
    // The title is percent-encoded so that spaces, apostrophes and non-ASCII characters survive in
    // the query; for example "It's" becomes "/p?t=It%27s". toPercentEncoding yields only ASCII, so
    // reading it as Latin-1 loses nothing.
    return server.url(QStringLiteral("/p?t=") + QString::fromLatin1(QUrl::toPercentEncoding(title)));
}

// Runs statement on the store file directly (to set up or break the store).
void sql(const QString &file, const char *statement)
{
    // Each call opens its own connection beside the window's, so a test can change the store under
    // a window that is already open.
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
    char *error = nullptr;
    const int rc = sqlite3_exec(db, statement, nullptr, nullptr, &error);
    // The error text is copied before sqlite3_free releases it; with no error it stays empty.
    const QString message = QString::fromUtf8(error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
    // Checked only after the connection is closed, so a failing statement still releases the file.
    QVERIFY2(rc == SQLITE_OK, qPrintable(message));
}

// Clicks button of the dialog named dialog under owner as soon as it shows
// (the dialog runs its own modal loop meanwhile).
void clickWhenShown(QObject *owner, const QString &dialog, const QString &button)
{
    // Parented to owner, so the timer goes away with owner even if the dialog never shows.
    auto *timer = new QTimer(owner);
    // Polls because the caller is about to block inside the dialog's modal loop; timer events are
    // still delivered inside that nested loop.
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, owner, [=] {
        auto *d = owner->findChild<QWidget *>(dialog, Qt::FindDirectChildrenOnly);
        // Not made yet, or made but hidden: keep polling.
        if (!d || !d->isVisible())
            return;
        // Stopped before the click, because the click may end the dialog's loop and the next tick
        // must not click again; deleteLater because this runs inside the timer's own signal.
        timer->stop();
        timer->deleteLater();
        auto *b = d->findChild<QAbstractButton *>(button);
        // A failure here only leaves this lambda; the test sees it as a failed check.
        QVERIFY(b);
        b->click();
    });
    timer->start();
}

// The titles shown in the manager's grid, in the order of its model's rows.
QStringList titles(TfrmQc *qc)
{
    QStringList out;
    for (int r = 0; r < qc->adoqQc->rowCount(); ++r)
        out << qc->adoqQc->record(r)->bt;
    return out;
}

} // namespace

// Each test starts from a fresh temporary folder holding a copy of the delivered store; the page
// server and the message hook are set up once for the whole run.
class RecordsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Visits.
    void visitIsRecordedOnceOnTabClick();
    void sameCaptionIsRecordedOnce();
    void firstTabRecordsNothing();
    void titleWithApostropheIsRecorded();
    void addressListPutsFrequentFirst();
    void longListsComeInPages();

    // Record manager.
    void searchNarrowsAndHintKeepsLastResult();
    void dayFilterShowsThatDay();
    void enterPressesNoButton();
    void changeStoresTitleAddressAndFlag_data();
    void changeStoresTitleAddressAndFlag();
    void deleteNeedsASelectedLiveRecord();
    void clearAsksAndClears_data();
    void clearAsksAndClears();
    void storeFailureKeepsDialogAndList();
    void closingRebuildsAddressList();

    // Options and start-up.
    void startupPicture_data();
    void startupPicture();
    void startupAppliesStoredBackground();
    void optionsMarkStoredChoice_data();
    void optionsMarkStoredChoice();
    void swatchIsAppliedAndStoredAtOnce();
    void applyEnablingAndExitSwitch();
    void ownPicture_data();
    void ownPicture();

    // Exit.
    void exitRoutine_data();
    void exitRoutine();

private:
    std::unique_ptr<TFormMain> openWindow();
    // The store file in the test's folder, which sql() opens directly.
    QString store() const { return m_dir->filePath(QStringLiteral("lzdat.dll")); }
    TfrmQc *openManager();
    TfrmSet *openOptions();

    // Serves titledPage to every test on the loopback address.
    LoopbackServer m_server;
    // Remade in init() for each test; resetting it removes the folder and the store copy in it.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The window under test, if a test opened one; it reads and writes the store in m_dir.
    std::unique_ptr<TFormMain> m_w;
    // Every message box the code asked for since init(), in order; tests count them to tell a
    // refused input or a store error from silent success.
    QList<MessageBox::Request> m_messages;
};

void RecordsTest::initTestCase()
{
    m_server.setHandler(titledPage);
    QVERIFY(m_server.start());
    // No message box is ever shown: each request is recorded and answered with Ok at once, so no
    // modal box blocks the test.
    MessageBox::setHook([this](const MessageBox::Request &r) {
        m_messages << r;
        return QMessageBox::Ok;
    });
}

void RecordsTest::init()
{
    // Cleared here so that a test only sees the messages of its own run.
    m_messages.clear();
    m_dir = std::make_unique<QTemporaryDir>();
    // The copy must succeed before any test opens a window on the folder.
    QVERIFY(copyDeliveredStore(m_dir->path()));
}

void RecordsTest::cleanup()
{
    // The window goes first so that it lets go of the store before its folder is removed.
    m_w.reset();
    m_dir.reset();
}

std::unique_ptr<TFormMain> RecordsTest::openWindow()
{
    // The folder is passed with a trailing slash, together with the loopback server's site.
    auto w = std::make_unique<TFormMain>(m_dir->path() + QLatin1Char('/'), m_server.site());
    w->resize(1082, 622);
    w->show();
    // A window that never got exposed gives nullptr, which each test stops on with QVERIFY(m_w).
    if (!QTest::qWaitForWindowExposed(w.get()))
        return nullptr;
    return w;
}

TfrmQc *RecordsTest::openManager()
{
    // The manager is modal in the browser; here it is shown beside the window
    // so the test can work its controls.
    auto *qc = WindowHelpers::ownedInstance<TfrmQc>(m_w.get(), QStringLiteral("frmQc"),
                                                    [this] { return new TfrmQc(*m_w); });
    // Shown rather than run modally, so that the calls that follow return at once.
    qc->show();
    return qc;
}

TfrmSet *RecordsTest::openOptions()
{
    // Opens the options the way the menu does, then finds the dialog among the window's direct
    // children; nullptr if the action made none.
    m_w->findChild<QAction *>(QStringLiteral("LZ2"))->trigger();
    return m_w->findChild<TfrmSet *>(QStringLiteral("frmSet"), Qt::FindDirectChildrenOnly);
}

// --- visits -----------------------------------------------------------------

namespace {

// Opens address in a new tab and waits until its caption is caption.
void openTab(TFormMain *w, const QString &address, const QString &caption)
{
    // The address must be set before AddTab, which opens the new tab on it.
    w->tabManager()->PendingUrl = address;
    w->tabManager()->AddTab();
    // The new tab is the last one in the strip.
    const int page = named<TabControl>(w, "PclParent")->count() - 1;
    // The caption changes only after the page has loaded and given its title, hence the long wait.
    QTRY_COMPARE_WITH_TIMEOUT(named<TabControl>(w, "PclParent")->tabText(page), caption, Timeout);
}

void clickTab(TFormMain *w, int page)
{
    TabStrip *strip = named<TabControl>(w, "PclParent")->strip();
    // A real mouse press on the tab's rectangle in the strip, since the tests expect recording on
    // a click, not on setCurrentIndex alone.
    QTest::mouseClick(strip, Qt::LeftButton, {}, strip->tabRect(page).center());
}

int rowsTitled(TDm *dm, const QString &title)
{
    int n = 0;
    // Counts records whose title matches exactly; the comparison adds 1 for a match and 0
    // otherwise.
    for (const BtRecord &r : dm->recordsByIds(dm->recordIds()))
        n += r.bt == title;
    return n;
}

} // namespace

void RecordsTest::visitIsRecordedOnceOnTabClick()
{
    m_w = openWindow();
    QVERIFY(m_w);
    const QString url = pageUrl(m_server, QStringLiteral("Alpha"));
    openTab(m_w.get(), url, QStringLiteral("Alpha"));
    QCOMPARE(rowsTitled(m_w->store(), QStringLiteral("Alpha")), 0);  // opening alone records nothing

    // Tab 1 is the page just opened; tab 0 is the window's first tab.
    clickTab(m_w.get(), 1);
    QCOMPARE(rowsTitled(m_w->store(), QStringLiteral("Alpha")), 1);
    // An address-list item is the title, U+2016 and the address.
    const QString item = QStringLiteral("Alpha\u2016") + url;
    QCOMPARE(named<QComboBox>(m_w, "cmbAddr")->currentText(), item);
    // The recorded visit is appended as the list's last item as well as shown as its text.
    QCOMPARE(named<QComboBox>(m_w, "cmbAddr")->itemText(named<QComboBox>(m_w, "cmbAddr")->count() - 1), item);
    QCOMPARE(m_w->tabManager()->PendingUrl, item);
    const BtRecord first = *m_w->store()->findByTitle(QStringLiteral("Alpha"));
    QCOMPARE(first.ur, url);
    // The visit day is stored as "yyyy-MM-dd" text.
    QCOMPARE(first.rq, QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    // A new visit is not marked frequent.
    QCOMPARE(first.sy, 0);

    // Clicking the same tab again must add neither a record nor a list item.
    const int listed = named<QComboBox>(m_w, "cmbAddr")->count();
    clickTab(m_w.get(), 1);
    QCOMPARE(rowsTitled(m_w->store(), QStringLiteral("Alpha")), 1);
    QCOMPARE(named<QComboBox>(m_w, "cmbAddr")->count(), listed);
}

// Captions are cut to eight characters plus "...", so two pages whose titles share their first
// eight characters get the same caption; a visit is recorded by caption, so only the first page is
// stored, with its own address.
void RecordsTest::sameCaptionIsRecordedOnce()
{
    m_w = openWindow();
    QVERIFY(m_w);
    const QString first = pageUrl(m_server, QStringLiteral("ABCDEFGHone"));
    openTab(m_w.get(), first, QStringLiteral("ABCDEFGH..."));
    clickTab(m_w.get(), 1);
    const QString second = pageUrl(m_server, QStringLiteral("ABCDEFGHtwo"));
    openTab(m_w.get(), second, QStringLiteral("ABCDEFGH..."));
    clickTab(m_w.get(), 2);

    QCOMPARE(rowsTitled(m_w->store(), QStringLiteral("ABCDEFGH...")), 1);
    QCOMPARE(m_w->store()->findByTitle(QStringLiteral("ABCDEFGH..."))->ur, first);
    // The second page only shows its item.
    QCOMPARE(named<QComboBox>(m_w, "cmbAddr")->currentText(), QStringLiteral("ABCDEFGH...\u2016") + second);
}

// The first tab is never recorded: clicking it leaves the store empty and the address text as it
// was.
void RecordsTest::firstTabRecordsNothing()
{
    m_w = openWindow();
    QVERIFY(m_w);
    openTab(m_w.get(), pageUrl(m_server, QStringLiteral("Beta")), QStringLiteral("Beta"));
    const QString text = named<QComboBox>(m_w, "cmbAddr")->currentText();
    // Made current first, so the click lands on the tab already current.
    named<TabControl>(m_w, "PclParent")->setCurrentIndex(0);
    clickTab(m_w.get(), 0);
    QVERIFY(m_w->store()->recordsByIds(m_w->store()->recordIds()).isEmpty());
    QCOMPARE(named<QComboBox>(m_w, "cmbAddr")->currentText(), text);
}

// An apostrophe in a title is stored and found again by title, so a second click adds no
// duplicate.
void RecordsTest::titleWithApostropheIsRecorded()
{
    m_w = openWindow();
    QVERIFY(m_w);
    const QString url = pageUrl(m_server, QStringLiteral("It's"));
    openTab(m_w.get(), url, QStringLiteral("It's"));
    clickTab(m_w.get(), 1);
    QCOMPARE(rowsTitled(m_w->store(), QStringLiteral("It's")), 1);
    clickTab(m_w.get(), 1);
    QCOMPARE(rowsTitled(m_w->store(), QStringLiteral("It's")), 1);
}

void RecordsTest::addressListPutsFrequentFirst()
{
    {
        // The store is filled straight through TDm in its own scope, so it is closed again before
        // the window opens on it.
        TDm dm(m_dir->path());
        dm.insertVisit(QStringLiteral("plain"), QStringLiteral("http://a/"));
        dm.insertVisit(QStringLiteral("often"), QStringLiteral("http://b/"));
        dm.insertVisit(QStringLiteral("two"), QStringLiteral("http://c/"));
        // Marks "often" as 1 and "two" as 2; "plain" keeps 0.
        dm.updateRecord(dm.findByTitle(QStringLiteral("often"))->id, QStringLiteral("often"), QStringLiteral("http://b/"), 1);
        dm.updateRecord(dm.findByTitle(QStringLiteral("two"))->id, QStringLiteral("two"), QStringLiteral("http://c/"), 2);
    }
    m_w = openWindow();
    QVERIFY(m_w);
    QStringList items;
    for (int i = 0; i < named<QComboBox>(m_w, "cmbAddr")->count(); ++i)
        items << named<QComboBox>(m_w, "cmbAddr")->itemText(i);
    // sy descending: 2 (no prefix), 1 (prefixed), 0.
    QCOMPARE(items, QStringList({QStringLiteral("two\u2016http://c/"), QStringLiteral("常用: often\u2016http://b/"),
                                 QStringLiteral("plain\u2016http://a/")}));
    // The box's own text is not one of the items but one beginning with this fixed prefix.
    QVERIFY(named<QComboBox>(m_w, "cmbAddr")->currentText().startsWith(QStringLiteral("常用：岚舟_")));
}

// A long history: the address list holds one page after the rebuild and
// the rest as it is scrolled, in the store's order, with the items added by
// hand after every record and the records added since not fetched twice. The
// record manager's search fills its grid in slices to the same list.
void RecordsTest::longListsComeInPages()
{
    // Adds 20000 rows "page 1" to "page 20000". Rows whose number is a multiple of 4999 (4999,
    // 9998, 14997, 19996) get " rare"; sy is the truth value of i % 7 = 0, so every seventh row is
    // 1 and the rest 0.
    sql(store(), "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                 "INSERT INTO bt (bt, ur, rq, sj, sy) SELECT 'page ' || i || CASE WHEN i % 4999 = 0 THEN ' rare' "
                 "ELSE '' END, 'http://127.0.0.1/' || i, '2024-03-01', '2024-03-01 09:00:00', i % 7 = 0 FROM n");
    m_w = openWindow();
    QVERIFY(m_w);
    auto *box = named<QComboBox>(m_w, "cmbAddr");
    // The closed list's view gets its chances to ask for more.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    // After the rebuild the list holds some rows but well under the 20000 there are.
    QVERIFY2(box->count() > 0 && box->count() < 1000, qPrintable(QString::number(box->count())));
    QAbstractItemModel *list = box->model();
    // While the popup is closed, the list offers nothing more to fetch.
    QVERIFY(!list->canFetchMore({}));  // while the list is not open
    // A list not built yet has nothing to fetch: an editable box's completer
    // asks for all there is the moment a list is set in the box.
    {
        TAddressListModel fresh(m_w->store());
        QComboBox editable;
        editable.setEditable(true);
        editable.setModel(&fresh);
        // Setting a model on an editable box makes its completer ask for every row; a model not
        // built yet must give none, or all 20000 would load at once.
        QCOMPARE(fresh.rowCount(), 0);
    }

    // Appended by hand behind the fetched rows, as the visit recorder would.
    box->addItem(QStringLiteral("by hand\u2016http://h/"));  // as the visit recorder appends
    // Inserted after the list was built; the count below leaves no room for it.
    m_w->store()->insertVisit(QStringLiteral("added since"), QStringLiteral("http://s/"));
    box->showPopup();
    // Opened, the list has more to give.
    QVERIFY(list->canFetchMore({}));
    while (list->canFetchMore({}))  // scrolled to its end
        list->fetchMore({});
    box->hidePopup();
    // The 20000 store rows plus the hand-made item, which stays last once every page has been
    // fetched.
    QCOMPARE(box->count(), 20001);
    QCOMPARE(box->itemText(20000), QStringLiteral("by hand\u2016http://h/"));
    const QVector<qint64> ids = m_w->store()->recordIds();
    // Rows at the start, around 256 and near the end are compared with the store's records at the
    // same places in recordIds().
    for (const int row : {0, 1, 255, 256, 257, 9999, 19999}) {
        const BtRecord r = m_w->store()->recordsByIds({ids.at(row)}).first();
        // An item built from a record: the prefix only for sy 1, then title, U+2016 and address.
        QCOMPARE(box->itemText(row), (r.sy == 1 ? QStringLiteral("常用: ") : QString()) + r.bt + QStringLiteral("\u2016") + r.ur);
    }

    TfrmQc *qc = openManager();
    // The manager's grid already shows rows before any search.
    QVERIFY(qc->adoqQc->rowCount() > 0);
    qc->edtName->setText(QStringLiteral("rare"));
    // The search fills the grid in slices; the test waits until it has stopped reading.
    QTRY_VERIFY(!qc->adoqQc->isReading());
    // The four "rare" rows, in the order the store gives them.
    QCOMPARE(titles(qc), (QStringList{"page 4999 rare", "page 9998 rare", "page 14997 rare", "page 19996 rare"}));
    qc->adoqQc->fetchAll();
    // Fetching everything after the search is done adds no row twice.
    QCOMPARE(titles(qc).size(), 4);
}

// --- record manager ---------------------------------------------------------

namespace {

// Four visits with fixed times over three days in 2024, so that day filters have known results;
// only Gamma is marked frequent.
void seed(const QString &folder)
{
    TDm dm(folder);
    dm.insertVisit(QStringLiteral("Alpha news"), QStringLiteral("http://a/"), QDateTime(QDate(2024, 3, 1), QTime(9, 0)));
    dm.insertVisit(QStringLiteral("Alpine"), QStringLiteral("http://b/"), QDateTime(QDate(2024, 3, 2), QTime(9, 0)));
    dm.insertVisit(QStringLiteral("Beta 100%"), QStringLiteral("http://c/"), QDateTime(QDate(2024, 3, 2), QTime(10, 0)));
    dm.insertVisit(QStringLiteral("Gamma"), QStringLiteral("http://d/"), QDateTime(QDate(2024, 3, 3), QTime(9, 0)));
    dm.updateRecord(dm.findByTitle(QStringLiteral("Gamma"))->id, QStringLiteral("Gamma"), QStringLiteral("http://d/"), 1);
}

void selectRow(TfrmQc *qc, const QString &title)
{
    for (int r = 0; r < qc->adoqQc->rowCount(); ++r) {
        // Compared with the grid's own rows, so the row clicked is where the title is shown at the
        // moment.
        if (qc->adoqQc->record(r)->bt == title) {
            const QModelIndex index = qc->adoqQc->index(r, TRecordsModel::Bt);
            // Clicks the title cell of that row, as a user picking a record would.
            QTest::mouseClick(qc->DBGrid1->viewport(), Qt::LeftButton, {}, qc->DBGrid1->visualRect(index).center());
            return;
        }
    }
    QFAIL("row not shown");
}

} // namespace

void RecordsTest::searchNarrowsAndHintKeepsLastResult()
{
    seed(m_dir->path());
    m_w = openWindow();
    QVERIFY(m_w);
    TfrmQc *qc = openManager();
    // Gamma, the one record with sy 1, comes first; the search box starts out showing its hint
    // text.
    QCOMPARE(titles(qc), QStringList({"Gamma", "Alpha news", "Alpine", "Beta 100%"}));
    QCOMPARE(qc->edtName->text(), QStringLiteral("输入网址名称查找"));

    // Clicking into the box clears the hint but filters nothing yet.
    QTest::mouseClick(qc->edtName, Qt::LeftButton);
    QCOMPARE(qc->edtName->text(), QString());
    QCOMPARE(titles(qc).size(), 4);
    // The grid narrows with each key typed: "Alp" keeps two titles, "Alph" one.
    QTest::keyClicks(qc->edtName, QStringLiteral("Alp"));
    QCOMPARE(titles(qc), QStringList({"Alpha news", "Alpine"}));
    QTest::keyClicks(qc->edtName, QStringLiteral("h"));
    QCOMPARE(titles(qc), QStringList({"Alpha news"}));

    // A right click, a message box or another program taking the active
    // window, or the box's context menu, is not leaving the box: the typed
    // text and its result stay.
    QTest::mouseClick(qc->edtName, Qt::RightButton);
    // Focus lost for these reasons must not count as leaving the box.
    for (const Qt::FocusReason reason : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason}) {
        QFocusEvent away(QEvent::FocusOut, reason);
        QCoreApplication::sendEvent(qc->edtName, &away);
    }
    QCOMPARE(qc->edtName->text(), QStringLiteral("Alph"));
    QCOMPARE(titles(qc), QStringList({"Alpha news"}));

    // Leaving the box shows the hint and keeps the last result.
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(qc->edtName, &out);
    QCOMPARE(qc->edtName->text(), QStringLiteral("输入网址名称查找"));
    QCOMPARE(titles(qc), QStringList({"Alpha news"}));

    // % and _ stay wildcards; an apostrophe is just a character.
    qc->edtName->setText(QStringLiteral("a_p"));
    QCOMPARE(titles(qc), QStringList({"Alpha news", "Alpine"}));
    // A lone apostrophe matches no title and raises no store error.
    qc->edtName->setText(QStringLiteral("'"));
    QCOMPARE(titles(qc), QStringList());
    QVERIFY(m_messages.isEmpty());
}

void RecordsTest::dayFilterShowsThatDay()
{
    seed(m_dir->path());
    m_w = openWindow();
    QVERIFY(m_w);
    TfrmQc *qc = openManager();
    // The date box starts on today, and setting it at start-up did not filter the list.
    QCOMPARE(qc->fDate->date(), QDate::currentDate());
    QCOMPARE(qc->fDate->displayFormat(), QStringLiteral("yyyy-MM-dd"));
    QCOMPARE(titles(qc).size(), 4);  // setting today filtered nothing
    // Picking the day already shown filters by it all the same.
    emit qc->fDate->calendarWidget()->clicked(QDate::currentDate());
    QCOMPARE(titles(qc), QStringList());
    // Changing the date filters by that day: the two visits of 2 March.
    qc->fDate->setDate(QDate(2024, 3, 2));
    QCOMPARE(titles(qc), QStringList({"Alpine", "Beta 100%"}));
    // A name search replaces the day filter, so Gamma of 3 March is found while the box still
    // shows 2 March.
    qc->edtName->setText(QStringLiteral("Gam"));
    QCOMPARE(titles(qc), QStringList({"Gamma"}));
    // Clicking the same day again brings back that day's filter in place of the name search.
    emit qc->fDate->calendarWidget()->clicked(QDate(2024, 3, 2));
    QCOMPARE(titles(qc), QStringList({"Alpine", "Beta 100%"}));
    // A day with no visits shows nothing.
    qc->fDate->setDate(QDate(2024, 3, 5));
    QCOMPARE(titles(qc), QStringList());
}

// Neither the record manager nor the options give Enter an action: no button
// is pressed for it (it opened a stray tab, or cleared the marks and asked
// for a picture file).
void RecordsTest::enterPressesNoButton()
{
    seed(m_dir->path());
    m_w = openWindow();
    QVERIFY(m_w);
    TfrmQc *qc = openManager();
    // A selected row, so that an action on Enter would have something to work on.
    selectRow(qc, QStringLiteral("Alpine"));
    const int tabs = named<TabControl>(m_w, "PclParent")->count();
    // Each of the manager's input widgets and the dialog itself gets both Return and the keypad's
    // Enter.
    for (QWidget *target : {static_cast<QWidget *>(qc->edtTitle), static_cast<QWidget *>(qc->edtName),
                            static_cast<QWidget *>(qc->DBGrid1), static_cast<QWidget *>(qc)}) {
        QTest::keyClick(target, Qt::Key_Return);
        QTest::keyClick(target, Qt::Key_Enter);
    }
    // No tab opened, no record gone, the dialog still shown and no message asked for.
    QCOMPARE(named<TabControl>(m_w, "PclParent")->count(), tabs);
    QCOMPARE(titles(qc).size(), 4);
    QVERIFY(qc->isVisible());
    QVERIFY(m_messages.isEmpty());
    qc->hide();

    TfrmSet *set = openOptions();
    QVERIFY(set);
    int asked = 0;
    // The file prompt is a replaceable function; this one counts calls and returns an empty path,
    // as a cancelled prompt would.
    set->OpenPictureDialog1 = [&asked] {
        ++asked;
        return QString();
    };
    // Whatever mark the light blue swatch has must stay, as must the plain text of the own-picture
    // button.
    const QString marked = set->SpeedButton7->text();
    QTest::keyClick(set, Qt::Key_Return);
    QTest::keyClick(set->suiCheckBox1, Qt::Key_Enter);
    QCOMPARE(asked, 0);
    QCOMPARE(set->SpeedButton7->text(), marked);
    QCOMPARE(set->bbtnsel->text(), QStringLiteral("个性化"));
    QVERIFY(set->isVisible());
}

void RecordsTest::changeStoresTitleAddressAndFlag_data()
{
    // The text typed as the flag, whether the change is accepted, and the sy then stored.
    QTest::addColumn<QString>("flag");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<int>("sy");
    QTest::newRow("frequent") << "1" << true << 1;
    QTest::newRow("five stays five") << "5" << true << 5;
    // Spaces around a whole number are ignored; empty text, letters and fractions are refused.
    QTest::newRow("spaces around") << " 0 " << true << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("letters") << "yes" << false << 0;
    QTest::newRow("fraction") << "1.5" << false << 0;
}

void RecordsTest::changeStoresTitleAddressAndFlag()
{
    QFETCH(QString, flag);
    QFETCH(bool, stored);
    QFETCH(int, sy);
    seed(m_dir->path());
    m_w = openWindow();
    QVERIFY(m_w);
    TfrmQc *qc = openManager();
    selectRow(qc, QStringLiteral("Alpine"));
    QCOMPARE(qc->edtTitle->text(), QStringLiteral("Alpine"));
    QCOMPARE(qc->edtAddr->text(), QStringLiteral("http://b/"));
    QCOMPARE(qc->suiEdit1->text(), QStringLiteral("0"));
    // The id of the selected record, read back from the store after the change.
    const qint64 id = qc->SelectedRecordId;

    qc->fDate->setDate(QDate(2024, 3, 3));  // a filter that the change replaces
    // Apostrophes in both title and address are stored as typed.
    qc->edtTitle->setText(QStringLiteral("O'Neil's"));
    qc->edtAddr->setText(QStringLiteral("http://x/?q='1'"));
    qc->suiEdit1->setText(flag);
    // SpeedButton1 is the manager's change button.
    qc->SpeedButton1->click();

    const auto records = m_w->store()->recordsByIds({id});
    QCOMPARE(records.size(), 1);
    if (stored) {
        QVERIFY(m_messages.isEmpty());
        QCOMPARE(records.first().bt, QStringLiteral("O'Neil's"));
        QCOMPARE(records.first().ur, QStringLiteral("http://x/?q='1'"));
        QCOMPARE(records.first().sy, sy);
        QCOMPARE(titles(qc).size(), 4);  // the full list again
    } else {
        // A refused flag gives exactly one message naming the need for a whole number; the record
        // keeps its old title and flag, and the dialog stays.
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(m_messages.first().text.contains(QStringLiteral("整数")));
        QCOMPARE(records.first().bt, QStringLiteral("Alpine"));
        QCOMPARE(records.first().sy, 0);
        QVERIFY(qc->isVisible());
    }
}

void RecordsTest::deleteNeedsASelectedLiveRecord()
{
    seed(m_dir->path());
    m_w = openWindow();
    QVERIFY(m_w);
    TfrmQc *qc = openManager();
    qc->bbtnOk->click();  // nothing clicked yet: id 0
    QCOMPARE(titles(qc).size(), 4);

    // Selecting a record and pressing bbtnOk deletes it.
    selectRow(qc, QStringLiteral("Beta 100%"));
    qc->bbtnOk->click();
    QCOMPARE(titles(qc), QStringList({"Gamma", "Alpha news", "Alpine"}));
    qc->bbtnOk->click();  // the same, now deleted, id
    QCOMPARE(titles(qc), QStringList({"Gamma", "Alpha news", "Alpine"}));
    QVERIFY(m_messages.isEmpty());
}

void RecordsTest::clearAsksAndClears_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("left");
    // bbtnOk keeps every record with a non-zero sy, Gamma with 1 as well as Five with 5;
    // SpeedButton1 clears all; bbtnClose changes nothing.
    QTest::newRow("是 keeps the frequent ones") << "bbtnOk" << QStringList({"Five", "Gamma"});
    QTest::newRow("否 clears all") << "SpeedButton1" << QStringList();
    QTest::newRow("取消 does nothing") << "bbtnClose" << QStringList({"Five", "Gamma", "Alpha news", "Alpine", "Beta 100%"});
}

void RecordsTest::clearAsksAndClears()
{
    QFETCH(QString, button);
    QFETCH(QStringList, left);
    seed(m_dir->path());
    {
        TDm dm(m_dir->path());
        // A fifth record marked 5, to show that any non-zero flag counts as frequent.
        dm.insertVisit(QStringLiteral("Five"), QStringLiteral("http://5/"));
        dm.updateRecord(dm.findByTitle(QStringLiteral("Five"))->id, QStringLiteral("Five"), QStringLiteral("http://5/"), 5);
    }
    m_w = openWindow();
    QVERIFY(m_w);
    TfrmQc *qc = openManager();
    // A day filter showing only Alpha news, so the cancelled case can show the filter stays.
    qc->fDate->setDate(QDate(2024, 3, 1));
    // Armed before the click, because the click blocks until the question dialog has been
    // answered.
    clickWhenShown(qc, QStringLiteral("frmDe"), button);
    qc->btnqbb->click();
    auto *de = qc->findChild<TfrmDe *>(QStringLiteral("frmDe"), Qt::FindDirectChildrenOnly);
    QVERIFY(de);
    // The answered dialog is hidden, not deleted.
    QVERIFY(!de->isVisible());
    QCOMPARE(de->Label1->text(), QStringLiteral("您确定清空所有记录吗？'是'保留常用网址,'否'不保留,请确认!"));
    if (button == QLatin1String("bbtnClose"))
        QCOMPARE(titles(qc), QStringList({"Alpha news"}));  // still the day filter
    else
        QCOMPARE(titles(qc), left);  // the full list
    QStringList stored;
    // The store's own order must match the list in every case.
    for (qint64 id : m_w->store()->recordIds())  // in list order
        stored << m_w->store()->recordsByIds({id}).value(0).bt;
    QCOMPARE(stored, left);
    // Found again, not made again.
    clickWhenShown(qc, QStringLiteral("frmDe"), QStringLiteral("bbtnClose"));
    qc->btnqbb->click();
    // Asking a second time shows the same dialog rather than a new one.
    QCOMPARE(qc->findChildren<TfrmDe *>().size(), 1);
}

void RecordsTest::storeFailureKeepsDialogAndList()
{
    seed(m_dir->path());
    m_w = openWindow();
    QVERIFY(m_w);
    TfrmQc *qc = openManager();
    selectRow(qc, QStringLiteral("Alpine"));
    // From now on every update of bt fails with SQLite's "read only" error.
    sql(store(), "CREATE TRIGGER no_edit BEFORE UPDATE ON bt BEGIN SELECT RAISE(ABORT, 'read only'); END;");
    qc->edtTitle->setText(QStringLiteral("Changed"));
    qc->SpeedButton1->click();
    // The failure is reported once, with the store's text in the message, and the dialog and its
    // four rows stay.
    QCOMPARE(m_messages.size(), 1);
    QVERIFY(m_messages.first().text.contains(QStringLiteral("read only")));
    QVERIFY(qc->isVisible());
    QCOMPARE(titles(qc).size(), 4);

    // A list that cannot be read leaves the last one in the grid.
    sql(store(), "ALTER TABLE bt RENAME TO bt_gone");
    QTest::keyClicks(qc->edtName, QStringLiteral("x"));
    // Typing starts a search that fails: one more message, and the grid keeps the four rows it
    // had.
    QCOMPARE(m_messages.size(), 2);
    QCOMPARE(qc->adoqQc->rowCount(), 4);
}

void RecordsTest::closingRebuildsAddressList()
{
    seed(m_dir->path());
    m_w = openWindow();
    QVERIFY(m_w);
    // The address list was built from the four seeded records at start-up.
    QCOMPARE(named<QComboBox>(m_w, "cmbAddr")->count(), 4);
    // Emptied behind the window's back, so only a rebuild can empty the list.
    m_w->store()->deleteAll();
    // The manager runs modally from btnqc, so its close button is pressed once it shows; the
    // rebuild runs as the manager closes.
    clickWhenShown(m_w.get(), QStringLiteral("frmQc"), QStringLiteral("bbtnClose"));
    named<SkinButton>(m_w, "btnqc")->click();
    QCOMPARE(named<QComboBox>(m_w, "cmbAddr")->count(), 0);
    QCOMPARE(named<QComboBox>(m_w, "cmbAddr")->currentText(), QString());
    auto *qc = m_w->findChild<TfrmQc *>(QStringLiteral("frmQc"), Qt::FindDirectChildrenOnly);
    QVERIFY(qc);
    // The manager's picture panel shows the same picture as the main window's panel.
    QCOMPARE(qc->imgP->picture(), named<PicturePanel>(m_w, "img_c")->picture());
}

// --- options and start-up ---------------------------------------------------

void RecordsTest::startupPicture_data()
{
    QTest::addColumn<int>("bj");
    QTest::addColumn<QString>("lj");
    // bj 0 to 5 pick the built-in picture of that number; 6 is the user's file in lj.
    QTest::addColumn<int>("expected");  // a built-in picture, -1 the user's file, -2 none
    for (int bj = 0; bj <= 5; ++bj)
        QTest::addRow("built-in %d", bj) << bj << QString() << bj;
    QTest::newRow("own file") << 6 << "own" << -1;
    // A missing own file falls back to the light blue picture, but an unreadable one gives no
    // picture, as do bj values outside 0 to 6.
    QTest::newRow("own file missing") << 6 << "missing" << int(Pictures::LightBlue);
    QTest::newRow("own file unreadable") << 6 << "broken" << -2;
    QTest::newRow("7") << 7 << QString() << -2;
    QTest::newRow("-1") << -1 << QString() << -2;
}

void RecordsTest::startupPicture()
{
    QFETCH(int, bj);
    QFETCH(QString, lj);
    QFETCH(int, expected);
    QImage own(64, 48, QImage::Format_RGB32);
    own.fill(Qt::red);
    const QString ownPath = m_dir->filePath(QStringLiteral("it's mine.png"));
    QVERIFY(own.save(ownPath));
    const QString broken = m_dir->filePath(QStringLiteral("broken.png"));
    QFile f(broken);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    f.close();
    // Maps the row's lj to a real file, the broken file, an absent path, or the empty text as
    // given.
    const QString path = lj == "own" ? ownPath : lj == "broken" ? broken : lj == "missing" ? m_dir->filePath("gone.png") : lj;

    // Set beforehand to tell whether startupPicture wrote the custom path.
    QString custom = QStringLiteral("before");
    const auto picture = BackgroundRule::startupPicture(Background{bj, path}, &custom);
    if (expected == -2)
        QVERIFY(!picture);
    else if (expected == -1)
        QCOMPARE(picture->toImage().convertToFormat(QImage::Format_RGB32), own);
    else
        QCOMPARE(picture->toImage(), Pictures::background(expected));
    // The custom path is set to lj only for bj 6, even when that file is missing or unreadable;
    // for any other bj it is left alone.
    QCOMPARE(custom, bj == 6 ? path : QStringLiteral("before"));
}

void RecordsTest::startupAppliesStoredBackground()
{
    // bj 3 is the fresh green picture.
    sql(store(), "UPDATE bj SET bj = 3");
    m_w = openWindow();
    QVERIFY(m_w);
    QCOMPARE(named<PicturePanel>(m_w, "img_c")->picture(), Pictures::background(Pictures::FreshGreen));
    // The options dialog is not made for it.
    QVERIFY(!m_w->findChild<TfrmSet *>(QStringLiteral("frmSet")));
}

void RecordsTest::optionsMarkStoredChoice_data()
{
    QTest::addColumn<int>("bj");
    QTest::addColumn<QString>("marked");
    // The stored bj selects the mark: 5 on SpeedButton4, 0 on SpeedButton7, 2 on SpeedButton2, 6
    // on the own-picture button; 7 marks none.
    QTest::newRow("ink wash") << 5 << "SpeedButton4";
    QTest::newRow("light blue") << 0 << "SpeedButton7";
    QTest::newRow("pink") << 2 << "SpeedButton2";
    QTest::newRow("own") << 6 << "bbtnsel";
    QTest::newRow("7 marks nothing") << 7 << "";
}

void RecordsTest::optionsMarkStoredChoice()
{
    QFETCH(int, bj);
    QFETCH(QString, marked);
    // Both exit settings set to 1, so both boxes should open ticked.
    sql(store(), qPrintable(QStringLiteral("UPDATE bj SET bj = %1; UPDATE tc SET tc = 1, mrt = 1").arg(bj)));
    m_w = openWindow();
    QVERIFY(m_w);
    TfrmSet *set = openOptions();
    QVERIFY(set && set->isVisible());
    // The dialog's preview shows what the main window shows.
    QCOMPARE(set->imgP->picture(), named<PicturePanel>(m_w, "img_c")->picture());
    // Each swatch's hint names its colour.
    const std::pair<const char *, QString> swatches[] = {
        {"SpeedButton4", QStringLiteral("水墨")}, {"SpeedButton1", QStringLiteral("淡黄")},
        {"SpeedButton2", QStringLiteral("粉红")}, {"SpeedButton5", QStringLiteral("新绿")},
        {"SpeedButton6", QStringLiteral("淡紫")}, {"SpeedButton7", QStringLiteral("淡蓝")},
    };
    for (const auto &[name, hint] : swatches) {
        auto *panel = named<PicturePanel>(set, name);
        // Only the swatch matching the stored choice carries the tick mark as its text.
        QCOMPARE(panel->text(), marked == QLatin1String(name) ? QStringLiteral("√") : QString());
        QCOMPARE(panel->toolTip(), hint);
    }
    QCOMPARE(set->bbtnsel->text(), marked == "bbtnsel" ? QStringLiteral("√个性化") : QStringLiteral("个性化"));
    QVERIFY(set->suiCheckBox1->isChecked());
    QVERIFY(set->suiCheckBox2->isChecked());
}

void RecordsTest::swatchIsAppliedAndStoredAtOnce()
{
    m_w = openWindow();
    QVERIFY(m_w);
    TfrmSet *set = openOptions();
    // Pressing apply first leaves it disabled, so the test can see the swatch enable it again.
    set->suiButton3->click();
    QVERIFY(!set->suiButton3->isEnabled());
    // A swatch click takes effect at once: main panel and preview change, the mark moves from
    // SpeedButton7 to SpeedButton6, bj 4 is stored, and apply is enabled.
    QTest::mouseClick(set->SpeedButton6, Qt::LeftButton);
    QCOMPARE(named<PicturePanel>(m_w, "img_c")->picture(), Pictures::background(Pictures::LightPurple));
    QCOMPARE(set->imgP->picture(), Pictures::background(Pictures::LightPurple));
    QCOMPARE(set->SpeedButton6->text(), QStringLiteral("√"));
    QCOMPARE(set->SpeedButton7->text(), QString());
    QVERIFY(set->suiButton3->isEnabled());
    QCOMPARE(m_w->store()->background().bj, 4);
    set->suiButton2->click();  // "取消" undoes nothing
    QVERIFY(!set->isVisible());
    QCOMPARE(m_w->store()->background().bj, 4);
    QCOMPARE(named<PicturePanel>(m_w, "img_c")->picture(), Pictures::background(Pictures::LightPurple));
    // The main window's SpeedButton2 opens the options again, the same dialog as before.
    named<SkinButton>(m_w, "SpeedButton2")->click();  // found again
    QCOMPARE(m_w->findChildren<TfrmSet *>().size(), 1);
    QVERIFY(set->isVisible());
}

void RecordsTest::applyEnablingAndExitSwitch()
{
    m_w = openWindow();
    QVERIFY(m_w);
    TfrmSet *set = openOptions();
    // A freshly made dialog has apply enabled.
    QVERIFY(set->suiButton3->isEnabled());  // enabled when made
    QVERIFY(set->suiCheckBox1->isChecked());  // delivered: tc = 1

    // Ticking or unticking only changes the dialog until apply or OK.
    set->suiCheckBox1->click();  // unticked, not stored yet
    QVERIFY(set->suiButton3->isEnabled());
    // Closing by the corner button discards it: the store keeps tc 1.
    set->cornerCloseButton()->click();
    QCOMPARE(m_w->store()->exitSettings().tc, 1);

    m_w->findChild<QAction *>(QStringLiteral("LZ2"))->trigger();
    // Reopened, the boxes show the store's values again.
    QVERIFY(set->suiCheckBox1->isChecked());  // shown from the store again
    set->suiCheckBox1->click();
    set->suiButton3->click();
    // Apply stores tc 0, disables itself and leaves the dialog open.
    QVERIFY(!set->suiButton3->isEnabled());
    QCOMPARE(m_w->store()->exitSettings().tc, 0);
    QVERIFY(set->isVisible());
    set->suiCheckBox2->click();  // the default-browser box only enables "应用"
    QVERIFY(set->suiButton3->isEnabled());
    set->suiCheckBox1->click();
    // OK stores both boxes, tc ticked again and mrt as toggled by suiCheckBox2, then closes.
    set->suiButton1->click();  // "确定" applies and closes
    QVERIFY(!set->isVisible());
    QCOMPARE(m_w->store()->exitSettings().tc, 1);
    QCOMPARE(m_w->store()->exitSettings().mrt, 0);
}

void RecordsTest::ownPicture_data()
{
    QTest::addColumn<QString>("file");  // "" cancels
    QTest::addColumn<bool>("applied");
    // Whether the chosen file ends up as the background; an empty name stands for a cancelled
    // prompt.
    QTest::newRow("picture with ' in its path") << "it's mine.png" << true;
    QTest::newRow("unreadable file") << "broken.png" << false;
    QTest::newRow("cancelled") << "" << false;
}

void RecordsTest::ownPicture()
{
    QFETCH(QString, file);
    QFETCH(bool, applied);
    QImage own(64, 48, QImage::Format_RGB32);
    own.fill(Qt::darkCyan);
    QVERIFY(own.save(m_dir->filePath(QStringLiteral("it's mine.png"))));
    QFile broken(m_dir->filePath(QStringLiteral("broken.png")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();

    m_w = openWindow();
    QVERIFY(m_w);
    TfrmSet *set = openOptions();
    set->suiButton3->click();  // "应用" off, to see whether the choice turns it on
    const QImage before = named<PicturePanel>(m_w, "img_c")->picture();
    const QString path = file.isEmpty() ? QString() : m_dir->filePath(file);
    // The prompt returns the row's path, or an empty one for a cancelled choice.
    set->OpenPictureDialog1 = [path] { return path; };
    set->bbtnsel->click();

    // The mark moves to the own-picture button whatever the outcome of the choice.
    QCOMPARE(set->bbtnsel->text(), QStringLiteral("√个性化"));
    QCOMPARE(set->SpeedButton7->text(), QString());
    // Accepted: the file is shown, bj 6 and its path are stored, the global custom path follows,
    // and apply is enabled without any message.
    if (applied) {
        QCOMPARE(named<PicturePanel>(m_w, "img_c")->picture().convertToFormat(QImage::Format_RGB32), own);
        QCOMPARE(m_w->store()->background().bj, 6);
        QCOMPARE(m_w->store()->background().lj, path);
        QCOMPARE(CustomPicturePath, path);
        QVERIFY(set->suiButton3->isEnabled());
        QVERIFY(m_messages.isEmpty());
    } else {
        // Refused or cancelled: the picture and bj 0 stay, apply stays disabled, and only the
        // unreadable file gives a message.
        QCOMPARE(named<PicturePanel>(m_w, "img_c")->picture(), before);
        QCOMPARE(m_w->store()->background().bj, 0);
        QVERIFY(!set->suiButton3->isEnabled());
        QCOMPARE(m_messages.size(), file.isEmpty() ? 0 : 1);
    }
}

// --- exit ---------------------------------------------------------------------

void RecordsTest::exitRoutine_data()
{
    QTest::addColumn<QString>("setup");
    // The store change made before exiting, the prompt's button, whether the window's close
    // request is used instead of the N55 action, and whether the program ends.
    QTest::addColumn<QString>("answer");  // button of the prompt, "" when none may show
    QTest::addColumn<bool>("byCloseRequest");
    QTest::addColumn<bool>("ends");
    QTest::newRow("prompt, 确定") << "UPDATE tc SET tc = 1" << "bbtnOk" << false << true;
    QTest::newRow("prompt, 取消") << "UPDATE tc SET tc = 1" << "bbtnClose" << false << false;
    QTest::newRow("prompt, 取消, close request") << "UPDATE tc SET tc = 1" << "bbtnClose" << true << false;
    QTest::newRow("no prompt") << "UPDATE tc SET tc = 0" << "" << false << true;
    // Only tc 1 asks; tc 0 or 2, or a tc row or table that cannot be read, end at once.
    QTest::newRow("tc 2 asks nothing") << "UPDATE tc SET tc = 2" << "" << false << true;
    QTest::newRow("setting unreadable") << "DELETE FROM tc" << "" << false << true;
    QTest::newRow("setting unreadable, close request") << "DROP TABLE tc" << "" << true << true;
}

void RecordsTest::exitRoutine()
{
    QFETCH(QString, setup);
    QFETCH(QString, answer);
    QFETCH(bool, byCloseRequest);
    QFETCH(bool, ends);
    m_w = openWindow();
    QVERIFY(m_w);
    // Applied after the window opened, so the exit routine reads the setting at exit time.
    sql(store(), qPrintable(setup));
    QSignalSpy ended(m_w.get(), &TFormMain::programEnded);
    if (!answer.isEmpty())
        clickWhenShown(m_w.get(), QStringLiteral("frmQu"), answer);
    if (byCloseRequest)
        m_w->close();
    else
        named<QAction>(m_w, "N55")->trigger();

    auto *qu = m_w->findChild<TfrmQu *>(QStringLiteral("frmQu"), Qt::FindDirectChildrenOnly);
    // The prompt dialog exists only in the rows where it may show.
    QCOMPARE(qu != nullptr, !answer.isEmpty());
    if (qu) {
        QCOMPARE(qu->Label1->text(), QStringLiteral("您确定退出岚舟Browser吗？"));
        // The answered prompt is hidden, and it carries the exit question as its text.
        QVERIFY(!qu->isVisible());
    }
    // programEnded is emitted once when the program ends and not at all when the exit is
    // cancelled; the window is hidden only when it ends.
    QCOMPARE(ended.count(), ends ? 1 : 0);
    QCOMPARE(m_w->isVisible(), !ends);
    // A cancelled exit leaves the window working, with its tab manager still there.
    if (!ends)
        QVERIFY(m_w->tabManager());
}

LZ_TEST_MAIN(RecordsTest)

#include "tst_records.moc"
