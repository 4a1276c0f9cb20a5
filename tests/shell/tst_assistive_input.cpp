// What a screen reader, a keyboard and an input method get of the browser:
// every control of the main window and of its dialogs has a Chinese name, Tab
// and Shift+Tab walk each dialog's controls in reading order, and text an
// input method commits reaches the address bar and a page's field.

#include "PageInput.h"

#include "browser/capture/tbSave.h"
#include "browser/records/qu.h"
#include "browser/shell/DownloadIEInterface.h"
#include "browser/shell/DownloadManager.h"
#include "browser/shell/FindBar.h"
#include "browser/shell/PagePropertiesDialog.h"
#include "browser/shell/TabStrip.h"
#include "browser/shell/UnitFormMain.h"
#include "browser/update/sj.h"
#include "platform/MessageBox.h"
#include "platform/SkinWidgets.h"
#include "platform/WebBrowser.h"
#include "tests/common/DeliveredStore.h"
#include "tests/common/LoopbackServer.h"
#include "tests/common/Named.h"
#include "tests/common/PageScript.h"
#include "tests/common/Screenshot.h"
#include "tests/common/TestMain.h"
#include "tests/common/WhileModal.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

constexpr int Timeout = 40000;

QByteArray page(const char *title, const char *body = "")
{
    return QByteArray("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>") + title
         + "</title></head><body>" + body + "</body></html>";
}

// Makes window the active window. A dialog counts as active for Qt's own
// check while its owner is, which is not enough for the keys.
bool activate(QWidget *window)
{
    window->activateWindow();
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }, 5000);
}

QString describe(const QWidget *w)
{
    const QString name = w->objectName().isEmpty() ? QString() : QLatin1Char(' ') + w->objectName();
    return QString::fromLatin1(w->metaObject()->className()) + name;
}

// What the user works with, by what a screen reader is told it is; panels,
// labels, pictures and bars are only read.
bool isControl(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::Dial:
    case QAccessible::ButtonDropDown:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropGrid:
    case QAccessible::HotkeyField:
    case QAccessible::Link:
    case QAccessible::List:
    case QAccessible::Table:
    case QAccessible::Tree:
    case QAccessible::PageTabList:
        return true;
    default:
        return false;
    }
}

// Parts that Qt and the web engine make and name themselves: a spin box's
// edit, a scroll area's bars, a page's own accessible tree.
bool madeByQt(const QWidget *w, const QWidget *root)
{
    for (const QWidget *p = w; p && p != root; p = p->parentWidget()) {
        if (p->objectName().startsWith(QLatin1String("qt_")) || p->inherits("QTableCornerButton"))
            return true;
        if (const auto *view = qobject_cast<const QWebEngineView *>(p->parentWidget()); view && view->focusProxy() == p)
            return true;
    }
    return false;
}

// The name a screen reader says for w. On this desktop Qt names a combo box
// by the text it shows; what names the box is its label or, when it can be
// edited, the name of its edit, which is where the reader's focus goes. A tab
// bar is named by its current tab, a page's title: what it holds is named
// when every tab has a caption.
QString accessibleName(QWidget *w)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
    if (!iface)
        return QString();
    if (iface->role() == QAccessible::PageTabList) {
        for (int i = 0; i < iface->childCount(); ++i) {
            QAccessibleInterface *tab = iface->child(i);
            if (tab->role() == QAccessible::PageTab && tab->text(QAccessible::Name).trimmed().isEmpty())
                return QStringLiteral("a tab without a caption");
        }
        return w->accessibleName();
    }
    if (iface->role() != QAccessible::ComboBox)
        return iface->text(QAccessible::Name);
    const auto labels = iface->relations(QAccessible::Label);
    for (const auto &label : labels) {
        if (!label.first->text(QAccessible::Name).isEmpty())
            return label.first->text(QAccessible::Name);
    }
    auto *box = static_cast<QComboBox *>(w);
    return box->lineEdit() ? QAccessible::queryAccessibleInterface(box->lineEdit())->text(QAccessible::Name) : QString();
}

