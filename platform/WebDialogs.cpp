/*
 * Base WebDialogs defaults that refuse everything: choices return false or an empty list, preview,
 * properties and find show nothing, and each question answers with a refusal at once.
 */
#include "platform/WebDialogs.h"

bool WebDialogs::chooseSaveAs(WebBrowser *, QString *, QWebEngineDownloadRequest::SavePageFormat *)
{
    return false;
}

bool WebDialogs::choosePrinter(WebBrowser *, QPrinter *)
{
    return false;
}

void WebDialogs::showPrintPreview(WebBrowser *) {}

void WebDialogs::showProperties(WebBrowser *, const WebPageProperties &) {}

void WebDialogs::showFind(WebBrowser *) {}

QWidget *WebDialogs::showLogin(WebBrowser *, const QUrl &, const QString &, bool, LoginAnswer answer)
{
    // The answer runs before this returns, so callers must handle a synchronous reply; nullptr
    // means there is no box to hide.
    answer(false, QString(), QString());
    return nullptr;
}

QWidget *WebDialogs::showCertificateError(WebBrowser *, const QUrl &, int, YesNoAnswer answer)
{
    answer(false);
    return nullptr;
}

bool WebDialogs::allowFeature(WebBrowser *, const QUrl &, QWebEnginePage::Feature)
{
    return false;
}

bool WebDialogs::allowFullScreen(WebBrowser *, const QUrl &)
{
    return false;
}

QWidget *WebDialogs::showScriptDialog(WebBrowser *, const WebScriptDialog &, ScriptAnswer answer)
{
    // A default answer is not accepted, has empty text and does not silence the page.
    answer(WebScriptDialogAnswer());
    return nullptr;
}

QStringList WebDialogs::chooseFiles(WebBrowser *, QWebEnginePage::FileSelectionMode, const QStringList &,
                                    const QStringList &)
{
    return {};
}
