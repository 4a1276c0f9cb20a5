#include "browser/capture/qy.h"

#include "browser/capture/CapturePicture.h"
#include "browser/capture/CaptureRules.h"
#include "browser/capture/CaptureWidgets.h"
#include "browser/capture/tbSave.h"
#include "platform/SkinWidgets.h"
#include "platform/WindowHelpers.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace {

// The band from corner a to corner b: the rectangle a cut would take.
QRect band(const QPoint &a, const QPoint &b)
{
    return QRect(qMin(a.x(), b.x()), qMin(a.y(), b.y()), qAbs(b.x() - a.x()), qAbs(b.y() - a.y()));
}

} // namespace

TfrmQy::TfrmQy(QWidget *owner)
    : QWidget(owner, Qt::Window)
{
    setWindowTitle(QStringLiteral("frmQy"));
    resize(544, 375);
    Image1 = new TCapturePicture(this, TCapturePicture::Mode::Unscaled);
    Image1->setCursor(Qt::CrossCursor);
    suiImagePanel1 = CaptureWidgets::bottomPanel(this, &suiImageButton1, &suiImageButton2);
    SpeedButton1 = CaptureWidgets::cornerButton(this);
    Timer1 = new QTimer(this);
    Timer1->setInterval(500);

    connect(Timer1, &QTimer::timeout, this, &TfrmQy::Timer1Timer);
    connect(Image1, &TCapturePicture::mouseMoved, this, &TfrmQy::Image1MouseMove);
    connect(Image1, &TCapturePicture::mousePressed, this, &TfrmQy::Image1MouseDown);
    connect(suiImageButton1, &QPushButton::clicked, this, &TfrmQy::suiImageButton1Click);
    connect(suiImageButton2, &QPushButton::clicked, this, &TfrmQy::suiImageButton2Click);
    connect(SpeedButton1, &QAbstractButton::clicked, this, &TfrmQy::suiImageButton2Click);
}

void TfrmQy::setBackgroundPicture(const QImage &picture)
{
    suiImagePanel1->setPicture(picture);
}

void TfrmQy::Timer1Timer()
{
    Timer1->stop();
    // The last capture's picture goes before the new one comes, so that two
    // full screens are never held at once.
    if (!isVisible())
        Image1->releasePicture();
    m_grabber(this, [this](QImage picture) { screenGrabbed(std::move(picture)); });
}

void TfrmQy::screenGrabbed(QImage picture)
{
    if (picture.isNull()) {
        CaptureSupport::reportGrabFailure(parentWidget());
        return;
    }
    Image1->setPicture(std::move(picture));
    // The window covers the screen it shows, one to one, whatever the window
    // system does with a request to maximise: full screen on that screen.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        setScreen(screen);
        if (!isVisible())
            setGeometry(screen->geometry());
    }
    WindowHelpers::showOver(this, parentWidget(), &QWidget::showFullScreen);
    QApplication::beep();
    startSelection();
}

void TfrmQy::startSelection()
{
    GuidePos = QPoint(-1, -1);
    GuidesOn = true;
    Selecting = false;
    Image1->setGuides(std::nullopt);
    Image1->setBand(std::nullopt);
}

void TfrmQy::Image1MouseMove(int X, int Y)
{
    if (Selecting) {
        SelLast = QPoint(X, Y);
        Image1->setBand(band(SelStart, SelLast));
    } else if (GuidesOn) {
        GuidePos = QPoint(X, Y);
        Image1->setGuides(GuidePos);
    }
}

void TfrmQy::Image1MouseDown(Qt::MouseButton, int X, int Y)
{
    if (!Selecting) {
        GuidesOn = false;
        Image1->setGuides(std::nullopt);
        SelStart = QPoint(X, Y);
        SelLast = SelStart;
        Selecting = true;
        return;
    }
    SelEnd = QPoint(X, Y);
    Selecting = false;
    Image1->setBand(std::nullopt);
    const QRect region = CaptureRules::region(SelStart, SelEnd, Image1->picture().size());
    if (region.isEmpty()) {
        // Nothing to cut (both clicks on one row or column): rather than a
        // preview of no size that could be neither seen nor closed, the window
        // stays and the guide lines come back where the mouse is.
        startSelection();
        GuidePos = SelEnd;
        Image1->setGuides(GuidePos);
        return;
    }
    auto *frmtbSave = WindowHelpers::ownedInstance<TfrmtbSave>(this, QStringLiteral("frmtbSave"),
                                                               [this] { return new TfrmtbSave(this); });
    QImage cut = Image1->picture().copy(region);
    hide();
    // Owned by the main window, so that it stays above it once this window
    // has gone.
    frmtbSave->showRegion(std::move(cut), parentWidget());
}

// " 保存": the whole screen picture, never the marks drawn over it.
void TfrmQy::suiImageButton1Click()
{
    CaptureSupport::savePicture(this, Image1->picture());
}

// "取肖" and the corner button: hidden, kept for the next capture.
void TfrmQy::suiImageButton2Click()
{
    hide();
}

void TfrmQy::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    CaptureWidgets::layOut(this, Image1, suiImagePanel1, SpeedButton1);
}
