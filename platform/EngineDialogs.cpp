// The one place that reaches into Qt WebEngine's private interface.
//
// QWebEnginePage's private half (QWebEnginePagePrivate) is the engine's
// client: the engine hands it each script dialog and login as a controller
// object that may be answered at any later time. The widget page answers it
// before returning, after calling its synchronous virtuals. Here each page's
// private half gets a copy of its class's table of virtual functions in which
// the two entries that receive script dialogs and logins point to functions
// of ours; they keep the controller and answer it when the user does.
//
// Nothing of this is in a public header, and Debian's private headers lack
// the engine's client interface, so the controller classes are declared here
// with the members the library exports. It is built only against the exact
// version below (CMake checks it) and used only when the running library is
// that version and the table holds the expected entries; otherwise the page
// asks through its public, synchronous calls.
#include "platform/EngineDialogs.h"

#include <QHash>
#include <QPointer>
#include <QSharedPointer>
#include <QWebEnginePage>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>

#include <cstring>

PendingEngineDialog::~PendingEngineDialog()
{
    answer(false);
}

// The engine gave up the question: no answer may reach it any more.
void PendingEngineDialog::engineCancelled()
{
    if (!m_answer)
        return;
    m_answer = nullptr;
    emit cancelled();
}

void PendingEngineDialog::answer(bool accepted, const QString &text, const QString &password)
{
    if (!m_answer)
        return;
    const auto answer = std::move(m_answer);
    m_answer = nullptr;
    answer(accepted, text, password);
}

// Fills pending dialogs in; a friend of PendingEngineDialog.
struct EngineDialogAccess {
    static PendingEngineDialog *make(PendingEngineDialog::Kind kind, const QUrl &url)
    {
        auto *d = new PendingEngineDialog;
        d->m_kind = kind;
        d->m_url = url;
        return d;
    }
    static void setTexts(PendingEngineDialog *d, const QString &message, const QString &defaultText)
    {
        d->m_message = message;
        d->m_defaultText = defaultText;
    }
    static void setLogin(PendingEngineDialog *d, const QString &realm, bool proxy)
    {
        d->m_realm = realm;
        d->m_proxy = proxy;
    }
    static void setAnswer(PendingEngineDialog *d, std::function<void(bool, const QString &, const QString &)> f)
    {
        d->m_answer = std::move(f);
    }
};

#if defined(LZ_ENGINE_DIALOGS_PINNED)

#include <dlfcn.h>
#include <link.h>

namespace QtWebEngineCore {

// As libQt6WebEngineCore 6.4.2 exports them (QObjects made and owned by the
// engine; only their non-virtual members are called here).
class JavaScriptDialogController : public QObject
{
public:
    QString message() const;
    QString defaultPrompt() const;
    QUrl securityOrigin() const;
    int type() const; // WebContentsAdapterClient::JavascriptDialogType
    void textProvided(const QString &text);
    void accept();
    void reject();
};

class AuthenticationDialogController : public QObject
{
public:
    QUrl url() const;
    QString realm() const;
    bool isProxy() const;
    void accept(const QString &user, const QString &password);
    void reject();
};

} // namespace QtWebEngineCore

