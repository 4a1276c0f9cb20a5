#pragma once

#include <QString>
#include <QVariant>

class QWebEnginePage;

// Answers of a page, waited for up to timeoutMs. An answer may come after
// that (or never): it lands in shared state, never on a returned stack.

// The result of script in the page; "<no answer>" when none came in time.
QVariant evaluateScript(QWebEnginePage *page, const QString &script, int timeoutMs = 10000);
// The page's text; empty when it did not come in time.
QString pageText(QWebEnginePage *page, int timeoutMs = 10000);
