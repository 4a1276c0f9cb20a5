#pragma once

#include "browser/common/ProgramFolders.h"
#include "platform/BorderlessDialog.h"
#include "platform/WindowHelpers.h"

#include <QAbstractButton>
#include <QAction>
#include <QImage>
#include <QString>
#include <QWidget>

class TDm;

// What the main window offers to the rest of the browser: the store, a new
// tab for an address, the background picture, the program folder, the
// service's site, the first tab, the status text and the owner of the owned
// dialogs. Subsystems and their dialogs take a TMainHost& and include nothing
// else of the shell; tests implement it with a plain widget.
class TMainHost
{
public:
    virtual ~TMainHost() = default;

    // The local store; null when it could not be opened at start-up.
    virtual TDm *store() const = 0;
    // Opens address in a new tab that becomes current.
    virtual void openInNewTab(const QString &address) = 0;
    // The main window's current background picture (img_c's), as pixels for
    // a dialog to show, and setting it.
    virtual QImage backgroundPicture() const = 0;
    virtual void setBackgroundPicture(const PanelPicture &picture) = 0;
    // The program folder, with a trailing separator.
    virtual QString appPath() const = 0;
    // Whether the program folder may be written: false for an installed
    // program, whose updates come from the system's software manager.
    virtual bool appPathWritable() const { return ProgramFolders::isWritable(appPath()); }
    // The folder, with a trailing separator, of what the browser writes (the
    // store in use, the web profile, the page of the favourites import): the
    // program folder, or the user's data folder when that is not writable.
    virtual QString dataPath() const { return appPath(); }
    // Scheme and host of the service's web server.
    virtual QString serviceSite() const = 0;
    // Brings the first tab (the start page's) to the front.
    virtual void showFirstTab() = 0;
    // The status bar's text.
    virtual void showStatus(const QString &text) = 0;
    // The window that owns the browser's dialogs: the main window.
    virtual QWidget *dialogOwner() = 0;
    // The menu item or toolbar button of this object name that a subsystem's
    // commands serve (the menu items keep their generic names: "MenuItem7",
    // "N85"; the buttons theirs: "btnZtt"); null when there is none.
    virtual QObject *commandSource(const QString &objectName) const = 0;
    // Reads the address bar's list again from the store (after the records
    // changed); failures reach the caller.
    virtual void refreshAddressList() {}

    // Connects the menu item or button of this object name to slot: a menu
    // item's triggered, a button's clicked. False when there is none.
    template<typename Receiver, typename Slot>
    bool connectCommand(const QString &objectName, Receiver *receiver, Slot slot)
    {
        QObject *source = commandSource(objectName);
        if (auto *action = qobject_cast<QAction *>(source)) {
            QObject::connect(action, &QAction::triggered, receiver, slot);
            return true;
        }
        if (auto *button = qobject_cast<QAbstractButton *>(source)) {
            QObject::connect(button, &QAbstractButton::clicked, receiver, slot);
            return true;
        }
        return false;
    }

    // The one dialog of this name that the main window owns, made by create
    // on first use (create must give it dialogOwner() as parent), with the
    // current background picture taken before each showing. The caller shows
    // it (show() or exec()).
    template<typename T, typename Create>
    T *ownedDialog(const QString &name, Create create)
    {
        T *dialog = WindowHelpers::ownedInstance<T>(dialogOwner(), name, create);
        dialog->setBackgroundPicture(backgroundPicture());
        return dialog;
    }

    // The same, shown modeless and brought to the front.
    template<typename T, typename Create>
    T *showOwnedDialog(const QString &name, Create create)
    {
        T *dialog = ownedDialog<T>(name, create);
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
        return dialog;
    }
};
