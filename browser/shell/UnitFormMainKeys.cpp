// The keys a desktop browser's user brings along. They are window shortcuts:
// they work wherever the focus is in the main window, also in a page's text
// field, which keeps only the keys it edits with (the page takes those before
// any shortcut sees them).
#include "browser/shell/UnitFormMain.h"

#include "browser/shell/DownloadIEInterface.h"
#include "browser/shell/MainMenu.h"
#include "browser/shell/TabStrip.h"
#include "platform/WebBrowser.h"
#include "platform/WebDialogs.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <initializer_list>
#include <iterator>

void TFormMain::setUpKeys()
{
    auto keys = [this](const char *name, std::initializer_list<QKeySequence> sequences, auto handler) {
        auto *action = new QAction(this);
        action->setObjectName(QLatin1String(name));
        action->setShortcuts(QList<QKeySequence>(sequences));
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, handler);
        addAction(action);
    };
    keys("keyAddressBar", {Qt::CTRL | Qt::Key_L, Qt::ALT | Qt::Key_D, Qt::Key_F6}, [this] { focusAddressBar(); });
    keys("keyCloseTab", {Qt::CTRL | Qt::Key_W, Qt::CTRL | Qt::Key_F4}, [this] { C1Click(); });
    keys("keyReopenTab", {Qt::CTRL | Qt::SHIFT | Qt::Key_T}, [this] { reopenClosedTab(); });
    keys("keyNextTab", {Qt::CTRL | Qt::Key_Tab, Qt::CTRL | Qt::Key_PageDown}, [this] { nextTab(1); });
    keys("keyPreviousTab", {Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab, Qt::CTRL | Qt::SHIFT | Qt::Key_Tab,
                            Qt::CTRL | Qt::Key_PageUp},
         [this] { nextTab(-1); });
    for (int n = 1; n <= 9; ++n) {
        const QByteArray name = "keyTab" + QByteArray::number(n);
        keys(name.constData(), {QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + n))},
             [this, n] { selectTab(n == 9 ? PclParent->count() - 1 : n - 1); });
    }
    keys("keyReload", {Qt::Key_F5, Qt::CTRL | Qt::Key_R}, [this] { bbtnRefreshClick(); });
    keys("keyBack", {Qt::ALT | Qt::Key_Left}, [this] { bbtnBackClick(); });
    keys("keyForward", {Qt::ALT | Qt::Key_Right}, [this] { bbtnUpClick(); });
    keys("keyFind", {Qt::CTRL | Qt::Key_F}, [this] { findInActivePage(); });
    keys("keyZoomIn", {Qt::CTRL | Qt::Key_Equal, Qt::CTRL | Qt::Key_Plus, Qt::CTRL | Qt::SHIFT | Qt::Key_Plus},
         [this] { zoomStep(1); });
    keys("keyZoomOut", {Qt::CTRL | Qt::Key_Minus}, [this] { zoomStep(-1); });
    keys("keyZoomReset", {Qt::CTRL | Qt::Key_0}, [this] { e100Click(); });
    keys("keyPrint", {Qt::CTRL | Qt::Key_P}, [this] { N62Click(); });
    keys("keySaveAs", {Qt::CTRL | Qt::Key_S}, [this] { N58Click(); });
    keys("keyFullScreen", {Qt::Key_F11}, [this] { toggleFullScreen(); });
    // Esc is the window's only while there is something for it to end (a
    // load, a page's full screen); otherwise the page or control keeps it.
    keys("keyStop", {Qt::Key_Escape}, [this] { escapePressed(); });
    updateEscapeKey();
}

void TFormMain::updateEscapeKey()
{
    auto *stop = findChild<QAction *>(QStringLiteral("keyStop"), Qt::FindDirectChildrenOnly);
    if (!stop)
        return;
    const TFrameWebBrowser *frame = currentFrame();
    const bool loading = frame && frame->progressMaximum() != 0;
    stop->setEnabled(loading || (isFullScreen() && !m_keyFullScreen));
}

