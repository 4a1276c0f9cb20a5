#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QWebEnginePage;

// A question the engine asks on behalf of a page (a script's alert, confirm
// or prompt, or a site's login), answered when the user answers, not from
// inside the engine's own call. While it waits, the asking page stands still
// (its script is inside the call) and every other page goes on.
class PendingEngineDialog : public QObject
{
    Q_OBJECT
public:
    enum Kind { Alert, Confirm, Prompt, Login };

    ~PendingEngineDialog() override; // unanswered: "no"

    Kind kind() const { return m_kind; }
    // The asking page's origin (script dialogs) or the address that asks
    // for a login.
    QUrl url() const { return m_url; }
    QString message() const { return m_message; }
    QString defaultText() const { return m_defaultText; } // of a prompt
    QString realm() const { return m_realm; }             // of a login
    bool proxy() const { return m_proxy; }                // a proxy's login
    bool answered() const { return !m_answer; }

    // The first answer counts, later ones are ignored. text: a prompt's text
    // or a login's user name.
    void answer(bool accepted, const QString &text = QString(), const QString &password = QString());

signals:
    // The engine no longer waits (the page went elsewhere, or its renderer
    // ended): the question is over without an answer.
    void cancelled();

private slots:
    void engineCancelled();

private:
    friend struct EngineDialogAccess;
    PendingEngineDialog() = default;

    Kind m_kind = Alert;
    QUrl m_url;
    QString m_message;
    QString m_defaultText;
    QString m_realm;
    bool m_proxy = false;
    std::function<void(bool, const QString &, const QString &)> m_answer;
};

// Lets a page's script dialogs and logins be answered later. Qt WebEngine's
// widget page asks them synchronously, from inside one of the engine's tasks,
// and the engine runs none of its other tasks (no other tab loads or paints)
// until the answer; the engine's own request can wait. Reaching it takes the
// engine's private interface, so this works with exactly the Qt WebEngine
// version the program was built for and checked against at run time;
// anywhere else canAnswerLater() is false and the page's own synchronous
// calls (javaScriptAlert() ...,  authenticationRequired) keep asking.
namespace EngineDialogs {

bool canAnswerLater();

// From now on page's script dialogs and logins go to handler, which owns the
// pending dialog (deleting it answers "no"). Dialogs of other kinds (leaving
// the page) stay with the page. False when not available: nothing changes.
using Handler = std::function<void(PendingEngineDialog *dialog)>;
bool attach(QWebEnginePage *page, Handler handler);
// The page is going: no more dialogs reach the handler. (Called from the
// page's destructor.)
void detach(QWebEnginePage *page);

} // namespace EngineDialogs
