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

} // namespace PageInput
