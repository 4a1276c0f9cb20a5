/*
 * Implements the answers the main window gives to pages through WebDialogs; the constructor
 * registers this object with the web context and the destructor removes it only if it is still
 * registered. Printer, yes/no permissions, file choice and save-as run as modal dialogs and return
 * their result directly. Logins, certificate errors and script dialogs instead use
 * PageQuestionBox, a cover parented to the tab's WebBrowser that reports through a one-shot
 * callback, so only that tab waits. The print preview repaints by printing the page again, and
 * PreviewKeeper holds off the preview's deletion while such a paint runs.
 */
#include "browser/shell/PageDialogs.h"
#include "browser/shell/SaveFileDialog.h"

#include "platform/WebContext.h"

#include "browser/shell/DownloadManager.h"
#include "browser/shell/FindBar.h"
#include "browser/shell/PagePropertiesDialog.h"
#include "platform/MessageBox.h"
#include "platform/WebBrowser.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QWebEngineCertificateError>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTranslator>
#include <QVBoxLayout>
#include <QWebEngineView>

namespace {

// Keeps a print preview, and the printer it owns, alive while the page is
// printing into it: a preview closed during a paint goes once the paint is
// over, not from inside the wait for the print.
class PreviewKeeper : public QObject
{
public:
    // Parented to the preview, so it is deleted with it, and it filters only the preview's own
    // events.
    explicit PreviewKeeper(QWidget *preview) : QObject(preview) { preview->installEventFilter(this); }

    bool painting = false;
    bool deletePending = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Swallowing DeferredDelete while a paint runs keeps the preview and its printer alive;
        // the paint handler posts a fresh deleteLater once it has finished.
        if (event->type() == QEvent::DeferredDelete && painting) {
            deletePending = true;
            return true;
        }
        return false;
    }
};

// A question over its page alone: a grey cover over the tab's page with the
// box in its middle. It hides with its tab, so the rest of the window stays
// usable while the page waits for the answer. The page's texts are shown as
// plain text, never interpreted.
class PageQuestionBox : public QWidget
{
public:
    // Covers the whole of browser as its child. The style sheet selects the cover by the given
    // object name, so each kind of box gets the grey background under its own name.
    PageQuestionBox(WebBrowser *browser, const QString &name, const QString &caption, const QString &message)
        : QWidget(browser)
    {
        setObjectName(name);
        setAttribute(Qt::WA_StyledBackground);
        setStyleSheet(QStringLiteral(
            "#%1 { background: rgba(0, 0, 0, 70); }"
            "#pnlPageQuestion { background: white; border: 1px solid #7F9DB9; border-radius: 6px; }"
            "#lblQuestionCaption { font-weight: bold; color: #152C51; }").arg(name));
        auto *outer = new QVBoxLayout(this);
        m_panel = new QFrame(this);
        m_panel->setObjectName(QStringLiteral("pnlPageQuestion"));
        m_panel->setFixedWidth(420);
        outer->addWidget(m_panel, 0, Qt::AlignCenter);

        m_layout = new QVBoxLayout(m_panel);
        auto *title = new QLabel(caption, m_panel);
        title->setObjectName(QStringLiteral("lblQuestionCaption"));
        title->setTextFormat(Qt::PlainText);
        m_layout->addWidget(title);
        auto *text = new QLabel(message, m_panel);
        text->setObjectName(QStringLiteral("lblQuestionMessage"));
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setMaximumHeight(300);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_layout->addWidget(text);
        // Created without a parent and only added to the panel in open(). The buttons therefore
        // end up below every field added before open(); a field added after it would sit below the
        // buttons.
        m_buttons = new QHBoxLayout;
        m_buttons->addStretch();

        setGeometry(browser->rect());
        // Watching the browser's resizes keeps the cover the size of the page.
        browser->installEventFilter(this);
    }

    QFrame *panel() const { return m_panel; }
    void addField(QWidget *field) { m_layout->addWidget(field); }
    // Each button ends the box with a fixed answer: accepts is true for accepting buttons and
    // false for refusing ones.
    QPushButton *addButton(const QString &name, const QString &text, bool accepts)
    {
        auto *b = new QPushButton(text, m_panel);
        b->setObjectName(name);
        connect(b, &QPushButton::clicked, this, [this, accepts] { finish(accepts); });
        m_buttons->addWidget(b);
        return b;
    }
    // Lays the buttons out below the fields, shows the box and gives focus
    // to first.
    void open(QWidget *first, bool enterAccepts)
    {
        // Stored for keyPressEvent: Return or Enter gives this answer.
        m_enterAccepts = enterAccepts;
        m_layout->addLayout(m_buttons);
        show();
        raise();
        first->setFocus();
    }

