#include "browser/utilities/UtilityCommands.h"

#include "browser/shell/MainHost.h"
#include "browser/utilities/Launchers.h"
#include "browser/utilities/about.h"
#include "browser/utilities/ping.h"

#include <QAbstractButton>
#include <QAction>

TUtilityCommands::TUtilityCommands(TMainHost &host, QObject *parent)
    : QObject(parent), m_host(host)
{
    serve(QStringLiteral("suiImageButton10"), &TUtilityCommands::suiImageButton10Click);
    serve(QStringLiteral("N11"), &TUtilityCommands::N11Click);
    serve(QStringLiteral("N7"), &TUtilityCommands::N7Click);
    serve(QStringLiteral("N82"), &TUtilityCommands::N82Click);
    serve(QStringLiteral("N83"), &TUtilityCommands::N83Click);
    serve(QStringLiteral("N2"), &TUtilityCommands::N2Click);
    serve(QStringLiteral("Internet2"), &TUtilityCommands::Internet2Click);
}

template<typename Handler>
void TUtilityCommands::serve(const QString &source, Handler handler)
{
    QObject *control = m_host.commandSource(source);
    if (auto *action = qobject_cast<QAction *>(control))
        connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    else if (auto *button = qobject_cast<QAbstractButton *>(control))
        connect(button, &QAbstractButton::clicked, this, [this, handler] { (this->*handler)(); });
}

TfrmP *TUtilityCommands::suiImageButton10Click()
{
    return m_host.showOwnedDialog<TfrmP>(QStringLiteral("frmP"),
                                         [this] { return new TfrmP(m_host.dialogOwner()); });
}

Tfrmabout *TUtilityCommands::N11Click()
{
    return m_host.showOwnedDialog<Tfrmabout>(QStringLiteral("frmabout"), [this] { return new Tfrmabout(m_host); });
}

// A launcher that finds none of its programs does nothing and says nothing.
void TUtilityCommands::N7Click() { Launchers::launch(QStringLiteral("N7")); }
void TUtilityCommands::N82Click() { Launchers::launch(QStringLiteral("N82")); }
void TUtilityCommands::N83Click() { Launchers::launch(QStringLiteral("N83")); }
void TUtilityCommands::N2Click() { Launchers::launch(QStringLiteral("N2")); }
void TUtilityCommands::Internet2Click() { Launchers::launch(QStringLiteral("Internet2")); }
