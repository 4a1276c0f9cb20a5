/*
 * Builds the favourites UI's small widgets: a masked, named password field of the given size, and
 * an 80 × 27 button with a hand cursor.
 */
#include "browser/favourites/FavouritesWidgets.h"

#include <QLineEdit>
#include <QPushButton>

namespace FavouritesWidgets {

QLineEdit *passwordEdit(QWidget *parent, int width, int height)
{
    auto *edit = new QLineEdit(parent);
    edit->setEchoMode(QLineEdit::Password);
    edit->setAccessibleName(QStringLiteral("加密密码"));
    edit->resize(width, height);
    return edit;
}

QPushButton *button(QWidget *parent, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    // Neither default nor auto-default, so pressing Enter in a dialog does not press it.
    b->setAutoDefault(false);
    b->setDefault(false);
    b->setCursor(Qt::PointingHandCursor);
    b->resize(80, 27);
    return b;
}

} // namespace FavouritesWidgets