    // Called once with the answer; the box has hidden by then.
    std::function<void(bool accepted)> answered;

    // The first call takes the callback and clears it, so later calls (a second click, Escape
    // after a click) return at once. The clearing is explicit because a moved-from std::function
    // is only valid, not sure to be empty.
    void finish(bool accepted)
    {
        if (!answered)
            return;
        const auto answer = std::move(answered);
        answered = nullptr;
        // Hidden before the callback runs, so the page gets its answer with the box already out of
        // view.
        hide();
        answer(accepted);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only resizes of the parent browser matter, and the event is never consumed.
        if (watched == parent() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        return false;
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        // Escape always refuses; any other key except Return and Enter goes to QWidget's default
        // handling.
        if (event->key() == Qt::Key_Escape)
            finish(false);
        else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            finish(m_enterAccepts);
        else
            QWidget::keyPressEvent(event);
    }

private:
    QFrame *m_panel;
    QVBoxLayout *m_layout;
    QHBoxLayout *m_buttons;
    bool m_enterAccepts = true;
};

// A script dialog's box ("frmScriptDialog").
QWidget *openScriptBox(WebBrowser *browser, const WebScriptDialog &dialog, WebDialogs::ScriptAnswer answer)
{
    QString message = dialog.message;
    // Longer messages are cut: a 5000-character message shows its first 4000 characters followed
    // by an ellipsis.
    if (message.size() > PageDialogs::MaxScriptMessage)
        message = message.left(PageDialogs::MaxScriptMessage) + QStringLiteral("…");
    auto *box = new PageQuestionBox(browser, QStringLiteral("frmScriptDialog"), QStringLiteral("来自网页的消息"),
                                    message);
    QLineEdit *edit = nullptr;
    // Only prompts get a line edit, prefilled with the page's default value; pressing Return in it
    // accepts like the OK button.
    if (dialog.kind == WebScriptDialog::Prompt) {
        edit = new QLineEdit(dialog.defaultValue, box->panel());
        edit->setObjectName(QStringLiteral("edtScriptPrompt"));
        box->addField(edit);
        QObject::connect(edit, &QLineEdit::returnPressed, box, [box] { box->finish(true); });
    }
    QCheckBox *silence = nullptr;
    if (dialog.offerSilence) {
        silence = new QCheckBox(PageDialogs::SilenceText, box->panel());
        silence->setObjectName(QStringLiteral("chkScriptSilence"));
        box->addField(silence);
    }
    QPushButton *ok = box->addButton(QStringLiteral("btnScriptOk"), QStringLiteral("确定"), true);
    // Every kind but Alert also gets a refusing Cancel button.
    if (dialog.kind != WebScriptDialog::Alert)
        box->addButton(QStringLiteral("btnScriptCancel"), QStringLiteral("取消"), false);
    // The edit and check box are read when the answer is given, so the reply carries whatever text
    // is typed at that moment. The text stays empty for non-prompts, and silence is false when no
    // check box was offered.
    box->answered = [answer = std::move(answer), edit, silence](bool accepted) {
        WebScriptDialogAnswer a;
        a.accepted = accepted;
        if (edit)
            a.text = edit->text();
        a.silence = silence && silence->isChecked();
        answer(a);
    };
    // Focus goes to the prompt's edit when there is one, otherwise to OK. Selecting the default
    // text afterwards lets typing replace it.
    box->open(edit ? static_cast<QWidget *>(edit) : ok, true);
    if (edit)
        edit->selectAll();
    return box;
}

} // namespace

PageDialogs::PageDialogs(WebContext *context, QWidget *owner)
    : QObject(owner), m_owner(owner), m_context(context), m_downloads(new DownloadManager(context->profile(), owner))
{
    context->setDialogs(this);
    context->setCrashTexts({QStringLiteral("网页已停止"),
                               QStringLiteral("显示此网页的进程意外结束了。"),
                               QStringLiteral("重新加载 %1")});
}

PageDialogs::~PageDialogs()
{
    // m_context is a QPointer, so it is null if the context was destroyed first. The context is
    // cleared only if no other object has registered since.
    if (m_context && m_context->dialogs() == this)
        m_context->setDialogs(nullptr);
}

