// 岚舟Browser: start-up.
#include "browser/common/ProgramFolders.h"
#include "browser/common/ProductNames.h"
#include "browser/common/ServiceSite.h"
#include "browser/shell/PageDialogs.h"
#include "browser/shell/StartArguments.h"
#include "browser/shell/UnitFormMain.h"
#include "platform/HeapRelief.h"
#include "platform/MessageBox.h"
#include "platform/SingleInstance.h"
#include "platform/WebEngineSetup.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>

namespace {

// What the browser says when it had to start beside a hung one.
const QString UnansweredNotice = QStringLiteral("另一个岚舟浏览器窗口没有响应，本窗口的网页数据不会保存。");

} // namespace

int main(int argc, char *argv[])
{
    HeapRelief::tuneAllocator();
    try {
        WebEngineSetup::prepareFlags();
        QApplication app(argc, argv);
        // The application's title (message boxes fall back to it). Only a
        // name, not a display name: that would be appended to the window's
        // own caption.
        QApplication::setApplicationName(AppTitle);

        // Every argument is an address or a file to open in a tab; relative
        // paths are this start's, so they are made addresses here.
        const StartArguments::Addresses start = StartArguments::fromArguments(
            app.arguments().mid(1), QDir::currentPath(), [](const QString &path) { return QFileInfo(path).isFile(); });

        // Portable in a writable program folder; an installed one keeps the
        // profile and a copy of the delivered store in the user's data folder.
        const QString programFolder = QApplication::applicationDirPath() + QLatin1Char('/');
        const QString dataFolder = ProgramFolders::dataFolder(
            programFolder, ProgramFolders::isWritable(programFolder), ProgramFolders::userDataFolder());

        // One browser per profile: a second start hands its addresses to the
        // first and ends; only when the first does not answer does it start
        // beside it, on a profile of its own.
        const QString profileFolder = ProgramFolders::profileFolder(dataFolder);
        QDir().mkpath(profileFolder);
        SingleInstance instance(SingleInstance::socketPath(QStringLiteral("lzie"), profileFolder));
        const SingleInstance::Role role = instance.start(StartArguments::requestLines(start));
        if (role == SingleInstance::Role::Delivered)
            return 0;
        // A message box before the window exists runs the event loop: what
        // later starts send meanwhile waits for the window.
        QList<QStringList> early;
        const QMetaObject::Connection earlyRequests = QObject::connect(
            &instance, &SingleInstance::received, &app, [&early](const QStringList &lines) { early << lines; });

        // Qt's own texts in Chinese from the first message on (a file that
        // cannot be copied says why in Chinese).
        PageDialogs::installTranslations();
        QFont::insertSubstitutions(QStringLiteral("宋体"),
                                   {QStringLiteral("SimSun"), QStringLiteral("Noto Sans CJK SC"),
                                    QStringLiteral("Noto Serif CJK SC")});

        QString copyError;
        ProgramFolders::prepare(programFolder, &copyError);
        if (!copyError.isEmpty())
            MessageBox::show(nullptr, copyError, QStringLiteral("提示"), QMessageBox::Warning, QMessageBox::Ok);

        const bool unanswered = role == SingleInstance::Role::Unanswered;
        TFormMain FormMain(programFolder, ServiceSite, dataFolder,
                           unanswered ? TFormMain::MemoryProfile : TFormMain::OwnProfile);
        QObject::connect(&FormMain, &TFormMain::programEnded, &app, &QApplication::quit, Qt::QueuedConnection);
        // Only the browser that owns the profile keeps its tabs.
        if (!unanswered)
            FormMain.keepTabs();
        FormMain.openAddresses(start.addresses);
        QStringList notices;
        if (unanswered) {
            qWarning("another browser on %s did not answer within %d ms: this one keeps its web data in memory",
                     qPrintable(profileFolder), SingleInstance::AnswerTimeoutMs);
            notices << UnansweredNotice;
        }
        // What the status bar says of arguments that were not opened, with a
        // line in the log.
        const auto notOpenedNotice = [](const StartArguments::Addresses &addresses, const char *whose) {
            const QString text = StartArguments::notOpenedText(addresses.notAddresses, addresses.overLimit);
            if (!text.isEmpty())
                qInfo("%d arguments%s were not opened", addresses.notOpened(), whose);
            return text;
        };
        if (const QString notOpened = notOpenedNotice(start, ""); !notOpened.isEmpty())
            notices << notOpened;
        if (!notices.isEmpty())
            FormMain.showNotice(notices.join(QLatin1Char(' ')));

        // A later start's addresses open here, and the window comes to the front.
        const auto openRequest = [&FormMain, notOpenedNotice](const QStringList &lines) {
            const StartArguments::Addresses request = StartArguments::fromRequest(lines);
            FormMain.openAddresses(request.addresses);
            if (const QString text = notOpenedNotice(request, " of a later start"); !text.isEmpty())
                FormMain.showNotice(text);
            FormMain.bringToFront();
        };
        FormMain.showMaximized();
        QObject::disconnect(earlyRequests);
        for (const QStringList &lines : std::as_const(early))
            openRequest(lines);
        QObject::connect(&instance, &SingleInstance::received, &FormMain, openRequest);
        return app.exec();
    } catch (...) {
        // Whatever escapes the start ends the program without a message.
        return 1;
    }
}
