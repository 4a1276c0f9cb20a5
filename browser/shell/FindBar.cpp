/*
 * Find-in-page bar laid over a WebBrowser as its direct child. Edits, the two buttons, the case
 * box and Enter or Shift+Enter all lead to find, which sends the search to the page. find shows
 * the page's answer when it arrives, unless a newer search or a close has since bumped m_request.
 * An event filter keeps the bar at the browser's top right on each resize and turns Shift+Enter
 * into a backward search. closeBar clears the highlights and hands focus back to the browser.
 */
#include "browser/shell/FindBar.h"

#include "platform/WebBrowser.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QWebEngineFindTextResult>
#include <QWebEnginePage>

FindBar::FindBar(WebBrowser *browser)
    : QFrame(browser), m_browser(browser)
{
    setObjectName(QStringLiteral("FindBar"));
    setAutoFillBackground(true);
    setFrameShape(QFrame::StyledPanel);
    setStyleSheet(QStringLiteral("FindBar { background: #F2F2F2; border: 1px solid #7F9DB9; border-radius: 3px; }"));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 3, 3, 3);
    layout->setSpacing(4);
    layout->addWidget(new QLabel(QStringLiteral("查找:"), this));
    m_edit = new QLineEdit(this);
    m_edit->setMinimumWidth(160);
    m_edit->setAccessibleName(QStringLiteral("查找"));
    layout->addWidget(m_edit);
    // Each button is appended to the layout as it is made, so the order of the calls fixes the
    // order left to right.
    auto button = [this, layout](const QString &caption, const QString &hint) {
        auto *b = new QToolButton(this);
        b->setText(caption);
        b->setToolTip(hint);
        b->setAutoRaise(true);
        layout->addWidget(b);
        return b;
    };
    QToolButton *previous = button(QStringLiteral("上一个"), QStringLiteral("查找上一个 (Shift+Enter)"));
    QToolButton *next = button(QStringLiteral("下一个"), QStringLiteral("查找下一个 (Enter)"));
    m_case = new QCheckBox(QStringLiteral("区分大小写"), this);
    layout->addWidget(m_case);
    m_result = new QLabel(this);
    m_result->setMinimumWidth(110);
    layout->addWidget(m_result);
    QToolButton *close = button(QStringLiteral("×"), QStringLiteral("关闭"));
    close->setAccessibleName(QStringLiteral("关闭查找栏"));

    // textEdited fires only for user edits, so setText does not start a search; the caller calls
    // findNext for that.
    connect(m_edit, &QLineEdit::textEdited, this, [this] { find(false); });
    connect(m_edit, &QLineEdit::returnPressed, this, &FindBar::findNext);
    connect(next, &QToolButton::clicked, this, &FindBar::findNext);
    connect(previous, &QToolButton::clicked, this, &FindBar::findPrevious);
    connect(m_case, &QCheckBox::toggled, this, [this] { find(false); });
    connect(close, &QToolButton::clicked, this, &FindBar::closeBar);

    // Set before the filter is installed, so the first event already matches.
    m_watched = browser;
    browser->installEventFilter(this);
    m_edit->installEventFilter(this);
    hide();
}

FindBar *FindBar::open(WebBrowser *browser)
{
    // Only direct children are searched, so a bar belonging to a nested browser is never taken for
    // this one's.
    FindBar *bar = browser->findChild<FindBar *>(QString(), Qt::FindDirectChildrenOnly);
    if (!bar)
        bar = new FindBar(browser);
    bar->place();
    bar->show();
    bar->raise();
    bar->m_edit->setFocus();
    // The old text is selected, so typing replaces it.
    bar->m_edit->selectAll();
    return bar;
}

void FindBar::setText(const QString &text)
{
    m_edit->setText(text);
}

QString FindBar::text() const
{
    return m_edit->text();
}

void FindBar::setMatchCase(bool on)
{
    m_case->setChecked(on);
}

void FindBar::findNext()
{
    find(false);
}

void FindBar::findPrevious()
{
    find(true);
}

void FindBar::closeBar()
{
    // Bumping the counter makes any answer still on its way stale, so it cannot refill the result
    // text of a closed bar.
    ++m_request;
    if (m_browser)
        m_browser->page()->findText(QString()); // clears the highlights
    m_matches = -1;
    m_result->clear();
    hide();
    if (m_browser)
        m_browser->setFocus();
}

QString FindBar::resultText() const
{
    return m_result->text();
}

void FindBar::find(bool backward)
{
    if (!m_browser)
        return;
    const QString wanted = m_edit->text();
    // An answer to an older search, or one arriving after the tab closed,
    // is dropped.
    const int request = ++m_request;
    // The counter was already bumped, so an answer to the previous text is also dropped after the
    // highlights are cleared.
    if (wanted.isEmpty()) {
        m_browser->page()->findText(QString());
        m_matches = -1;
        m_result->clear();
        return;
    }
    QWebEnginePage::FindFlags flags;
    if (backward)
        flags |= QWebEnginePage::FindBackward;
    if (m_case->isChecked())
        flags |= QWebEnginePage::FindCaseSensitively;
    QPointer<FindBar> self(this);
    // The answer comes later. For example, search 3 is sent, the user types, and search 4 is sent;
    // when 3's answer arrives, 3 != 4 and it is ignored. The guarded self also ignores answers
    // that arrive after the bar is deleted.
    m_browser->page()->findText(wanted, flags, [self, request](const QWebEngineFindTextResult &result) {
        if (!self || request != self->m_request)
            return;
        self->m_matches = result.numberOfMatches();
        self->m_active = result.activeMatch();
        self->m_result->setText(self->m_matches > 0
                                    ? QStringLiteral("第 %1 个，共 %2 个").arg(self->m_active).arg(self->m_matches)
                                    : QStringLiteral("找不到"));
        emit self->found(self->m_matches, self->m_active);
    });
}

void FindBar::place()
{
    if (!m_browser)
        return;
    adjustSize();
    // The width is capped at the browser's width, and the bar sits 20 pixels from the right edge.
    // For example, a browser 800 wide and a hint of 420 give x = 360.
    const int w = qMin(sizeHint().width(), m_browser->width());
    setGeometry(m_browser->width() - w - 20, 0, w, sizeHint().height());
}

bool FindBar::eventFilter(QObject *watched, QEvent *event)
{
    // The browser deletes its children (this bar among them) only after its
    // own destructor has run, and may still send events meanwhile: compare
    // plain object pointers and stop watching once it is no WebBrowser any more.
    if (watched == m_watched) {
        // Once the browser's destructor has run, the object is only a QObject, so the cast fails;
        // the filter is then removed and place is no longer called.
        if (!qobject_cast<WebBrowser *>(watched)) {
            watched->removeEventFilter(this);
            m_watched = nullptr;
            return false;
        }
        if (event->type() == QEvent::Resize)
            place();
    }
    // Shift+Enter in the edit field finds the previous match.
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && (key->modifiers() & Qt::ShiftModifier)) {
            findPrevious();
            // Consuming the key keeps the edit from also emitting returnPressed, which would
            // search forward as well.
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void FindBar::keyPressEvent(QKeyEvent *event)
{
    // Esc closes the bar when the key reaches the bar itself, for example when the edit does not
    // handle it.
    if (event->key() == Qt::Key_Escape) {
        closeBar();
        return;
    }
    QFrame::keyPressEvent(event);
}
