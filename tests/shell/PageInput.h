// What a user does to a page in a tab: a real mouse click on an element, so
// that the page sees the user's gesture (a script's click() is no gesture).
#pragma once

#include "platform/WebBrowser.h"
#include "tests/common/PageScript.h"

#include <QPointer>
#include <QTest>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>


namespace PageInput {

// Runs script in page and waits for its result.
inline QVariant run(QWebEnginePage *page, const QString &script)
{
    return evaluateScript(page, script);
}

// Clicks the middle of the element with this id in the page on display.
inline bool click(WebBrowser *browser, const QString &id)
{
    QPointer<WebBrowser> b(browser);
    if (!QTest::qWaitFor([&] { return b && b->view()->focusProxy() && b->view()->focusProxy()->isVisible(); }, 20000))
        return false;
    const QVariantList xy = run(b->page(), QStringLiteral(
        "(function(){var e=document.getElementById('%1');if(!e)return null;"
        "var r=e.getBoundingClientRect();return [r.left+r.width/2,r.top+r.height/2];})()").arg(id)).toList();
    if (!b || xy.size() != 2)
        return false;
    const QPoint at(int(xy.at(0).toDouble()), int(xy.at(1).toDouble()));
    QTest::mouseClick(b->view()->focusProxy(), Qt::LeftButton, Qt::NoModifier, at);
    return true;
}

// Waits until browser shows the page at path with the page's own title, not
// the address the engine shows until the title comes.
inline bool waitForPage(WebBrowser *browser, const QString &path, int timeout)
{
    QPointer<WebBrowser> guard(browser);
    return QTest::qWaitFor([&] {
        return guard && guard->page()->url().path() == path && !guard->page()->title().isEmpty()
            && guard->page()->title() != guard->page()->url().toString(QUrl::RemoveScheme);
    }, timeout);
}

// Gives the keyboard focus to the page's field with this id: the view's
// input widget then holds the focus and the field is the page's active
// element. Returns that widget (keys go to it), or nullptr.
inline QWidget *focusField(WebBrowser *browser, const QString &id, int timeout)
{
    QPointer<WebBrowser> b(browser);
    if (!QTest::qWaitFor([&] { return b && b->view()->focusProxy(); }, timeout))
        return nullptr;
    QWidget *input = b->view()->focusProxy();
    input->setFocus();
    if (!QTest::qWaitFor([&] { return input->hasFocus(); }, timeout))
        return nullptr;
    // Focus again on every try: a page that was just shown may drop the
    // first focus() before its view's own focus has reached it.
    const QString focus = QStringLiteral("document.getElementById('%1').focus(); document.activeElement.id").arg(id);
    const bool active = QTest::qWaitFor([&] { return b && run(b->page(), focus).toString() == id; }, timeout);
    return active ? input : nullptr;
}

} // namespace PageInput
