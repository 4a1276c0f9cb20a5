/*
 * Keeps a fixed table of menu items, each with an ordered list of candidate programs, and starts
 * the first candidate that can actually be run. table builds the list once, and launch scans it by
 * item name. Nothing here talks to the user: launch's caller gets back a path, or an empty text
 * when nothing started.
 */
#include "browser/utilities/Launchers.h"

#include <QProcess>
#include <QStandardPaths>

namespace Launchers {

const QList<Launcher> &table()
{
    // The function-local static is built once, on the first call, and every caller shares the same
    // list by reference. A few entries pass an argument that opens a particular settings page
    // rather than the program's main window.
    static const QList<Launcher> launchers = {
        // "添加或删除程序": the software centre.
        {QStringLiteral("N7"),
         {{QStringLiteral("gnome-software"), {}},
          {QStringLiteral("plasma-discover"), {}},
          {QStringLiteral("mintinstall"), {}},
          {QStringLiteral("pamac-manager"), {}},
          {QStringLiteral("synaptic-pkexec"), {}}}},
        // "记事本": a plain text editor.
        {QStringLiteral("N82"),
         {{QStringLiteral("gnome-text-editor"), {}},
          {QStringLiteral("gedit"), {}},
          {QStringLiteral("kwrite"), {}},
          {QStringLiteral("kate"), {}},
          {QStringLiteral("mousepad"), {}},
          {QStringLiteral("pluma"), {}},
          {QStringLiteral("xed"), {}},
          {QStringLiteral("featherpad"), {}},
          {QStringLiteral("leafpad"), {}}}},
        // "计算器"
        {QStringLiteral("N83"),
         {{QStringLiteral("gnome-calculator"), {}},
          {QStringLiteral("kcalc"), {}},
          {QStringLiteral("mate-calc"), {}},
          {QStringLiteral("galculator"), {}},
          {QStringLiteral("qalculate-gtk"), {}},
          {QStringLiteral("xcalc"), {}}}},
        // "画图": a simple paint program before the big ones.
        {QStringLiteral("N2"),
         {{QStringLiteral("kolourpaint"), {}},
          {QStringLiteral("pinta"), {}},
          {QStringLiteral("drawing"), {}},
          {QStringLiteral("mtpaint"), {}},
          {QStringLiteral("gimp"), {}}}},
        // "Internet 选项": the network and proxy settings.
        {QStringLiteral("Internet2"),
         {{QStringLiteral("gnome-control-center"), {QStringLiteral("network")}},
          {QStringLiteral("kcmshell6"), {QStringLiteral("kcm_proxy")}},
          {QStringLiteral("kcmshell5"), {QStringLiteral("proxy")}},
          {QStringLiteral("cinnamon-settings"), {QStringLiteral("network")}},
          {QStringLiteral("mate-network-properties"), {}},
          {QStringLiteral("nm-connection-editor"), {}}}},
    };
    return launchers;
}

QString launch(const QString &item)
{
    // A plain linear scan. An item name missing from the table finds no launcher and falls through
    // to the empty return.
    for (const Launcher &launcher : table()) {
        if (launcher.item != item)
            continue;
        for (const Program &program : launcher.programs) {
            // findExecutable searches PATH and returns an empty text when the name is absent, so
            // that program is skipped.
            const QString path = QStandardPaths::findExecutable(program.executable);
            if (path.isEmpty())
                continue;
            // Detached: the program lives on its own and the window never waits.
            if (QProcess::startDetached(path, program.arguments))
                return path;
        }
    }
    // Empty when the item is unknown, when no candidate is on PATH, or when every candidate found
    // failed to start.
    return {};
}

} // namespace Launchers
