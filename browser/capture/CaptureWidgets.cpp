/*
 * Builds the parts that the region window and the preview share, and places them whenever the
 * window is resized. bottomPanel and cornerButton create children of the window that is passed in.
 * layOut, called from the window's resizeEvent, then sizes the picture, the panel and the corner
 * button from the window's current size, finding the panel's buttons by their object names.
 */
#include "browser/capture/CaptureWidgets.h"

#include "browser/common/DialogStyle.h"
#include "browser/common/Pictures.h"
#include "platform/SkinWidgets.h"

#include <QPushButton>

namespace CaptureWidgets {

namespace {
// layOut centres the 22-pixel buttons vertically from this height: (30 − 22) / 2 = 4.
constexpr int PanelHeight = 30;
constexpr int CornerSize = 39;
} // namespace

QSize minimumSize()
{
    return QSize(220, 140);
}

PicturePanel *bottomPanel(QWidget *window, QPushButton **save, QPushButton **close)
{
    auto *panel = new PicturePanel(window, PicturePanel::Mode::Stretch);
    panel->setObjectName(QStringLiteral("suiImagePanel1"));
    panel->setAutoFillBackground(true);
    QPalette white = panel->palette();
    white.setColor(QPalette::Window, Qt::white);
    panel->setPalette(white);
    panel->setStyleSheet(dialogStyleSheet());
    *save = new QPushButton(QStringLiteral(" 保存"), panel);
    (*save)->setObjectName(QStringLiteral("suiImageButton1"));
    *close = new QPushButton(QStringLiteral("取肖"), panel);
    (*close)->setObjectName(QStringLiteral("suiImageButton2"));
    (*close)->setAccessibleName(QStringLiteral("取消"));
    for (QPushButton *b : {*save, *close}) {
        b->resize(60, 22);
        // Tab focus only, so clicking a button does not take focus from the picture.
        b->setFocusPolicy(Qt::TabFocus);
    }
    return panel;
}

SkinButton *cornerButton(QWidget *window)
{
    auto *button = new SkinButton(window);
    button->setObjectName(QStringLiteral("SpeedButton1"));
    button->setGlyph(Pictures::glyph(QStringLiteral("close"), QSize(CornerSize, CornerSize)));
    button->setFrameOnHover(false);
    button->setAccessibleName(QStringLiteral("关闭"));
    button->resize(CornerSize, CornerSize);
    return button;
}

void layOut(QWidget *window, QWidget *picture, PicturePanel *panel, SkinButton *corner)
{
    const int w = window->width();
    const int h = window->height();
    // qMax keeps the picture's height at zero when the window is shorter than the panel.
    picture->setGeometry(0, 0, w, qMax(0, h - PanelHeight));
    panel->setGeometry(0, h - PanelHeight, w, PanelHeight);
    // Anchored to the right: "取肖" at the edge, " 保存" before it.
    const QList<QPushButton *> buttons = panel->findChildren<QPushButton *>(Qt::FindDirectChildrenOnly);
    for (QPushButton *b : buttons) {
        // In a 220-wide window, the close button spans 150–210 and the save button 84–144.
        const int fromRight = b->objectName() == QLatin1String("suiImageButton2") ? 70 : 136;
        b->move(w - fromRight, (PanelHeight - b->height()) / 2);
    }
    corner->move(w - CornerSize, 0);
    // Raised so that it stays above the picture, which shares its corner.
    corner->raise();
}

} // namespace CaptureWidgets