void TFormMain::escapePressed()
{
    TFrameWebBrowser *frame = currentFrame();
    if (isFullScreen() && !m_keyFullScreen && frame && frame->WebAction)
        frame->WebAction->page()->triggerAction(QWebEnginePage::ExitFullScreen);
    else
        bbtnStopClick();
}

// The caret goes to the address bar with its whole text selected, ready to be
// typed over.
void TFormMain::focusAddressBar()
{
    cmbAddr->setFocus(Qt::ShortcutFocusReason);
    cmbAddr->lineEdit()->selectAll();
}

// The find bar of the current page, whatever holds the focus; nothing on the
// first tab.
void TFormMain::findInActivePage()
{
    if (WebBrowser *browser = activeAddedBrowser())
        browser->dialogs()->showFind(browser);
}

void TFormMain::selectTab(int page)
{
    if (page >= 0 && page < PclParent->count())
        PclParent->setCurrentIndex(page);
}

// Ctrl+Tab and Ctrl+Shift+Tab go round the tabs.
void TFormMain::nextTab(int step)
{
    const int count = PclParent->count();
    if (count > 1)
        PclParent->setCurrentIndex((PclParent->currentIndex() + step + count) % count);
}

// One step of the zoom menu up or down from the page's zoom (from the marked
// item on the first tab); the mark and the button's caption follow as if the
// item had been chosen.
void TFormMain::zoomStep(int direction)
{
    const int count = int(std::size(ZoomItems));
    double current = 1.0;
    if (WebBrowser *browser = activeAddedBrowser()) {
        current = browser->pageZoom();
    } else {
        for (const ZoomItem &zoom : ZoomItems) {
            if (m_menu->item(QLatin1String(zoom.name))->isChecked())
                current = zoom.factor;
        }
    }
    if (direction > 0) {
        for (int i = 0; i < count; ++i) {
            if (ZoomItems[i].factor > current + 0.001)
                return zoomItemClick(i);
        }
    } else {
        for (int i = count - 1; i >= 0; --i) {
            if (ZoomItems[i].factor < current - 0.001)
                return zoomItemClick(i);
        }
    }
}

// F11 turns the window's full screen on and off; a page's own full screen is
// left through the page, so that it knows.
void TFormMain::toggleFullScreen()
{
    if (isFullScreen()) {
        if (!m_keyFullScreen) {
            if (TFrameWebBrowser *frame = currentFrame(); frame && frame->WebAction)
                frame->WebAction->page()->triggerAction(QWebEnginePage::ExitFullScreen);
            return;
        }
        m_keyFullScreen = false;
        setWindowState(m_stateBeforeKeyFullScreen);
        return;
    }
    m_stateBeforeKeyFullScreen = windowState();
    m_keyFullScreen = true;
    setWindowState(windowState() | Qt::WindowFullScreen);
}

// Esc reaches the window only when the page or the focused control did not
// use it: it leaves a page's full screen, or stops the current tab's load.
void TFormMain::keyPressEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Escape || event->modifiers() != Qt::NoModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    escapePressed();
    event->accept();
}

// A middle click closes the tab under the mouse; the first tab never closes.
void TFormMain::tabMiddleClicked(int page)
{
    const TTab tab = TabManager->tabOfSheet(PclParent->widget(page));
    if (TDownloadIEInterface::takesPageCommands(tab))
        TabManager->CloseFrameTab(tab.frame);
}

// Ctrl+Shift+T: the added tab closed last opens again where it stood.
void TFormMain::reopenClosedTab()
{
    TabManager->ReopenClosedTab();
}

void TFormMain::tabClosed()
{
    // The focus of a closed page falls to the next control in the chain,
    // often the address bar, which would select its text for typing over.
    if (!PclParent || !isActiveWindow())
        return;
    QWidget *focus = QApplication::focusWidget();
    if (!focus || focus == cmbAddr || cmbAddr->isAncestorOf(focus)) {
        if (TFrameWebBrowser *frame = currentFrame(); frame && frame->WebAction)
            frame->WebAction->setFocus(Qt::OtherFocusReason);
    }
    cmbAddr->lineEdit()->deselect();
    showCurrentFrameStatus();
}
