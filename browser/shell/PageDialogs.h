#pragma once

#include "platform/WebDialogs.h"

#include <QObject>
#include <QPointer>

class DownloadManager;
class WebContext;
class QWebEngineProfile;
class QWidget;

// The browser's answers to what pages ask of their user, in the browser's
// language: save, print and preview dialogs, page properties, the find bar,
// logins, certificate errors, permissions, full screen, JavaScript dialogs,
// file choosers, and the downloads of the profile. Made once by the main
// window; it installs itself as the dialogs of the window's web context.
class PageDialogs : public QObject, public WebDialogs
{
    Q_OBJECT
public:
    PageDialogs(WebContext *context, QWidget *owner);
    ~PageDialogs() override;

    DownloadManager *downloads() const { return m_downloads; }

    // Loads the Chinese translations of Qt and Qt WebEngine (the page's
    // context menu, the standard dialogs) once per program.
    static void installTranslations();

    bool chooseSaveAs(WebBrowser *browser, QString *path,
                      QWebEngineDownloadRequest::SavePageFormat *format) override;
    bool choosePrinter(WebBrowser *browser, QPrinter *printer) override;
    void showPrintPreview(WebBrowser *browser) override;
    void showProperties(WebBrowser *browser, const WebPageProperties &properties) override;
    void showFind(WebBrowser *browser) override;
    // The login ("frmLoginDialog") and the certificate question
    // ("frmCertificateDialog") lie over their tab's page like script dialogs.
    QWidget *showLogin(WebBrowser *browser, const QUrl &url, const QString &realm, bool proxy,
                       LoginAnswer answer) override;
    QWidget *showCertificateError(WebBrowser *browser, const QUrl &url, int type, YesNoAnswer answer) override;
    bool allowFeature(WebBrowser *browser, const QUrl &origin, QWebEnginePage::Feature feature) override;
    bool allowFullScreen(WebBrowser *browser, const QUrl &origin) override;
    // The box lies over its tab's page only ("frmScriptDialog"): the other
    // tabs, the address bar and the tab's close stay usable.
    QWidget *showScriptDialog(WebBrowser *browser, const WebScriptDialog &dialog, ScriptAnswer answer) override;
    QStringList chooseFiles(WebBrowser *browser, QWebEnginePage::FileSelectionMode mode,
                            const QStringList &oldFiles, const QStringList &acceptedMimeTypes) override;

    // The check box that silences a page, offered from its second dialog on.
    static const QString SilenceText;
    // A page's message is shown up to this many characters.
    static constexpr int MaxScriptMessage = 4000;

    // What the login box says of the site asking (its realm cut like a
    // script's message).
    static QString loginText(const QUrl &url, const QString &realm);
    // The description of a permission a page asks for.
    static QString featureText(QWebEnginePage::Feature feature);
    // What is wrong with a site's certificate (QWebEngineCertificateError::Type).
    static QString certificateErrorText(int type);

private:
    bool askYesNo(WebBrowser *browser, const QString &text, const QString &caption);

    QPointer<QWidget> m_owner;
    QPointer<WebContext> m_context;
    DownloadManager *m_downloads;
};
