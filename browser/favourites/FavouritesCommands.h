#pragma once

#include "browser/shell/MainHost.h"

#include <QObject>


// The main window's favourites commands: "我的收藏", and the import of the
// computer's favourites ("电脑收藏夹导入岚舟" and the small button at the left
// end of the tab strip).
class TFavouritesCommands : public QObject, public TSubsystem
{
    Q_OBJECT
public:
    // Connects itself to the menu items and buttons it serves.
    TFavouritesCommands(TMainHost &host, QObject *parent = nullptr);

    // Reads the computer's bookmarks, writes LzFav.htm into the program folder
    // and opens the import dialog; a second command while reading is ignored.
    void P_ClearFavorites();

signals:
    // The page was written and the dialog shown.
    void pageWritten();

public slots:
    void N77Click();
    void N80Click();
    void suiImageButton5Click();

private:
    TMainHost &m_host;
    bool m_reading = false;
};
