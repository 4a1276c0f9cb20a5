/*
 * Binds the main window's utility commands to handlers. Two of them open dialogs through the host,
 * and five start desktop programs through Launchers. The handlers keep no state of their own
 * besides the host reference.
 */
#include "browser/utilities/UtilityCommands.h"

#include "browser/shell/MainHost.h"
#include "browser/utilities/Launchers.h"
#include "browser/utilities/about.h"
#include "browser/utilities/ping.h"


TUtilityCommands::TUtilityCommands(TMainHost &host, QObject *parent)
    : QObject(parent), m_host(host)
{
    // Each call binds one of the host's commands to one handler here, so the constructor must run
    // before the commands are used.
    m_host.connectCommand(TCommand::suiImageButton10, this, &TUtilityCommands::suiImageButton10Click);
    m_host.connectCommand(TCommand::N11, this, &TUtilityCommands::N11Click);
    m_host.connectCommand(TCommand::N7, this, &TUtilityCommands::N7Click);
    m_host.connectCommand(TCommand::N82, this, &TUtilityCommands::N82Click);
    m_host.connectCommand(TCommand::N83, this, &TUtilityCommands::N83Click);
    m_host.connectCommand(TCommand::N2, this, &TUtilityCommands::N2Click);
    m_host.connectCommand(TCommand::Internet2, this, &TUtilityCommands::Internet2Click);
}

TfrmP *TUtilityCommands::suiImageButton10Click()
{
    // The host receives the dialog's name and a factory; the factory makes a network check dialog
    // that belongs to the host's dialog owner.
    return m_host.showOwnedDialog<TfrmP>(QStringLiteral("frmP"),
                                         [this] { return new TfrmP(m_host.dialogOwner()); });
}

Tfrmabout *TUtilityCommands::N11Click()
{
    // The about box is handed the host itself, not just an owner widget, because clicking its
    // address opens a tab through the host.
    return m_host.showOwnedDialog<Tfrmabout>(QStringLiteral("frmabout"), [this] { return new Tfrmabout(m_host); });
}

// A launcher that finds none of its programs does nothing and says nothing.
void TUtilityCommands::N7Click() { Launchers::launch(QStringLiteral("N7")); }
// The item text must equal a Launcher's item in the table exactly; the returned path is dropped.
void TUtilityCommands::N82Click() { Launchers::launch(QStringLiteral("N82")); }
void TUtilityCommands::N83Click() { Launchers::launch(QStringLiteral("N83")); }
void TUtilityCommands::N2Click() { Launchers::launch(QStringLiteral("N2")); }
void TUtilityCommands::Internet2Click() { Launchers::launch(QStringLiteral("Internet2")); }
