// The one stand-in for the user at the browser control's dialogs: it counts
// what pages and commands ask, saves and prints into a folder of the test's
// when it has one (and says "no" otherwise), and keeps the properties shown.
#pragma once

#include "platform/WebDialogs.h"

#include <QPrinter>
#include <QString>

class FakeWebDialogs : public WebDialogs
{
public:
    // Where "save as" and "print" write; empty: the user says "no" to both.
    QString folder;
    // The dialogs a print preview is really shown by; null: none shows.
    WebDialogs *preview = nullptr;
    int saveAsAsked = 0, printAsked = 0, previewShown = 0, findShown = 0, propertiesShown = 0;
    WebPageProperties properties;

    bool chooseSaveAs(WebBrowser *, QString *path, QWebEngineDownloadRequest::SavePageFormat *format) override
    {
        ++saveAsAsked;
        if (folder.isEmpty())
            return false;
        *path = folder + QStringLiteral("/saved.mht");
        *format = QWebEngineDownloadRequest::MimeHtmlSaveFormat;
        return true;
    }
    bool choosePrinter(WebBrowser *, QPrinter *printer) override
    {
        ++printAsked;
        if (folder.isEmpty())
            return false;
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(folder + QStringLiteral("/printed.pdf"));
        return true;
    }
    void showPrintPreview(WebBrowser *browser) override
    {
        ++previewShown;
        if (preview)
            preview->showPrintPreview(browser);
    }
    void showProperties(WebBrowser *, const WebPageProperties &p) override
    {
        ++propertiesShown;
        properties = p;
    }
    void showFind(WebBrowser *) override { ++findShown; }
};
