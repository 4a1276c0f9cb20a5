// 岚舟Browser: start-up.
#include "browser/common/ProgramFolders.h"
#include "browser/common/ProductNames.h"
#include "browser/common/ServiceSite.h"
#include "browser/shell/PageDialogs.h"
#include "browser/shell/UnitFormMain.h"
#include "platform/HeapRelief.h"
#include "platform/MessageBox.h"
#include "platform/WebEngineSetup.h"

#include <QApplication>
#include <QFont>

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
        // Qt's own texts in Chinese from the first message on (a file that
        // cannot be copied says why in Chinese).
        PageDialogs::installTranslations();
        QFont::insertSubstitutions(QStringLiteral("宋体"),
                                   {QStringLiteral("SimSun"), QStringLiteral("Noto Sans CJK SC"),
                                    QStringLiteral("Noto Serif CJK SC")});

        // Portable in a writable program folder; an installed one keeps the
        // profile and a copy of the delivered store in the user's data folder.
        const QString programFolder = QApplication::applicationDirPath() + QLatin1Char('/');
        QString copyError;
        const QString dataFolder = ProgramFolders::prepare(programFolder, &copyError);
        if (!copyError.isEmpty())
            MessageBox::show(nullptr, copyError, QStringLiteral("提示"), QMessageBox::Warning, QMessageBox::Ok);

        TFormMain FormMain(programFolder, ServiceSite, dataFolder);
        QObject::connect(&FormMain, &TFormMain::programEnded, &app, &QApplication::quit, Qt::QueuedConnection);
        FormMain.showMaximized();
        return app.exec();
    } catch (...) {
        // Whatever escapes the start ends the program without a message.
        return 1;
    }
}
