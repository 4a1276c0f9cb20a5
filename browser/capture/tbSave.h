// The capture preview "frmtbSave": the whole screen fitted into a window
// that covers the screen, or a region unscaled at the region's size, above a
// bottom panel with " 保存" and "取肖".
#pragma once

#include <QImage>
#include <QWidget>

class PicturePanel;
class QPushButton;
class SkinButton;
class TCapturePicture;

class TfrmtbSave : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmtbSave(QWidget *owner);

    TCapturePicture *imgTbSave = nullptr;
    PicturePanel *suiImagePanel1 = nullptr;
    QPushButton *suiImageButton1 = nullptr;
    QPushButton *suiImageButton2 = nullptr;
    SkinButton *SpeedButton1 = nullptr;

    // The bottom panel's picture (the whole-screen preview takes the main
    // window's background; the region preview stays plain white).
    void setBackgroundPicture(const QImage &picture);

    // The whole screen, fitted into the area above the bottom panel of a
    // window that covers the screen, above over (which is on the screen).
    void showWholeScreen(QImage picture, QWidget *over);
    // A region, unscaled, in a window of the region's size (at least the
    // size that shows the buttons whole) centred over and above over.
    void showRegion(QImage picture, QWidget *over);

public slots:
    void suiImageButton1Click();
    void suiImageButton2Click();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};
