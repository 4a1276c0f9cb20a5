/*
 * Waits in the test's event loop for a page's asynchronous answers, giving up after a timeout.
 */
#include "tests/common/PageScript.h"

#include <QTest>
#include <QWebEnginePage>

#include <memory>
#include <optional>

QVariant evaluateScript(QWebEnginePage *page, const QString &script, int timeoutMs)
{
    // The callback holds its own share of the result, so a late answer writes into live memory
    // after this returns.
    const auto result = std::make_shared<std::optional<QVariant>>();
    page->runJavaScript(script, [result](const QVariant &v) { *result = v; });
    if (!QTest::qWaitFor([&] { return result->has_value(); }, timeoutMs))
        return QStringLiteral("<no answer>");
    return **result;
}

QString pageText(QWebEnginePage *page, int timeoutMs)
{
    const auto text = std::make_shared<std::optional<QString>>();
    page->toPlainText([text](const QString &t) { *text = t; });
    if (!QTest::qWaitFor([&] { return text->has_value(); }, timeoutMs))
        return QString();
    return **text;
}
