// Capture and update commands of the main window.
#include "browser/shell/UnitFormMain.h"

#include "browser/shell/MainMenu.h"

#include <QCursor>
#include <QMenu>

void TFormMain::btnZttClick()
{
    m_menu->suiPopupMenu3->popup(QCursor::pos());
}

