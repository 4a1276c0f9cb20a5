/*
 * Wires the main window's favourites commands to the host. The constructor connects three
 * commands: one opens the password dialog and two run the same import. The import reads the
 * computer's bookmark sources on a worker thread. Back on the interface thread, it writes
 * LzFav.htm into the host's data path and shows the import dialog with those sources. m_reading
 * spans both steps, so a command given while reading does nothing.
 */
#include "browser/favourites/FavouritesCommands.h"

#include "browser/favourites/FavouritesPages.h"
#include "browser/favourites/LzFav.h"
#include "browser/favourites/OffThread.h"
#include "browser/favourites/UnitWdsc.h"
#include "browser/shell/MainHost.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QDir>

TFavouritesCommands::TFavouritesCommands(TMainHost &host, QObject *parent)
    : QObject(parent), m_host(host)
{
    m_host.connectCommand(TCommand::N77, this, &TFavouritesCommands::N77Click);
    m_host.connectCommand(TCommand::N80, this, &TFavouritesCommands::N80Click);
    m_host.connectCommand(TCommand::suiImageButton5, this, &TFavouritesCommands::suiImageButton5Click);
}

// "我的收藏": the password dialog, modeless, over the current background.
void TFavouritesCommands::N77Click()
{
    TMainHost &host = m_host;
    try {
        // Any std::exception thrown while showing the dialog is caught and dropped, so the command
        // just ends without a message.
        host.showOwnedDialog<TfrmWdsc>(QStringLiteral("frmWdsc"), [&host] { return new TfrmWdsc(host); });
    } catch (const std::exception &) {
    }
}

// "电脑收藏夹导入岚舟"
void TFavouritesCommands::N80Click()
{
    P_ClearFavorites();
}

void TFavouritesCommands::suiImageButton5Click()
{
    P_ClearFavorites();
}

// The sources are read off the user-interface thread; then the page is
// written and the dialog opens. A page that cannot be written is reported and
// the dialog does not open.
void TFavouritesCommands::P_ClearFavorites()
{
    if (m_reading)
        return;
    m_reading = true;
    // The folder, home and config values are read here on the interface thread and captured by
    // value, so the worker touches no shared state.
    const QString folder = LzFav::favouritesFolder();
    const QString home = QDir::homePath();
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    runOffThread<QList<LzFav::SourceReading>>(
        this, [folder, home, config] { return LzFav::readComputerSources(folder, home, config); },
        [this](QList<LzFav::SourceReading> sources) {
            // Cleared first, so even after a failed write below the next command can start a new
            // read.
            m_reading = false;
            TMainHost &host = m_host;
            const QString path = host.dataPath() + QStringLiteral("LzFav.htm");
            const QString error = LzFav::writePageFile(path, LzFav::favouritesPage(sources));
            if (!error.isEmpty()) {
                MessageBox::show(host.dialogOwner(), error, QApplication::applicationDisplayName(),
                                 QMessageBox::Critical, QMessageBox::Ok);
                return;
            }
            auto *dialog = host.ownedDialog<TfrmLzFav>(QStringLiteral("frmLzFav"), [&host] { return new TfrmLzFav(host); });
            // The sources are moved into the dialog only after the page is written, because
            // writing the page still reads them.
            dialog->setSources(std::move(sources));
            dialog->show();
            dialog->raise();
            dialog->activateWindow();
            // Reached only after a successful write, with the dialog already shown.
            emit pageWritten();
        });
}
