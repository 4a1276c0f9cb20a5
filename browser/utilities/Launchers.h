#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The "工具" menu's launchers: each item starts the desktop's program for its
// job, the first of a short list that is found on PATH.
namespace Launchers {

struct Program {
    QString executable;
    QStringList arguments;
};

struct Launcher {
    QString item;            // the menu item's name
    QList<Program> programs; // tried in this order
};

// Every launcher, in menu order.
const QList<Launcher> &table();

// Starts a new instance of the first program of the item's list that is on
// PATH, detached, without waiting for it. Returns the path started, or an
// empty text when none could be started (nothing is shown to the user).
QString launch(const QString &item);

} // namespace Launchers