void PageDialogs::installTranslations()
{
    // The flag is set only after qApp is checked, so a call made before the application exists
    // does nothing and a later call can still install the translations.
    static bool done = false;
    if (done || !qApp)
        return;
    done = true;
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char *name : {"qtbase_zh_CN", "qtwebengine_zh_CN"}) {
        auto *t = new QTranslator(qApp);
        // A translator that fails to load is deleted rather than installed; one that loads stays
        // owned by qApp.
        if (t->load(QLatin1String(name), dir))
            QCoreApplication::installTranslator(t);
        else
            delete t;
    }
}

bool PageDialogs::chooseSaveAs(WebBrowser *browser, QString *path,
                               QWebEngineDownloadRequest::SavePageFormat *format)
{
    const QString complete = QStringLiteral("网页，全部 (*.htm *.html)");
    const QString single = QStringLiteral("网页，仅 HTML (*.htm *.html)");
    const QString archive = QStringLiteral("Web 档案，单个文件 (*.mht *.mhtml)");
    // The filter starts on the archive entry and is read back after the dialog to choose the save
    // format.
    QString filter = archive;
    const QString chosen = chooseSaveFile(browser->window(), QStringLiteral("保存网页"), *path,
                                          QStringList{complete, single, archive}.join(QStringLiteral(";;")), &filter);
    // An empty result means no file was chosen; path and format are then left as they were.
    if (chosen.isEmpty())
        return false;
    QString file = chosen;
    const QString suffix = QFileInfo(file).suffix().toLower();
    // A missing or wrong suffix is appended, not replaced. With the archive filter, "page.txt"
    // becomes "page.txt.mht", while "Page.MHTML" stays as it is because the suffix is compared in
    // lower case.
    if (filter == archive) {
        *format = QWebEngineDownloadRequest::MimeHtmlSaveFormat;
        if (suffix != QLatin1String("mht") && suffix != QLatin1String("mhtml"))
            file += QStringLiteral(".mht");
    } else {
        *format = filter == complete ? QWebEngineDownloadRequest::CompleteHtmlSaveFormat
                                     : QWebEngineDownloadRequest::SingleHtmlSaveFormat;
        if (suffix != QLatin1String("htm") && suffix != QLatin1String("html"))
            file += QStringLiteral(".htm");
    }
    *path = file;
    return true;
}

bool PageDialogs::choosePrinter(WebBrowser *browser, QPrinter *printer)
{
    QPrintDialog dialog(printer, browser->window());
    dialog.setWindowTitle(QStringLiteral("打印"));
    // The dialog sets up printer in place; only an accepted dialog returns true.
    return dialog.exec() == QDialog::Accepted;
}

void PageDialogs::showPrintPreview(WebBrowser *browser)
{
    auto *preview = new QPrintPreviewDialog(browser->window());
    preview->setObjectName(QStringLiteral("frmPrintPreview"));
    // Closing deletes the preview through deleteLater, which PreviewKeeper defers while a paint is
    // running.
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->setWindowTitle(QStringLiteral("打印预览"));
    preview->resize(900, 700);
    // Held as a QPointer, so a tab closed while its preview is open is not used; later paints then
    // print nothing into the preview.
    QPointer<WebBrowser> page(browser);
    auto *keeper = new PreviewKeeper(preview);
    // Every repaint of the preview prints the page anew through the view.
    connect(preview, &QPrintPreviewDialog::paintRequested, preview, [preview, page, keeper](QPrinter *printer) {
        keeper->painting = true;
        if (page)
            page->printAndWait(printer);
        keeper->painting = false;
        if (keeper->deletePending)
            preview->deleteLater();
    });
    // open() returns at once, and the preview lives on until it is closed.
    preview->open();
}

void PageDialogs::showProperties(WebBrowser *browser, const WebPageProperties &properties)
{
    // m_owner is null once its widget is gone, and the browser's window then serves as owner.
    QWidget *owner = m_owner ? m_owner.data() : browser->window();
    // A properties dialog already under the owner is found by its object name, refilled and
    // reused; its OK button only hides it.
    auto *dialog = owner->findChild<PagePropertiesDialog *>(QStringLiteral("frmProperties"));
    if (!dialog)
        dialog = new PagePropertiesDialog(owner);
    dialog->setProperties(properties);
    dialog->show();
    dialog->raise();
}

void PageDialogs::showFind(WebBrowser *browser)
{
    FindBar::open(browser);
}

