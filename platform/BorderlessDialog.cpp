/*
 * Sets up the frameless dialog and keeps it laid out. The constructor adds a stretched background
 * panel that drags the dialog and a 16 × 16 close button. showEvent reapplies the rounded corners,
 * centres the dialog over its owner's window or a screen, and raises the close button. resizeEvent
 * keeps the panel filling the dialog and the button in its corner.
 */
#include "platform/BorderlessDialog.h"

#include "platform/SkinWidgets.h"
#include "platform/WindowHelpers.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPushButton>
#include <QPainter>
#include <QScreen>

BorderlessDialog::BorderlessDialog(QWidget *owner, Centre centre, Layer layer)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint
                         | (layer == Layer::OnTop ? Qt::WindowStaysOnTopHint : Qt::WindowFlags())),
      m_centre(centre)
{
    imgP = new PicturePanel(this, PicturePanel::Mode::Stretch);
    // Lowered beneath its siblings so the dialog's own widgets paint over the background.
    imgP->lower();
    WindowHelpers::enableDragMove(imgP, this);

    m_close = new SkinButton(this);
    setCloseButtonPictures(m_close);
    // Qt's own word for the button, in the language of its installed
    // translation; a dialog may give it its own hint.
    m_close->setToolTip(QCoreApplication::translate("QPlatformTheme", "Close"));
    m_close->resize(16, 16);
    setAutoFillBackground(true);
}

void BorderlessDialog::setBackgroundPicture(const PanelPicture &picture)
{
    imgP->setPicture(picture);
}

void BorderlessDialog::addDragHandle(QWidget *handle)
{
    WindowHelpers::enableDragMove(handle, this);
}

void BorderlessDialog::withoutDefaultButton()
{
    for (QPushButton *button : findChildren<QPushButton *>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
}

void BorderlessDialog::setDesignSize(int width, int height)
{
    resize(width, height);
}

void BorderlessDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    WindowHelpers::setRoundedRegion(this, 10);
    QRect area;
    // The owner counts only while it is visible; otherwise the dialog's screen is used, or the
    // primary screen when it has none.
    if (m_centre == Centre::OnOwner && parentWidget() && parentWidget()->isVisible())
        area = parentWidget()->window()->frameGeometry();
    else if (QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen())
        area = s->availableGeometry();
    if (area.isValid())
        move(area.center() - rect().center());
    // Widgets a subclass creates after the constructor stack above the button until it is raised
    // here.
    m_close->raise();
}

void BorderlessDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    imgP->setGeometry(rect());
    // 16 for the button's width plus a 5 px margin: a 377 wide dialog puts it at x 356.
    m_close->move(width() - 16 - 5, 5);
    // A hidden dialog skips this; showEvent sets the region when it is shown.
    if (isVisible())
        WindowHelpers::setRoundedRegion(this, 10);
}
