// The about box: the product line and the service's home page as a link that
// opens it in a new tab while the box stays above the main window.
#pragma once

#include "platform/BorderlessDialog.h"

class QFrame;
class QLabel;
class QPushButton;
class PicturePanel;
class TMainHost;

class Tfrmabout : public BorderlessDialog
{
    Q_OBJECT
public:
    explicit Tfrmabout(TMainHost &host);

    PicturePanel *Image1 = nullptr;
    PicturePanel *suiImagePanel2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *labLz = nullptr;
    QFrame *Bevel1 = nullptr;
    QPushButton *btnOk = nullptr;

public slots:
    void labLzClick();
    void btnOkClick();
    void suiImageButton13Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TMainHost &m_host;
};