QWidget *PageDialogs::showLogin(WebBrowser *browser, const QUrl &url, const QString &realm, bool proxy,
                               LoginAnswer answer)
{
    auto *box = new PageQuestionBox(browser, QStringLiteral("frmLoginDialog"),
                                    proxy ? QStringLiteral("代理服务器需要验证") : QStringLiteral("需要验证"),
                                    loginText(url, realm));
    auto *fields = new QWidget(box->panel());
    auto *form = new QFormLayout(fields);
    form->setContentsMargins(0, 0, 0, 0);
    auto *userEdit = new QLineEdit(fields);
    userEdit->setObjectName(QStringLiteral("edtLoginUser"));
    auto *passwordEdit = new QLineEdit(fields);
    passwordEdit->setObjectName(QStringLiteral("edtLoginPassword"));
    passwordEdit->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("用户名："), userEdit);
    form->addRow(QStringLiteral("密码："), passwordEdit);
    box->addField(fields);
    box->addButton(QStringLiteral("btnLoginOk"), QStringLiteral("确定"), true);
    box->addButton(QStringLiteral("btnLoginCancel"), QStringLiteral("取消"), false);
    QPointer<PageQuestionBox> self(box);
    // A refused login reports an empty user and password. The texts are read before deleteLater,
    // which only removes the box after the answer has been handed on.
    box->answered = [answer = std::move(answer), userEdit, passwordEdit, self](bool accepted) {
        const QString user = accepted ? userEdit->text() : QString();
        const QString password = accepted ? passwordEdit->text() : QString();
        self->deleteLater();
        answer(accepted, user, password);
    };
    box->open(userEdit, true);
    return box;
}

QString PageDialogs::loginText(const QUrl &url, const QString &realm)
{
    // Only the URL's host is named. The realm is cut to MaxScriptMessage characters without the
    // ellipsis a script message gets.
    return QStringLiteral("%1 要求输入用户名和密码。站点说：“%2”").arg(url.host(), realm.left(MaxScriptMessage));
}