namespace {

using QtWebEngineCore::AuthenticationDialogController;
using QtWebEngineCore::JavaScriptDialogController;

// The engine's kinds of script dialog (alert, confirm, prompt; the engine's
// own numbering, which follows Chromium's); others stay with the page.
constexpr int EngineAlert = 0;
constexpr int EngineConfirm = 1;
constexpr int EnginePrompt = 2;

const char PinnedVersion[] = "6.4.2";
const char VtableSymbol[] = "_ZTV21QWebEnginePagePrivate";
const char ScriptDialogSymbol[] =
    "_ZN21QWebEnginePagePrivate16javascriptDialogE14QSharedPointerIN15QtWebEngineCore26JavaScriptDialogControllerEE";
const char LoginSymbol[] =
    "_ZN21QWebEnginePagePrivate22authenticationRequiredE14QSharedPointerIN15QtWebEngineCore30"
    "AuthenticationDialogControllerEE";

// A member function taking a QSharedPointer by value: in the Itanium C++ ABI
// the object comes first and the pointer by reference, as in this free
// function's signature.
using ScriptDialogFn = void (*)(void *self, QSharedPointer<JavaScriptDialogController> controller);
using LoginFn = void (*)(void *self, QSharedPointer<AuthenticationDialogController> controller);

// Access to QWebEnginePage's private pointer without its private header: an
// explicit instantiation may name a private member.
template <typename Tag, typename Tag::Type Member>
struct PrivateMember {
    friend typename Tag::Type privateMember(Tag) { return Member; }
};
struct PageD {
    using Type = QScopedPointer<QWebEnginePagePrivate> QWebEnginePage::*;
    friend Type privateMember(PageD);
};
template struct PrivateMember<PageD, &QWebEnginePage::d_ptr>;

void *privateOf(QWebEnginePage *page)
{
    return (page->*privateMember(PageD())).data();
}

struct Attached {
    QPointer<QWebEnginePage> page;
    EngineDialogs::Handler handler;
};

struct Hooks {
    bool ready = false;
    void **original = nullptr; // the class's table (its address point)
    void **patched = nullptr;  // our copy (its address point)
    ScriptDialogFn scriptDialog = nullptr;
    LoginFn login = nullptr;
    QHash<void *, Attached> pages;
};

Hooks &hooks();

Attached *attachedTo(void *self)
{
    auto it = hooks().pages.find(self);
    if (it == hooks().pages.end() || !it->page || !it->handler)
        return nullptr;
    return &it.value();
}

void scriptDialog(void *self, QSharedPointer<JavaScriptDialogController> controller)
{
    Attached *a = attachedTo(self);
    const int type = controller ? controller->type() : -1;
    if (!a || (type != EngineAlert && type != EngineConfirm && type != EnginePrompt)) {
        hooks().scriptDialog(self, controller);
        return;
    }
    const auto kind = type == EngineAlert     ? PendingEngineDialog::Alert
                      : type == EngineConfirm ? PendingEngineDialog::Confirm
                                              : PendingEngineDialog::Prompt;
    PendingEngineDialog *d = EngineDialogAccess::make(kind, controller->securityOrigin());
    EngineDialogAccess::setTexts(d, controller->message(), controller->defaultPrompt());
    EngineDialogAccess::setAnswer(d, [controller](bool accepted, const QString &text, const QString &) {
        if (!accepted) {
            controller->reject();
            return;
        }
        controller->textProvided(text);
        controller->accept();
    });
    // The engine says when it no longer waits (and after an answer too,
    // which is then over already).
    QObject::connect(controller.data(), SIGNAL(dialogCloseRequested()), d, SLOT(engineCancelled()));
    a->handler(d);
}

void login(void *self, QSharedPointer<AuthenticationDialogController> controller)
{
    Attached *a = attachedTo(self);
    if (!a || !controller) {
        hooks().login(self, controller);
        return;
    }
    PendingEngineDialog *d = EngineDialogAccess::make(PendingEngineDialog::Login, controller->url());
    EngineDialogAccess::setLogin(d, controller->realm(), controller->isProxy());
    EngineDialogAccess::setAnswer(d, [controller](bool accepted, const QString &user, const QString &password) {
        if (accepted)
            controller->accept(user, password);
        else
            controller->reject();
    });
    a->handler(d);
}

// The table's slot holding function, or -1 unless exactly one does.
int slotOf(void **table, int count, void *function)
{
    int found = -1;
    for (int i = 0; i < count; ++i) {
        if (table[i] != function)
            continue;
        if (found >= 0)
            return -1;
        found = i;
    }
    return found;
}

Hooks &hooks()
{
    static Hooks h = [] {
        Hooks r;
        if (std::strcmp(qWebEngineVersion(), PinnedVersion) != 0)
            return r;
        void *table = dlsym(RTLD_DEFAULT, VtableSymbol);
        void *dialogFn = dlsym(RTLD_DEFAULT, ScriptDialogSymbol);
        void *loginFn = dlsym(RTLD_DEFAULT, LoginSymbol);
        if (!table || !dialogFn || !loginFn)
            return r;
        Dl_info info;
        ElfW(Sym) *symbol = nullptr;
        if (!dladdr1(table, &info, reinterpret_cast<void **>(&symbol), RTLD_DL_SYMENT) || !symbol
            || symbol->st_size < 3 * sizeof(void *) || symbol->st_size % sizeof(void *) != 0)
            return r;
        // offset to top, type info, then the functions (one class, no
        // secondary tables).
        const int entries = int(symbol->st_size / sizeof(void *));
        auto **whole = static_cast<void **>(table);
        const int dialogSlot = slotOf(whole + 2, entries - 2, dialogFn);
        const int loginSlot = slotOf(whole + 2, entries - 2, loginFn);
        if (dialogSlot < 0 || loginSlot < 0)
            return r;
        auto **copy = new void *[entries]; // lives as long as the program
        std::memcpy(copy, whole, entries * sizeof(void *));
        copy[2 + dialogSlot] = reinterpret_cast<void *>(&scriptDialog);
        copy[2 + loginSlot] = reinterpret_cast<void *>(&login);
        r.original = whole + 2;
        r.patched = copy + 2;
        r.scriptDialog = reinterpret_cast<ScriptDialogFn>(dialogFn);
        r.login = reinterpret_cast<LoginFn>(loginFn);
        r.ready = true;
        return r;
    }();
    return h;
}

} // namespace

bool EngineDialogs::canAnswerLater()
{
    return hooks().ready;
}

bool EngineDialogs::attach(QWebEnginePage *page, Handler handler)
{
    Hooks &h = hooks();
    if (!h.ready || !page)
        return false;
    void *d = privateOf(page);
    auto **vptr = static_cast<void ***>(d);
    // Only a page whose private half is of the expected class.
    if (*vptr != h.original && *vptr != h.patched)
        return false;
    h.pages.insert(d, Attached{page, std::move(handler)});
    *vptr = h.patched;
    return true;
}

void EngineDialogs::detach(QWebEnginePage *page)
{
    Hooks &h = hooks();
    if (!h.ready || !page)
        return;
    void *d = privateOf(page);
    if (!h.pages.remove(d))
        return;
    auto **vptr = static_cast<void ***>(d);
    if (*vptr == h.patched)
        *vptr = h.original;
}

#else // another Qt WebEngine: the page's own synchronous calls ask

bool EngineDialogs::canAnswerLater()
{
    return false;
}

bool EngineDialogs::attach(QWebEnginePage *, Handler)
{
    return false;
}

void EngineDialogs::detach(QWebEnginePage *) {}

#endif
