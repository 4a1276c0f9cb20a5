// lzup, the updater: started by the browser's update check as "lzup.exe" from
// the program folder, without arguments. It ends the browser, puts the new
// one in place, records its version and offers to start it.
#include "Dmsystem.h"
#include "updater/ProgramFolder.h"
#include "updater/UpdateJob.h"
#include "updater/UpdaterSetup.h"
#include "updater/sjj.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>

#include <cstdio>

#include <csignal>

int main(int argc, char *argv[])
{
    // A file-size limit makes a write fail instead of killing the updater
    // half-way through.
    std::signal(SIGXFSZ, SIG_IGN);

    QApplication app(argc, argv);
    const QString folder = QCoreApplication::applicationDirPath() + '/';

    // A second updater in the same folder leaves at once.
    TUpdateLock lock;
    const TUpdateLock::State locked = lock.acquire(folder);
    if (locked == TUpdateLock::State::Busy)
        return 0;

    UpdaterSetup setup = UpdaterSetup::forFolder(folder);
    TfrmSjj frmSjj(folder, setup.timings);
    TDm dm(folder);
    TUpdateJob job(setup.job, dm, setup.source);
    frmSjj.setJob(&job);
    if (locked != TUpdateLock::State::Held)
        frmSjj.setFolderUnwritable();
#ifdef LZUP_FAULT_POINTS
    // The tests' build says what the window shows and answers for the user.
    if (qEnvironmentVariableIsSet("LZUP_TEST_CLICK")) {
        auto answer = [&frmSjj] {
            std::printf("shown: %s\n", frmSjj.labTs->text().toUtf8().constData());
            std::fflush(stdout);
            QTimer::singleShot(0, frmSjj.bbtnOk, &QAbstractButton::click);
        };
        QObject::connect(&job, &TUpdateJob::finished, &frmSjj, [answer](TUpdateJob::Outcome outcome) {
            if (outcome != TUpdateJob::Outcome::Quit)
                answer();
        });
        if (locked != TUpdateLock::State::Held)
            QTimer::singleShot(0, &frmSjj, answer);
    }
#endif
    frmSjj.show();
    return app.exec();
}
