// Every text of the browser's dialogs fits its control, and message boxes
// stand on the dialog base, centred where they belong. Screenshots of each
// dialog go to LZ_SCREENSHOTS for a person to look at.

#include "browser/shell/PagePropertiesDialog.h"
#include "browser/shell/SaveFileDialog.h"
#include "browser/shell/UnitFormMain.h"
#include "platform/MessageBox.h"
#include "tests/common/DeliveredStore.h"
#include "tests/common/PaintWait.h"
#include "tests/common/Named.h"
#include "tests/common/Screenshot.h"
#include "tests/common/TestMain.h"
#include "tests/common/WhileModal.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateEdit>
#include <QDialog>
#include <QHeaderView>
#include <QTreeView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Milliseconds allowed for each wait in this file: a dialog to show, the calendar to open, a
// folder's entries to arrive.
constexpr int Timeout = 20000;

// What of widget's visible texts does not fit: a label's text wider or taller
// than the label, a button narrower than its caption, a control that sticks
// out of its parent.
QStringList cutTexts(QWidget *dialog)
{
    // Walks all descendants of dialog, however deep, since findChildren searches recursively.
    QStringList problems;
    for (QWidget *w : dialog->findChildren<QWidget *>()) {
        // A descendant that is its own window, such as a popup, has its own geometry and is left
        // out here.
        if (!w->isVisibleTo(dialog) || w->isWindow())
            continue;
        const QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                       : w->objectName();
        if (auto *label = qobject_cast<QLabel *>(w)) {
            // Only labels that show text are measured; an empty label or one showing a picture has
            // no text to cut.
            if (label->text().isEmpty() || !label->pixmap().isNull())
                continue;
            // A wrapping label can only run short of height, so height is asked for the current
            // width: a label needing two 17-pixel lines, 34 pixels, but given 20 is reported.
            if (label->wordWrap()) {
                if (label->heightForWidth(label->width()) > label->height())
                    problems << QStringLiteral("%1 \"%2\": needs %3 pixels of height, has %4")
                                    .arg(name, label->text()).arg(label->heightForWidth(label->width())).arg(label->height());
            } else if (label->sizeHint().width() > label->width() || label->sizeHint().height() > label->height()) {
                problems << QStringLiteral("%1 \"%2\": needs %3 × %4 pixels, has %5 × %6")
                                .arg(name, label->text()).arg(label->sizeHint().width()).arg(label->sizeHint().height())
                                .arg(label->width()).arg(label->height());
            }
        } else if (qobject_cast<QPushButton *>(w) || qobject_cast<QCheckBox *>(w)) {
            // Push buttons and check boxes both derive from QAbstractButton, which gives text and
            // minimumSizeHint for either.
            auto *button = static_cast<QAbstractButton *>(w);
            if (button->text().isEmpty())
                continue;
            // Only the width is compared; a caption cut at top or bottom is not found.
            if (button->minimumSizeHint().width() > button->width())
                problems << QStringLiteral("%1 \"%2\": needs %3 pixels of width, has %4")
                                .arg(name, button->text()).arg(button->minimumSizeHint().width()).arg(button->width());
        } else {
            // Other kinds of widget are not checked at all, not even for sticking out of their
            // parent.
            continue;
        }
        // geometry() is in the parent's coordinates and rect() starts at the parent's origin, so
        // any part lying outside the parent fails the contains test; only labels and buttons with
        // text reach this.
        if (QWidget *parent = w->parentWidget(); parent && !parent->rect().contains(w->geometry()))
            problems << QStringLiteral("%1 sticks out of its parent").arg(name);
    }
    return problems;
}

} // namespace

// Opens one main window on a copy of the delivered store and checks its dialogs against it; each
// slot opens, inspects and closes its own dialog, and the window is shared by all slots.
class DialogTextsTest : public QObject
{
    Q_OBJECT
public:
    // root is a temporary folder that main holds for the whole run; each window's folder is made
    // inside it.
    explicit DialogTextsTest(const QString &root) : m_root(root) {}

private slots:
    void initTestCase();
    void cleanupTestCase();
    void dialogTextsFit_data();
    void dialogTextsFit();
    void calendarShowsEveryWeek();
    void messageBoxesOnTheDialogBase_data();
    void messageBoxesOnTheDialogBase();
    void propertiesShowChineseDate();
    void saveDialogColumnsShowTheirHeadings();

private:
    // Runs inspect on the next modal dialog while trigger shows it, then closes it.
    void whileModal(const std::function<void()> &trigger, const std::function<void(QWidget *)> &inspect);

