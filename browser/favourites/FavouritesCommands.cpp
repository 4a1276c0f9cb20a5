#include "browser/favourites/FavouritesCommands.h"

#include "browser/favourites/FavouritesPages.h"
#include "browser/favourites/LzFav.h"
#include "browser/favourites/UnitWdsc.h"
#include "browser/shell/MainHost.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QSaveFile>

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

// A page that cannot be written is reported and the dialog does not open.
void TFavouritesCommands::P_ClearFavorites()
{
    TMainHost &host = m_host;
    const QString path = host.dataPath() + QStringLiteral("LzFav.htm");
    QSaveFile file(path);
    const QByteArray bytes = LzFav::pageFileBytes(LzFav::favouritesPage(LzFav::favouritesFolder()));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        MessageBox::show(host.dialogOwner(), QStringLiteral("Cannot create file \"%1\". %2").arg(path, file.errorString()),
                         QApplication::applicationDisplayName(), QMessageBox::Critical, QMessageBox::Ok);
        return;
    }
    host.showOwnedDialog<TfrmLzFav>(QStringLiteral("frmLzFav"), [&host] { return new TfrmLzFav(host); });
}
