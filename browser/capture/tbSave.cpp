#include "browser/capture/tbSave.h"

#include "browser/capture/CapturePicture.h"
#include "browser/capture/CaptureSupport.h"
#include "browser/capture/CaptureWidgets.h"
#include "platform/SkinWidgets.h"
#include "platform/WindowHelpers.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QtMath>

// A dialog to the window system: a tiling desktop (sway, also through
// XWayland) floats it over the browser instead of giving it a tile beside it.
TfrmtbSave::TfrmtbSave(QWidget *owner)
    : QWidget(owner, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    resize(862, 606);
    imgTbSave = new TCapturePicture(this, TCapturePicture::Mode::Fit);
    suiImagePanel1 = CaptureWidgets::bottomPanel(this, &suiImageButton1, &suiImageButton2);
    SpeedButton1 = CaptureWidgets::cornerButton(this);

    connect(suiImageButton1, &QPushButton::clicked, this, &TfrmtbSave::suiImageButton1Click);
    connect(suiImageButton2, &QPushButton::clicked, this, &TfrmtbSave::suiImageButton2Click);
    connect(SpeedButton1, &QAbstractButton::clicked, this, &TfrmtbSave::suiImageButton2Click);
}

void TfrmtbSave::setBackgroundPicture(const QImage &picture)
{
    suiImagePanel1->setPicture(picture);
}

void TfrmtbSave::showWholeScreen(QImage picture, QWidget *over)
{
    imgTbSave->setMode(TCapturePicture::Mode::Fit);
    imgTbSave->setPicture(std::move(picture));
    // Where the window system will not maximise the window it keeps the size
    // it has: the screen's free area, as a maximised window would have.
    if (!isVisible()) {
        QScreen *screen = over ? over->screen() : this->screen();
        if (screen)
            resize(screen->availableGeometry().size());
    }
    WindowHelpers::showOver(this, over, &QWidget::showMaximized);
}

void TfrmtbSave::showRegion(QImage picture, QWidget *over)
{
    // The window is as many device pixels as the region (its bottom panel
    // lies inside), on the screen of the window it is centred over, but never
    // so small that its buttons do not fit: a smaller region sits in the middle.
    const qreal dpr = over ? over->devicePixelRatioF() : devicePixelRatioF();
    const QSize size = QSize(qCeil(picture.width() / dpr), qCeil(picture.height() / dpr))
                           .expandedTo(CaptureWidgets::minimumSize());
    imgTbSave->setMode(TCapturePicture::Mode::Unscaled);
    imgTbSave->setPicture(std::move(picture));
    resize(size);
    if (over)
        move(over->frameGeometry().center() - QPoint(size.width() / 2, size.height() / 2));
    WindowHelpers::showOver(this, over);
}

// " 保存": the picture at full size, not the stretched view.
void TfrmtbSave::suiImageButton1Click()
{
    CaptureSupport::savePicture(this, imgTbSave->picture());
}

// "取肖" and the corner button: hidden, kept for the next capture.
void TfrmtbSave::suiImageButton2Click()
{
    hide();
}

void TfrmtbSave::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    CaptureWidgets::layOut(this, imgTbSave, suiImagePanel1, SpeedButton1);
}

void TfrmtbSave::keyPressEvent(QKeyEvent *event)
{
    // A window without a frame can still be left with Escape, even when it is
    // too small to show its buttons.
    if (event->key() == Qt::Key_Escape) {
        suiImageButton2Click();
        return;
    }
    QWidget::keyPressEvent(event);
}