// The controls of window (its own, not those of other windows it owns) that
// a screen reader cannot name in Chinese, each with what it is told instead.
QStringList unnamedControls(QWidget *window)
{
    static const QRegularExpression chinese(QStringLiteral("\\p{Han}"));
    QStringList unnamed;
    QList<QWidget *> widgets = window->findChildren<QWidget *>();
    widgets.prepend(window);
    for (QWidget *w : std::as_const(widgets)) {
        if (w->window() != window->window() || !w->isVisibleTo(window) || madeByQt(w, window))
            continue;
        if (auto *box = qobject_cast<QComboBox *>(w->parentWidget()); box && box->lineEdit() == w)
            continue;  // named with its box
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
        if (!iface || !isControl(iface->role()))
            continue;
        const QString name = accessibleName(w);
        if (!name.contains(chinese))
            unnamed << QStringLiteral("%1 \"%2\"").arg(describe(w), name);
    }
    return unnamed;
}

// A control may keep the focus for this many presses of Tab (the parts of a
// date); one that keeps it longer holds the keyboard up.
constexpr int MaxPressesInOne = 4;

// The controls of root in the order the keys visit them, starting at the
// focused one: until the focus comes back or leaves root. A control that
// keeps the focus for a few presses counts once; one that keeps it longer is
// added to stuck.
QList<QWidget *> keyWalk(QWidget *root, bool backwards, QStringList *stuck)
{
    QList<QWidget *> walk;
    QWidget *start = QApplication::focusWidget();
    QWidget *at = start;
    int pressesHere = 0;
    for (int presses = 0; presses < 100 && at && (at == root || root->isAncestorOf(at)); ++presses) {
        if (!walk.isEmpty() && at == start)
            break;
        if (walk.isEmpty() || walk.last() != at) {
            walk.append(at);
            pressesHere = 0;
        } else if (++pressesHere == MaxPressesInOne && stuck) {
            *stuck << QStringLiteral("%1 keeps the focus for more than %2 presses of Tab")
                          .arg(describe(at)).arg(MaxPressesInOne);
        }
        QTest::keyClick(at, Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
        at = QApplication::focusWidget();
    }
    return walk;
}

// What is wrong with the way Tab and Shift+Tab walk root: a button or field
// the walk never reaches, a step back up the page or leftwards on a row, a
// Shift+Tab walk that is not the Tab walk backwards. The walk starts at the
// control focused when root opens (its first one when none is).
QStringList keyWalkProblems(QWidget *root)
{
    QStringList problems;
    QWidget *focused = QApplication::focusWidget();
    if (!focused || !(focused == root || root->isAncestorOf(focused))) {
        if (!activate(root->window()))
            return {QStringLiteral("%1 cannot get the keyboard focus").arg(describe(root))};
        focused = QApplication::focusWidget();
        if (!focused || !(focused == root || root->isAncestorOf(focused))) {
            QTest::keyClick(root->window(), Qt::Key_Tab);
            focused = QApplication::focusWidget();
        }
    }
    // A dialog with nothing to press (a notice while it waits) has no walk.
    const bool inside = focused && (focused == root || root->isAncestorOf(focused));

    // The walk of a window goes round from its first control in reading order.
    const QList<QWidget *> ahead = inside ? keyWalk(root, false, &problems) : QList<QWidget *>();
    QList<QWidget *> walk = ahead;
    if (root->isWindow() && ahead.size() > 1) {
        auto reading = [](const QWidget *a, const QWidget *b) {
            const QRect ra(a->mapTo(a->window(), QPoint(0, 0)), a->size());
            const QRect rb(b->mapTo(b->window(), QPoint(0, 0)), b->size());
            return ra.bottom() < rb.top() || (ra.top() <= rb.bottom() && ra.left() < rb.left());
        };
        const auto first = std::min_element(walk.cbegin(), walk.cend(), reading) - walk.cbegin();
        std::rotate(walk.begin(), walk.begin() + first, walk.end());
    }

    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(root) || !w->isEnabled() || madeByQt(w, root) || walk.contains(w))
            continue;
        if (auto *box = qobject_cast<QComboBox *>(w->parentWidget()); box && box->lineEdit() == w)
            continue;
        if (auto *b = qobject_cast<SkinButton *>(w); b && b->focusPolicy() == Qt::NoFocus && !b->text().isEmpty())
            problems << QStringLiteral("%1 \"%2\" cannot be reached with Tab").arg(describe(w), b->text());
        else if ((qobject_cast<QAbstractButton *>(w) && !qobject_cast<SkinButton *>(w)) || qobject_cast<QLineEdit *>(w)
                 || qobject_cast<QComboBox *>(w) || (qobject_cast<PicturePanel *>(w) && static_cast<PicturePanel *>(w)->isClickable()))
            problems << QStringLiteral("%1 \"%2\" cannot be reached with Tab").arg(describe(w), accessibleName(w));
    }
    for (int i = 1; i < walk.size(); ++i) {
        const QWidget *a = walk.at(i - 1);
        const QWidget *b = walk.at(i);
        const QRect ra(a->mapTo(root->window(), QPoint(0, 0)), a->size());
        const QRect rb(b->mapTo(root->window(), QPoint(0, 0)), b->size());
        const bool nextRow = rb.top() >= ra.bottom() - 2;
        const bool sameRowOnwards = rb.top() <= ra.bottom() && rb.bottom() >= ra.top() && rb.left() >= ra.right() - 2;
        if (!nextRow && !sameRowOnwards)
            problems << QStringLiteral("Tab goes back from %1 \"%2\" to %3 \"%4\"")
                            .arg(describe(a), accessibleName(const_cast<QWidget *>(a)), describe(b),
                                 accessibleName(const_cast<QWidget *>(b)));
    }

    // Shift+Tab from the last control of the walk goes the same way back.
    if (!ahead.isEmpty()) {
        ahead.last()->setFocus(Qt::TabFocusReason);
        QList<QWidget *> back = keyWalk(root, true, nullptr);
        std::reverse(back.begin(), back.end());
        const QList<QWidget *> &expected = ahead;
        if (back != expected) {
            QStringList there, here;
            for (QWidget *w : std::as_const(expected))
                there << describe(w);
            for (QWidget *w : std::as_const(back))
                here << describe(w);
            problems << QStringLiteral("Shift+Tab walks %1, not back along %2")
                            .arg(here.join(QLatin1String(", ")), there.join(QLatin1String(", ")));
        }
    }
    return problems;
}

} // namespace

