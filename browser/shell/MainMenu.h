#pragma once

#include <QList>
#include <QObject>

class QAction;
class QActionGroup;
class QMenu;
class QWidget;

// The main window's four menus: the main menu behind "菜单", the tab strip's
// menu, the zoom menu and the capture menu. Every item carries its generic
// name as object name ("N58", "e200", "MenuItem7"); whoever serves an item
// finds it by that name and connects to it.
class TMainMenu : public QObject
{
    Q_OBJECT
public:
    // The menus belong to window.
    explicit TMainMenu(QWidget *window);

    // The item of this object name in these menus; null when there is none.
    QAction *item(const QString &name) const;
    // Whether the menus' design has an item of this name (made or still to
    // be made, for a menu made when it is first opened).
    bool designs(const QString &name) const { return item(name) != nullptr; }
    // The four menus.
    QList<QMenu *> menus() const { return {popMenuFile, suiPopupMenu1, pup, suiPopupMenu3}; }

    QMenu *popMenuFile = nullptr;
    QMenu *suiPopupMenu1 = nullptr;
    QMenu *pup = nullptr;
    QMenu *suiPopupMenu3 = nullptr;
    // The text-size items, largest first, and the zoom items.
    QAction *N72 = nullptr, *N73 = nullptr, *N74 = nullptr, *N75 = nullptr, *N76 = nullptr;
    QAction *e200 = nullptr, *e150 = nullptr, *e100 = nullptr, *e50 = nullptr;
    QActionGroup *textSizeGroup = nullptr;
    QActionGroup *zoomGroup = nullptr;
};
