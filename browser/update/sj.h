// The update notice "frmSj": one line of news about the online update
// ("当前岚舟已为最新版本！", "网络问题，无法升级！") on the main window's background,
// with "确定".
#pragma once

#include "platform/BorderlessDialog.h"

class QLabel;
class QPushButton;
class PicturePanel;

class TfrmSj : public BorderlessDialog
{
    Q_OBJECT
public:
    explicit TfrmSj(QWidget *owner);

    QLabel *labTs = nullptr;
    PicturePanel *Image1 = nullptr;
    PicturePanel *Image2 = nullptr;
    QPushButton *bbtnOk = nullptr;

public slots:
    void bbtnOkClick();
    void suiImageButton13Click();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};