    QString m_root;
    // Created in initTestCase; the window built on its path is released first, in cleanupTestCase,
    // while the folder still exists.
    std::unique_ptr<QTemporaryDir> m_appDir;
    std::unique_ptr<TFormMain> m_w;
};

void DialogTextsTest::initTestCase()
{
    // QTemporaryDir replaces the XXXXXX with random characters, giving a fresh folder under root.
    m_appDir = std::make_unique<QTemporaryDir>(m_root + QStringLiteral("/app-XXXXXX"));
    // A failed QVERIFY in initTestCase stops the whole run, since every slot needs the window.
    QVERIFY(copyDeliveredStore(m_appDir->path()));
    // The start page is nowhere: the window needs none here.
    m_w = std::make_unique<TFormMain>(m_appDir->path() + QLatin1Char('/'), QStringLiteral("http://127.0.0.1:9"));
    m_w->resize(1082, 622);
    m_w->show();
    // Only exposure is awaited, not activation.
    QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
}

void DialogTextsTest::cleanupTestCase()
{
    m_w.reset();
}

// Passes this file's Timeout on to the shared helper.
void DialogTextsTest::whileModal(const std::function<void()> &trigger, const std::function<void(QWidget *)> &inspect)
{
    ::whileModal(trigger, inspect, Timeout);
}

void DialogTextsTest::dialogTextsFit_data()
{
    // command is the object name of a menu action, dialog the object name of what it opens.
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("dialog");
    QTest::newRow("options") << "LZ2" << "frmSet";
    QTest::newRow("import of favourites") << "N80" << "frmLzFav";
    // The record manager and the clear-all confirmation share one action: the confirmation opens
    // from inside the record manager by its btnqbb button.
    QTest::newRow("record manager") << "N81" << "frmQc";
    QTest::newRow("clear-all confirmation") << "N81" << "frmDe";
}

