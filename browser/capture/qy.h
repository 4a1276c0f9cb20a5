// The region window "frmQy": the frozen screen, unscaled and full screen on
// the screen it shows, on which two clicks mark the region that the region
// preview then shows.
#pragma once

#include "browser/capture/CaptureSupport.h"

#include <QImage>
#include <QPoint>
#include <QWidget>

class PicturePanel;
class QPushButton;
class QTimer;
class SkinButton;
class TCapturePicture;

class TfrmQy : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmQy(QWidget *owner);

    TCapturePicture *Image1 = nullptr;
    PicturePanel *suiImagePanel1 = nullptr;
    QPushButton *suiImageButton1 = nullptr;
    QPushButton *suiImageButton2 = nullptr;
    SkinButton *SpeedButton1 = nullptr;
    // Grabs the screen on its first tick, 500 ms after the region command.
    QTimer *Timer1 = nullptr;

    // The selection, in picture pixels.
    bool GuidesOn = false;       // the guide lines follow the mouse
    QPoint GuidePos{-1, -1};     // where they were last drawn; (-1, -1): not yet
    bool Selecting = false;      // the first corner is set, the band follows
    QPoint SelStart, SelLast, SelEnd;

    // The bottom panel's picture: the main window's background.
    void setBackgroundPicture(const QImage &picture);
    void setGrabber(CaptureSupport::Grabber grabber) { m_grabber = std::move(grabber); }

public slots:
    void Timer1Timer();
    void Image1MouseMove(int X, int Y);
    // Any mouse button sets a corner.
    void Image1MouseDown(Qt::MouseButton Button, int X, int Y);
    void suiImageButton1Click();
    void suiImageButton2Click();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void screenGrabbed(QImage picture);
    // Guide lines again, no corner.
    void startSelection();

    CaptureSupport::Grabber m_grabber = CaptureSupport::screenGrabber();
};
