#pragma once

#include "browser/common/ProgramFolders.h"
#include "platform/BorderlessDialog.h"
#include "platform/WindowHelpers.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class TDm;

// Every command of the main window's menus and toolbar that a subsystem may
// serve. Each is a menu item or a button of the window, found by its object
// name (the menu items keep their generic names).
enum class TCommand {
    // Records: the record manager, its button, the options, their button.
    N81, btnqc, LZ2, SpeedButton2,
    // Favourites: "我的收藏", the import, and the import's button on the tab strip.
    N77, N80, suiImageButton5,
    // Capture: whole screen and region.
    MenuItem7, MenuItem8,
    // Update: "在线升级".
    N85,
    // Utilities: the network check's button, the launchers and the about box.
    suiImageButton10, N7, N82, N83, N2, Internet2, N11,
};

struct TCommandName
{
    TCommand command;
    const char *objectName;
    // A toolbar button rather than a menu item.
    bool button;
};

// The one table of the commands and the object names of their controls.
inline constexpr TCommandName CommandNames[] = {
    {TCommand::N81, "N81", false},
    {TCommand::btnqc, "btnqc", true},
    {TCommand::LZ2, "LZ2", false},
    {TCommand::SpeedButton2, "SpeedButton2", true},
    {TCommand::N77, "N77", false},
    {TCommand::N80, "N80", false},
    {TCommand::suiImageButton5, "suiImageButton5", true},
    {TCommand::MenuItem7, "MenuItem7", false},
    {TCommand::MenuItem8, "MenuItem8", false},
    {TCommand::N85, "N85", false},
    {TCommand::suiImageButton10, "suiImageButton10", true},
    {TCommand::N7, "N7", false},
    {TCommand::N82, "N82", false},
    {TCommand::N83, "N83", false},
    {TCommand::N2, "N2", false},
    {TCommand::Internet2, "Internet2", false},
    {TCommand::N11, "N11", false},
};

// The object name of command's menu item or button.
inline QString commandObjectName(TCommand command)
{
    for (const TCommandName &entry : CommandNames) {
        if (entry.command == command)
            return QLatin1String(entry.objectName);
    }
    return QString();
}

// A subsystem's part in the main window's life. The window keeps its
// subsystems in a list and tells each in turn.
class TSubsystem
{
public:
    virtual ~TSubsystem() = default;
    // The window showed for the first time with a usable store. A step that
    // fails adds its line, in Chinese, to errors; the window tells them all
    // in one box.
    virtual void windowShown(QStringList &errors) { Q_UNUSED(errors); }
    // The program is asked to end (the exit command, the close button, the
    // window system): false keeps it running.
    virtual bool mayExit() { return true; }
};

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
    // Reads the address bar's list again from the store (after the records
    // changed); failures reach the caller.
    virtual void refreshAddressList() {}

    // Serves command: handler runs when its menu item is chosen or its button
    // clicked, as long as receiver lives. The menu need not exist yet: an item
    // made later (a menu made when it is first opened) runs the handler too.
    // False, with a warning, when the window has no such item or button, or
    // the command is served already; every command is served once.
    virtual bool serveCommand(TCommand command, QObject *receiver, std::function<void()> handler) = 0;
    // The menu item or button of command once it exists (to enable or
    // disable it); null before.
    virtual QObject *commandSource(TCommand command) const = 0;

    // The same, for a member function of receiver.
    template<typename Receiver, typename Slot>
    bool connectCommand(TCommand command, Receiver *receiver, Slot slot)
    {
        return serveCommand(command, receiver, [receiver, slot] { (receiver->*slot)(); });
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