void DialogTextsTest::dialogTextsFit()
{
    QFETCH(QString, command);
    QFETCH(QString, dialog);
    QStringList problems;
    // Collects the problems of every pass and saves a screenshot named after the dialog's object
    // name.
    auto look = [&](QWidget *d) {
        problems += cutTexts(d);
        saveScreenshot(d, dialog);
    };
    QAction *item = named<QAction>(m_w, qPrintable(command));
    if (dialog == QLatin1String("frmDe")) {
        // The confirmation is modal over the modal record manager, so the second whileModal runs
        // inside the first.
        whileModal([item] { item->trigger(); }, [&](QWidget *qc) {
            whileModal([qc] { named<QPushButton>(qc, "btnqbb")->click(); }, look);
        });
    } else if (dialog == QLatin1String("frmQc")) {
        whileModal([item] { item->trigger(); }, look);
    } else {
        // The remaining dialogs are not run modally: they are found among the window's children by
        // object name.
        item->trigger();
        QWidget *d = nullptr;
        // d is assigned inside the condition, so after the wait it holds the dialog that was
        // found.
        QTRY_VERIFY_WITH_TIMEOUT((d = m_w->findChild<QWidget *>(dialog)) && d->isVisible(), Timeout);
        // The options dialog is measured twice: first with the longer marked caption on bbtnsel,
        // then, after restoring it, with its own caption by the common look below.
        if (dialog == QLatin1String("frmSet")) {
            // The button must hold its marked caption too.
            auto *own = named<QPushButton>(d, "bbtnsel");
            const QString caption = own->text();
            own->setText(QStringLiteral("√个性化"));
            look(d);
            own->setText(caption);
        }
        look(d);
        // Hidden, not destroyed, so the dialog stays a child of the window.
        d->hide();
    }
    // Problems from every pass are reported together in one failure message.
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

// The calendar of the record manager shows all six weeks of a month.
void DialogTextsTest::calendarShowsEveryWeek()
{
    whileModal([this] { named<QAction>(m_w, "N81")->trigger(); }, [](QWidget *qc) {
        auto *date = named<QDateEdit>(qc, "fDate");
        date->setDate(QDate(2026, 8, 1)); // a month over six weeks
        QCalendarWidget *calendar = date->calendarWidget();
        // A click on the arrow opens the calendar.
        QTest::mouseMove(date, QPoint(date->width() - 8, date->height() / 2));
        QTest::mouseClick(date, Qt::LeftButton, Qt::NoModifier, QPoint(date->width() - 8, date->height() / 2));
        QTRY_VERIFY_WITH_TIMEOUT(calendar->isVisible(), Timeout);
        auto *view = calendar->findChild<QAbstractItemView *>();
        QVERIFY(view);
        // The last row of the calendar's model is its last week; visualRect gives it in viewport
        // coordinates, so it must lie wholly inside the viewport's rectangle.
        const QModelIndex last = view->model()->index(view->model()->rowCount() - 1, 0);
        const QRect lastRow = view->visualRect(last);
        saveScreenshot(calendar->window(), QStringLiteral("frmQc-calendar"));
        QVERIFY2(view->viewport()->rect().contains(lastRow),
                 qPrintable(QStringLiteral("the last week of the calendar is cut: row %1,%2 %3×%4 in %5×%6")
                                .arg(lastRow.x()).arg(lastRow.y()).arg(lastRow.width()).arg(lastRow.height())
                                .arg(view->viewport()->width()).arg(view->viewport()->height())));
        // The popup is hidden before whileModal closes the record manager.
        calendar->window()->hide();
    });
}

void DialogTextsTest::messageBoxesOnTheDialogBase_data()
{
    // owned decides the parent: the main window, whose frame the box must be centred on, or none,
    // which centres it on the screen's available area.
    QTest::addColumn<bool>("owned");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("caption");
    QTest::newRow("on the main window")
        << true << QStringLiteral("无法读取图片文件：/home/用户/图片/一张很长很长的背景图片的名字.png\n背景未更改。")
        << QStringLiteral("岚舟Browser");
    QTest::newRow("at start, on the screen") << false << QStringLiteral("软件已被破坏，请重新下载！")
                                            << QStringLiteral("提示");
    // A short text under a long caption tests that the caption, not only the text, fits.
    QTest::newRow("page message with a long title")
        << true << QStringLiteral("ok") << QStringLiteral("来自网页的消息 - 一个标题很长的网页在这里");
}

void DialogTextsTest::messageBoxesOnTheDialogBase()
{
    QFETCH(bool, owned);
    QFETCH(QString, text);
    QFETCH(QString, caption);
    whileModal([&] { MessageBox::show(owned ? m_w.get() : nullptr, text, caption, QMessageBox::Warning); },
               [&](QWidget *box) {
                   // Message boxes draw their own frame, frameless with a shaped mask.
                   QVERIFY(box->windowFlags() & Qt::FramelessWindowHint);
                   QVERIFY(!box->mask().isEmpty()); // rounded corners
                   const QRect area = owned ? m_w->frameGeometry() : box->screen()->availableGeometry();
                   // Centres may differ by rounding: an offset of (1, 1) passes with a Manhattan
                   // length of 2, while (2, 1) fails.
                   QVERIFY2((box->geometry().center() - area.center()).manhattanLength() <= 2,
                            "the box is not centred");
                   const QStringList problems = cutTexts(box);
                   QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
                   // The caption is shown in a label named caption inside the box.
                   QVERIFY(box->findChild<QLabel *>(QStringLiteral("caption"))->text() == caption);
                   saveScreenshot(box, QStringLiteral("messagebox-%1").arg(QTest::currentDataTag()));
               });
}

void DialogTextsTest::propertiesShowChineseDate()
{
    PagePropertiesDialog dialog(m_w.get());
    WebPageProperties p;
    p.title = QStringLiteral("兰州新闻");
    p.address = QStringLiteral("http://127.0.0.1/news.html");
    p.protocol = QStringLiteral("http");
    p.type = QStringLiteral("text/html");
    p.encoding = QStringLiteral("UTF-8");
    // Raw value in month/day/year order with seconds: 12/11/2026 19:26:05 must read as 11
    // December, so the expected field text is 2026-12-11 19:26, with the seconds dropped.
    p.size = 12345;
    p.lastModified = QStringLiteral("12/11/2026 19:26:05");
    dialog.setProperties(p);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.fieldText(QStringLiteral("modified")), QStringLiteral("2026-12-11 19:26"));
    saveScreenshot(&dialog, QStringLiteral("frmProperties"));
}