class AssistiveInputTest : public QObject
{
    Q_OBJECT
public:
    explicit AssistiveInputTest(const QString &root) : m_root(root) {}

private slots:
    void initTestCase();
    void cleanupTestCase();
    void controlsAreNamedAndReachable_data();
    void controlsAreNamedAndReachable();
    void addressBarAndGoButtonByKeys();
    void inputMethodCommitsChinese_data();
    void inputMethodCommitsChinese();

private:
    // Runs inspect on the next modal dialog while trigger shows it, then closes it.
    void whileModal(const std::function<void()> &trigger, const std::function<void(QWidget *)> &inspect);
    // Opens the dialog of this row, runs inspect on it and closes it.
    void withDialog(const QString &dialog, const std::function<void(QWidget *)> &inspect);
    // A shown, active, owned dialog of the main window found by object name.
    QWidget *ownedDialog(const char *name);
    // A new tab showing path, loaded.
    WebBrowser *openPage(const QString &path);

    QString m_root;
    LoopbackServer m_server;
    std::unique_ptr<QTemporaryDir> m_appDir;
    std::unique_ptr<TFormMain> m_w;
};

void AssistiveInputTest::initTestCase()
{
    QVERIFY(m_server.start());
    m_server.setPage(QStringLiteral("/Find.asp"), page("Start page"));
    m_server.setPage(QStringLiteral("/form.html"), page("Form", "<input id=\"f1\" name=\"f1\">"));
    m_appDir = std::make_unique<QTemporaryDir>(m_root + QStringLiteral("/app-XXXXXX"));
    QVERIFY(copyDeliveredStore(m_appDir->path()));
    m_w = std::make_unique<TFormMain>(m_appDir->path() + QLatin1Char('/'), m_server.site());
    m_w->resize(1082, 622);
    m_w->show();
    QVERIFY(QTest::qWaitForWindowActive(m_w.get()));
}

void AssistiveInputTest::cleanupTestCase()
{
    m_w.reset();
}

void AssistiveInputTest::whileModal(const std::function<void()> &trigger, const std::function<void(QWidget *)> &inspect)
{
    ::whileModal(trigger, [&](QWidget *modal) {
        activate(modal);
        inspect(modal);
    }, Timeout);
}

QWidget *AssistiveInputTest::ownedDialog(const char *name)
{
    QWidget *d = nullptr;
    if (!QTest::qWaitFor([&] { return (d = m_w->findChild<QWidget *>(QLatin1String(name))) && d->isVisible(); },
                         Timeout))
        return nullptr;
    return activate(d) ? d : nullptr;
}

WebBrowser *AssistiveInputTest::openPage(const QString &path)
{
    m_w->openInNewTab(m_server.url(path));
    WebBrowser *b = m_w->tabManager()->pageCommandBrowser();
    return b && PageInput::waitForPage(b, path, Timeout) ? b : nullptr;
}

