// The network check: a waiting text and a moving bar for five seconds, then
// the system's verdict on the connection and, two seconds later, the link
// "重新检测" to check again.
#pragma once

#include "platform/BorderlessDialog.h"

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class PicturePanel;

class TfrmP : public BorderlessDialog
{
    Q_OBJECT
public:
    explicit TfrmP(QWidget *owner);

    // Whether the computer is connected; asked once per check. The system's
    // own view unless a test answers instead.
    std::function<bool()> ConnectedState;

    PicturePanel *Image1 = nullptr;
    QLabel *labzt = nullptr;
    PicturePanel *Image2 = nullptr;
    QProgressBar *par = nullptr;
    QPushButton *suiImageButton2 = nullptr;
    // The check: fires once, 5000 ms after a check starts.
    QTimer *Timer1 = nullptr;
    // The waiting animation, every 100 ms.
    QTimer *Timer2 = nullptr;
    // The pause between the verdict and the link, 2000 ms.
    QTimer *Timer3 = nullptr;

public slots:
    void Timer1Timer();
    void Timer2Timer();
    void Timer3Timer();
    void suiImageButton2Click();
    void suiImageButton13Click();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    bool m_shownBefore = false;
};