// The save dialogs of pages and downloads show every column's heading whole,
// and the files' types in Chinese words, whole.
void DialogTextsTest::saveDialogColumnsShowTheirHeadings()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // Each key is an entry to create in the folder, each value the text its type column must show;
    // the value 文件夹 marks the one entry made as a folder.
    const QMap<QString, QString> types{
        {QStringLiteral("图片"), QStringLiteral("文件夹")},
        {QStringLiteral("新闻.htm"), QStringLiteral("网页")},
        {QStringLiteral("说明.txt"), QStringLiteral("文本文件")},
        {QStringLiteral("logo.png"), QStringLiteral("图片 PNG")},
        {QStringLiteral("photo.jpg"), QStringLiteral("图片 JPEG")},
        {QStringLiteral("report.pdf"), QStringLiteral("PDF 文档")},
        {QStringLiteral("old.zip"), QStringLiteral("压缩文件")},
        {QStringLiteral("page.mht"), QStringLiteral("Web 档案")},
        {QStringLiteral("data.xyz"), QStringLiteral("XYZ 文件")},
    };
    for (auto it = types.cbegin(); it != types.cend(); ++it) {
        if (it.value() == QStringLiteral("文件夹")) {
            QVERIFY(QDir(folder.path()).mkdir(it.key()));
        } else {
            QFile file(folder.filePath(it.key()));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Every file gets 1234 bytes so its size column has something to show.
            file.write(QByteArray(1234, 'x'));
        }
    }
    // Asks for a file that does not exist yet, in the prepared folder, so the dialog opens showing
    // that folder.
    whileModal([&] { chooseSaveFile(m_w.get(), QStringLiteral("文件下载"), folder.filePath(QStringLiteral("下载.zip"))); },
               [&](QWidget *dialog) {
                   QTreeView *view = nullptr;
                   // When several tree views are visible, the last one found is kept.
                   for (QTreeView *v : dialog->findChildren<QTreeView *>()) {
                       if (v->isVisibleTo(dialog))
                           view = v;
                   }
                   QVERIFY(view);
                   QHeaderView *header = view->header();
                   for (int i = 0; i < header->count(); ++i) {
                       const QString heading = header->model()->headerData(i, Qt::Horizontal).toString();
                       // Eight pixels of margin are required beyond the text: a heading 40 pixels
                       // wide needs a section of at least 48.
                       QVERIFY2(header->sectionSize(i) >= header->fontMetrics().horizontalAdvance(heading) + 8,
                                qPrintable(QStringLiteral("column \"%1\" is cut").arg(heading)));
                   }
                   // The folder's entries come in later: then types read in Chinese
                   // words and dates in Chinese order, each whole.
                   const QModelIndex root = view->rootIndex();
                   QTRY_COMPARE_WITH_TIMEOUT(view->model()->rowCount(root), int(types.size()), Timeout);
                   // Columns are read by position: 0 the name, 2 the type, 3 the date.
                   for (int row = 0; row < view->model()->rowCount(root); ++row) {
                       const QString name = view->model()->index(row, 0, root).data().toString();
                       const QString type = view->model()->index(row, 2, root).data().toString();
                       QCOMPARE(type, types.value(name));
                       // Retried, because the column can still widen after the entries arrive.
                       QTRY_VERIFY2_WITH_TIMEOUT(header->sectionSize(2) >= view->fontMetrics().horizontalAdvance(type) + 8,
                                                 qPrintable(QStringLiteral("type \"%1\" is cut").arg(type)), Timeout);
                       const QString date = view->model()->index(row, 3, root).data().toString();
                       // A date must read as year-month-day hours:minutes, for example 2026-12-11
                       // 19:26.
                       QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}$")).match(date).hasMatch(),
                                qPrintable(date));
                   }
                   // The columns have taken the folder's widths once the dialog has painted.
                   QVERIFY(waitForPaint(dialog));
                   saveScreenshot(dialog, QStringLiteral("save-dialog"));
               });
}

int main(int argc, char *argv[])
{
    // Lives until main returns, so the folders made under it outlive the test object.
    QTemporaryDir root;
    return runTest<DialogTextsTest>(argc, argv, __FILE__, root.path());
}

#include "tst_dialog_texts.moc"