void AssistiveInputTest::withDialog(const QString &dialog, const std::function<void(QWidget *)> &inspect)
{
    auto shown = [&](QWidget *d) {
        QVERIFY2(d, qPrintable(dialog + QStringLiteral(" did not open")));
        inspect(d);
        d->hide();
    };
    if (dialog == QLatin1String("main window")) {
        inspect(m_w.get());
    } else if (dialog == QLatin1String("options")) {
        named<QAction>(m_w, "LZ2")->trigger();
        QWidget *d = ownedDialog("frmSet");
        if (d) {
            // A swatch reached by Tab shows that it has the focus.
            named<QWidget>(d, "SpeedButton5")->setFocus(Qt::TabFocusReason);
            saveScreenshot(d, QStringLiteral("keys-options-swatch"));
        }
        shown(d);
    } else if (dialog == QLatin1String("record manager")) {
        whileModal([this] { named<QAction>(m_w, "N81")->trigger(); }, inspect);
    } else if (dialog == QLatin1String("clear-all confirmation")) {
        whileModal([this] { named<QAction>(m_w, "N81")->trigger(); }, [&](QWidget *qc) {
            whileModal([qc] { named<QPushButton>(qc, "btnqbb")->click(); }, inspect);
        });
    } else if (dialog == QLatin1String("favourites password")) {
        named<QAction>(m_w, "N77")->trigger();
        shown(ownedDialog("frmWdsc"));
    } else if (dialog == QLatin1String("import of favourites")) {
        named<QAction>(m_w, "N80")->trigger();
        shown(ownedDialog("frmLzFav"));
    } else if (dialog == QLatin1String("about")) {
        named<QAction>(m_w, "N11")->trigger();
        shown(ownedDialog("frmabout"));
    } else if (dialog == QLatin1String("network check")) {
        named<SkinButton>(m_w, "suiImageButton10")->click();
        shown(ownedDialog("frmP"));
    } else if (dialog == QLatin1String("update notice")) {
        TfrmSj notice(m_w.get());
        notice.show();
        QVERIFY(activate(&notice));
        inspect(&notice);
    } else if (dialog == QLatin1String("exit prompt")) {
        TfrmQu prompt(m_w.get());
        prompt.show();
        QVERIFY(activate(&prompt));
        inspect(&prompt);
    } else if (dialog == QLatin1String("capture preview")) {
        TfrmtbSave preview(m_w.get());
        QImage picture(400, 300, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        preview.showRegion(picture, m_w.get());
        QVERIFY(activate(&preview));
        inspect(&preview);
    } else if (dialog == QLatin1String("message box")) {
        whileModal([this] { MessageBox::show(m_w.get(), QStringLiteral("保存更改吗？"), QStringLiteral("提示"),
                                             QMessageBox::Question, QMessageBox::Yes | QMessageBox::No); },
                   inspect);
    } else if (dialog == QLatin1String("page properties")) {
        PagePropertiesDialog properties(m_w.get());
        properties.show();
        QVERIFY(activate(&properties));
        inspect(&properties);
    } else if (dialog == QLatin1String("downloads")) {
        QWebEngineProfile profile;
        DownloadManager downloads(&profile, m_w.get());
        downloads.show();
        QVERIFY(activate(&downloads));
        inspect(&downloads);
    } else if (dialog == QLatin1String("find bar")) {
        WebBrowser *b = openPage(QStringLiteral("/form.html"));
        QVERIFY(b);
        QVERIFY(activate(m_w.get()));
        named<QAction>(m_w, "N70")->trigger();
        FindBar *bar = b->findChild<FindBar *>();
        QVERIFY(bar && bar->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(bar->isAncestorOf(QApplication::focusWidget()), Timeout);
        inspect(bar);
        named<QAction>(m_w, "C1")->trigger();
    } else {
        QFAIL(qPrintable(QStringLiteral("no way to open ") + dialog));
    }
}

void AssistiveInputTest::controlsAreNamedAndReachable_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<bool>("keyWalk");
    QTest::newRow("main window") << "main window" << false;
    for (const char *dialog : {"options", "record manager", "clear-all confirmation", "favourites password",
                               "about", "network check", "update notice", "exit prompt", "capture preview",
                               "message box", "page properties", "downloads", "find bar"})
        QTest::newRow(dialog) << dialog << true;
    // Its list is a page, which takes Tab for its own fields.
    QTest::newRow("import of favourites") << "import of favourites" << false;
}

// Every control has a Chinese name; Tab reaches every button and field of a
// dialog in reading order, and Shift+Tab walks back the same way.
void AssistiveInputTest::controlsAreNamedAndReachable()
{
    QFETCH(QString, dialog);
    QFETCH(bool, keyWalk);
    QStringList problems;
    withDialog(dialog, [&](QWidget *d) {
        problems += unnamedControls(d);
        if (keyWalk) {
            problems += keyWalkProblems(d);
            // The last control of the walk has the focus, and shows it.
            saveScreenshot(d->window(), QStringLiteral("keys-%1").arg(QString::fromUtf8(QTest::currentDataTag())));
        }
    });
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

// Tab goes from the address bar to the go button, Shift+Tab back; Enter on the
// go button opens the address.
void AssistiveInputTest::addressBarAndGoButtonByKeys()
{
    QVERIFY(activate(m_w.get()));
    auto *address = named<QComboBox>(m_w, "cmbAddr");
    auto *go = named<SkinButton>(m_w, "bbtnFind");
    address->setFocus(Qt::ShortcutFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), address);
    QTest::keyClick(address, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), go);
    saveScreenshot(m_w.get(), QStringLiteral("keys-go-button"));
    QTest::keyClick(go, Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), address);

    address->setEditText(m_server.url(QStringLiteral("/form.html")));
    QTest::keyClick(address, Qt::Key_Tab);
    const int tabs = named<TabControl>(m_w, "PclParent")->count();
    QTest::keyClick(go, Qt::Key_Return);
    QCOMPARE(named<TabControl>(m_w, "PclParent")->count(), tabs + 1);
    WebBrowser *b = m_w->tabManager()->pageCommandBrowser();
    QVERIFY(b && PageInput::waitForPage(b, QStringLiteral("/form.html"), Timeout));
    named<QAction>(m_w, "C1")->trigger();
}