// A question whose default answer is "否".
bool PageDialogs::askYesNo(WebBrowser *browser, const QString &text, const QString &caption)
{
    // Custom 是 and 否 buttons replace the standard ones. With 否 as both default and Escape button,
    // Enter and Escape both answer no, and any outcome other than a click on 是 returns false.
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::NoButton, browser->window());
    QPushButton *yes = box.addButton(QStringLiteral("是"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(QStringLiteral("否"), QMessageBox::NoRole);
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

QWidget *PageDialogs::showCertificateError(WebBrowser *browser, const QUrl &url, int type, YesNoAnswer answer)
{
    auto *box = new PageQuestionBox(browser, QStringLiteral("frmCertificateDialog"), QStringLiteral("安全警报"),
                                    QStringLiteral("%1 的安全证书有问题：\n%2\n\n是否继续浏览此网站(不推荐)？")
                                        .arg(url.host(), certificateErrorText(type)));
    box->addButton(QStringLiteral("btnCertificateYes"), QStringLiteral("是"), true);
    QPushButton *no = box->addButton(QStringLiteral("btnCertificateNo"), QStringLiteral("否"), false);
    QPointer<PageQuestionBox> self(box);
    // The box deletes itself later, after the answer has been passed on.
    box->answered = [answer = std::move(answer), self](bool yes) {
        self->deleteLater();
        answer(yes);
    };
    // The default answer is "否".
    box->open(no, false);
    return box;
}

QString PageDialogs::certificateErrorText(int type)
{
    // The int is cast to the error type. Values with no case here fall through to a generic text
    // with the number: type 12345 gives "证书无法验证（错误 12345）".
    switch (QWebEngineCertificateError::Type(type)) {
    case QWebEngineCertificateError::SslPinnedKeyNotInCertificateChain:
        return QStringLiteral("证书不是此网站固定使用的证书");
    case QWebEngineCertificateError::CertificateCommonNameInvalid:
        return QStringLiteral("证书上的名称与网站的名称不符");
    case QWebEngineCertificateError::CertificateDateInvalid:
        return QStringLiteral("证书已过期或尚未生效");
    case QWebEngineCertificateError::CertificateAuthorityInvalid:
        return QStringLiteral("证书不是由受信任的机构颁发的");
    case QWebEngineCertificateError::CertificateContainsErrors:
        return QStringLiteral("证书含有错误");
    case QWebEngineCertificateError::CertificateNoRevocationMechanism:
    case QWebEngineCertificateError::CertificateUnableToCheckRevocation:
        return QStringLiteral("无法检查证书是否已被吊销");
    case QWebEngineCertificateError::CertificateRevoked:
        return QStringLiteral("证书已被吊销");
    case QWebEngineCertificateError::CertificateInvalid:
        return QStringLiteral("证书无效");
    case QWebEngineCertificateError::CertificateWeakSignatureAlgorithm:
        return QStringLiteral("证书使用了不安全的签名算法");
    case QWebEngineCertificateError::CertificateNonUniqueName:
        return QStringLiteral("证书上的名称不是唯一的网站名称");
    case QWebEngineCertificateError::CertificateWeakKey:
        return QStringLiteral("证书的密钥强度不够");
    case QWebEngineCertificateError::CertificateNameConstraintViolation:
        return QStringLiteral("证书超出了颁发机构允许的名称范围");
    case QWebEngineCertificateError::CertificateValidityTooLong:
        return QStringLiteral("证书的有效期过长");
    case QWebEngineCertificateError::CertificateTransparencyRequired:
        return QStringLiteral("证书没有公开登记（证书透明度）");
    case QWebEngineCertificateError::CertificateSymantecLegacy:
        return QStringLiteral("证书来自已不再受信任的旧颁发机构");
    case QWebEngineCertificateError::CertificateKnownInterceptionBlocked:
        return QStringLiteral("证书被用来拦截通信，已被阻止");
    case QWebEngineCertificateError::SslObsoleteVersion:
        return QStringLiteral("网站使用的安全协议已过时");
    }
    return QStringLiteral("证书无法验证（错误 %1）").arg(type);
}

QString PageDialogs::featureText(QWebEnginePage::Feature feature)
{
    switch (feature) {
    case QWebEnginePage::Notifications:
        return QStringLiteral("显示通知");
    case QWebEnginePage::Geolocation:
        return QStringLiteral("获取您的位置");
    case QWebEnginePage::MediaAudioCapture:
        return QStringLiteral("使用您的麦克风");
    case QWebEnginePage::MediaVideoCapture:
        return QStringLiteral("使用您的摄像头");
    case QWebEnginePage::MediaAudioVideoCapture:
        return QStringLiteral("使用您的摄像头和麦克风");
    case QWebEnginePage::MouseLock:
        return QStringLiteral("锁定鼠标指针");
    case QWebEnginePage::DesktopVideoCapture:
        return QStringLiteral("录制您的屏幕");
    case QWebEnginePage::DesktopAudioVideoCapture:
        return QStringLiteral("录制您的屏幕和声音");
    }
    // Features without a case above get this generic phrase.
    return QStringLiteral("使用特殊功能");
}

bool PageDialogs::allowFeature(WebBrowser *browser, const QUrl &origin, QWebEnginePage::Feature feature)
{
    // Asks modally through askYesNo, so the page is refused unless the user picks 是. The host
    // fills %1 and the feature's phrase fills %2.
    return askYesNo(browser,
                    QStringLiteral("网站 %1 请求%2。是否允许？").arg(origin.host(), featureText(feature)),
                    QStringLiteral("权限请求"));
}

bool PageDialogs::allowFullScreen(WebBrowser *browser, const QUrl &origin)
{
    return askYesNo(browser, QStringLiteral("网站 %1 请求全屏显示。是否允许？").arg(origin.host()),
                    QStringLiteral("全屏"));
}

const QString PageDialogs::SilenceText = QStringLiteral("禁止此网页再显示对话框");

QWidget *PageDialogs::showScriptDialog(WebBrowser *browser, const WebScriptDialog &dialog, ScriptAnswer answer)
{
    return openScriptBox(browser, dialog, std::move(answer));
}

QStringList PageDialogs::chooseFiles(WebBrowser *browser, QWebEnginePage::FileSelectionMode mode,
                                     const QStringList &oldFiles, const QStringList &)
{
    // The dialog starts at the first previously chosen file, or at its own default place when
    // there is none.
    const QString start = oldFiles.isEmpty() ? QString() : oldFiles.first();
    if (mode == QWebEnginePage::FileSelectOpenMultiple)
        return QFileDialog::getOpenFileNames(browser->window(), QStringLiteral("选择要上载的文件"), start);
    const QString file = QFileDialog::getOpenFileName(browser->window(), QStringLiteral("选择要上载的文件"), start);
    // A cancelled single choice gives an empty list rather than a list holding an empty path.
    return file.isEmpty() ? QStringList() : QStringList{file};
}
