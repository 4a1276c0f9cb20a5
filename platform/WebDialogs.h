#pragma once

#include <QStringList>
#include <QUrl>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>

#include <functional>

class QPrinter;
class QWidget;
class WebBrowser;

// What a page shows of itself in a properties dialog; a field left empty or
// negative is not known.
struct WebPageProperties {
    QString title;
    QString address;
    QString protocol;
    QString type;
    QString encoding;
    QString lastModified;
    qint64 size = -1;
};

// A script dialog a page asks for.
struct WebScriptDialog {
    enum Kind { Alert, Confirm, Prompt };
    Kind kind = Alert;
    QUrl origin;
    QString message;
    QString defaultValue; // of a prompt
    // The page has shown a dialog before (since it last navigated): the box
    // offers to silence the page.
    bool offerSilence = false;
};

// The user's answer: accepted (OK), the text of a prompt, and whether the
// page is to show no more dialogs.
struct WebScriptDialogAnswer {
    bool accepted = false;
    QString text;
    bool silence = false;
};

// Everything the browser control has to ask its user or show to them. The
// application installs one (WebBrowser::setDialogs); tests install one that
// answers in their place. This base answers every question with "no" and
// shows nothing, so a control without dialogs refuses whatever a page asks.
class WebDialogs
{
public:
    virtual ~WebDialogs() = default;

    // Save as: *path holds a suggested file path on entry; true to save to
    // *path in *format.
    virtual bool chooseSaveAs(WebBrowser *browser, QString *path,
                              QWebEngineDownloadRequest::SavePageFormat *format);
    // Print: true when printer is set up and the page is to be printed.
    virtual bool choosePrinter(WebBrowser *browser, QPrinter *printer);
    // A preview that paints through WebBrowser::printAndWait.
    virtual void showPrintPreview(WebBrowser *browser);
    virtual void showProperties(WebBrowser *browser, const WebPageProperties &properties);
    // The user asked to find text in the page (Ctrl+F on the page).
    virtual void showFind(WebBrowser *browser);

    // A site (or proxy) asks for a user name and password: shows the
    // question over browser's page without waiting for it; answer is to be
    // called once (accepted, user, password). Returns the box, which the
    // control hides and deletes once it no longer wants the answer. This base
    // answers "no" at once and shows nothing.
    using LoginAnswer = std::function<void(bool accepted, const QString &user, const QString &password)>;
    virtual QWidget *showLogin(WebBrowser *browser, const QUrl &url, const QString &realm, bool proxy,
                               LoginAnswer answer);
    // A certificate error: the same, answered true to go on to the page anyway.
    // type: the engine's kind of error (QWebEngineCertificateError::Type).
    using YesNoAnswer = std::function<void(bool yes)>;
    virtual QWidget *showCertificateError(WebBrowser *browser, const QUrl &url, int type, YesNoAnswer answer);
    virtual bool allowFeature(WebBrowser *browser, const QUrl &origin, QWebEnginePage::Feature feature);
    virtual bool allowFullScreen(WebBrowser *browser, const QUrl &origin);

    // Shows a script dialog of browser's page without waiting for it; answer
    // is to be called once, when the user answers. Returns the box, which the
    // control hides and deletes once it no longer wants the answer (its tab
    // closes). This base answers "no" at once and shows nothing.
    using ScriptAnswer = std::function<void(const WebScriptDialogAnswer &)>;
    virtual QWidget *showScriptDialog(WebBrowser *browser, const WebScriptDialog &dialog, ScriptAnswer answer);
    virtual QStringList chooseFiles(WebBrowser *browser, QWebEnginePage::FileSelectionMode mode,
                                    const QStringList &oldFiles, const QStringList &acceptedMimeTypes);
};