void AssistiveInputTest::inputMethodCommitsChinese_data()
{
    QTest::addColumn<bool>("inPage");
    QTest::newRow("address bar") << false;
    QTest::newRow("page field") << true;
}

// An input method first shows what is being composed, then commits the
// characters chosen: they reach the focused field, whole.
void AssistiveInputTest::inputMethodCommitsChinese()
{
    QFETCH(bool, inPage);
    QVERIFY(activate(m_w.get()));
    auto *address = named<QComboBox>(m_w, "cmbAddr");
    WebBrowser *b = nullptr;
    if (inPage) {
        b = openPage(QStringLiteral("/form.html"));
        QVERIFY(b);
        QVERIFY(PageInput::focusField(b, QStringLiteral("f1"), Timeout));
    } else {
        address->setFocus(Qt::ShortcutFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), address);
        address->clearEditText();
    }
    // Input methods talk to the focus object, and only to one that takes them.
    QObject *target = QGuiApplication::focusObject();
    QVERIFY(target);
    // A page takes them once its field's focus has reached the view.
    auto takesInputMethod = [target] {
        QInputMethodQueryEvent query(Qt::ImEnabled);
        QApplication::sendEvent(target, &query);
        return query.value(Qt::ImEnabled).toBool();
    };
    QTRY_VERIFY2_WITH_TIMEOUT(takesInputMethod(), "the focused field takes no input method", Timeout);

    const QString composing = QStringLiteral("lanzhou");
    QInputMethodEvent preedit(composing, {QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, composing.size(), 1)});
    QApplication::sendEvent(target, &preedit);
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("兰州"));
    QApplication::sendEvent(target, &commit);
    QInputMethodEvent more;
    more.setCommitString(QStringLiteral("新闻"));
    QApplication::sendEvent(QGuiApplication::focusObject(), &more);

    if (inPage) {
        QTRY_COMPARE_WITH_TIMEOUT(evaluateScript(b->page(), QStringLiteral("document.getElementById('f1').value")).toString(),
                                  QStringLiteral("兰州新闻"), Timeout);
        named<QAction>(m_w, "C1")->trigger();
    } else {
        QCOMPARE(address->currentText(), QStringLiteral("兰州新闻"));
    }
}

int main(int argc, char *argv[])
{
    // The profile's folder outlives the application.
    QTemporaryDir root;
    return runTest<AssistiveInputTest>(argc, argv, __FILE__, root.path());
}

#include "tst_assistive_input.moc"
