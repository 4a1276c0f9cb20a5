/*
 * Builds the password dialog for viewing filed favourites. "确定" and Enter in the edit share one
 * path: LzFav::lookupAddress builds the service address from the host's service site and the typed
 * password, the host opens it in a new tab, and the dialog hides. An exception on that path is
 * logged and leaves the dialog showing. "取消" and the corner button only hide, so the edit keeps
 * its text.
 */
#include "browser/favourites/UnitWdsc.h"

#include "browser/favourites/FavouritesPages.h"
#include "browser/favourites/FavouritesWidgets.h"
#include "browser/common/DialogStyle.h"
#include "browser/common/Pictures.h"
#include "browser/shell/MainHost.h"
#include "platform/SkinWidgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TfrmWdsc::TfrmWdsc(TMainHost &host)
    : BorderlessDialog(host.dialogOwner(), Centre::OnDesktop), m_host(host)
{
    setWindowTitle(QStringLiteral("我的收藏 - Lanzo Browser"));
    setStyleSheet(dialogStyleSheet());
    setDesignSize(377, 146);

    suiImagePanel2 = new PicturePanel(this, PicturePanel::Mode::Unscaled);
    suiImagePanel2->setPicture(Pictures::glyph(QStringLiteral("star"), QSize(48, 48)).toImage());
    suiImagePanel2->setGeometry(16, 34, 48, 48);
    addDragHandle(suiImagePanel2);

    Label1 = new QLabel(QStringLiteral("LZ 请在以下输入加密密码，查看所收藏的网址。"), this);
    Label1->setGeometry(76, 38, 290, 18);
    addDragHandle(Label1);

    edtCheck = FavouritesWidgets::passwordEdit(this, 105, 20);
    edtCheck->move(76, 66);

    suiButton1 = FavouritesWidgets::button(this, QStringLiteral("确定"));
    // The arithmetic takes buttons as 80 wide: "确定" spans x 193 to 273 and "取消" starts at 281,
    // leaving an 8-pixel gap, with both bottoms 14 pixels above the edge.
    suiButton1->move(377 - 2 * 80 - 24, 146 - 27 - 14);
    suiButton2 = FavouritesWidgets::button(this, QStringLiteral("取消"));
    suiButton2->move(377 - 80 - 16, 146 - 27 - 14);

    suiImageButton6 = cornerCloseButton();
    suiImageButton6->setToolTip(QStringLiteral("关闭"));

    setTabOrder(edtCheck, suiButton1);
    setTabOrder(suiButton1, suiButton2);
    // The edit takes focus here so the password can be typed as soon as the dialog appears.
    edtCheck->setFocus();

    connect(suiButton1, &QPushButton::clicked, this, &TfrmWdsc::suiButton1Click);
    connect(suiButton2, &QPushButton::clicked, this, &TfrmWdsc::suiButton2Click);
    connect(suiImageButton6, &QAbstractButton::clicked, this, &TfrmWdsc::suiImageButton6Click);
    connect(edtCheck, &QLineEdit::returnPressed, this, &TfrmWdsc::edtCheckKeyPress);
}

// "确定": the page of the favourites filed under the password opens in a new
// tab and the dialog closes. Should that fail, the dialog stays open.
void TfrmWdsc::suiButton1Click()
{
    try {
        m_host.openInNewTab(LzFav::lookupAddress(m_host.serviceSite(), edtCheck->text()));
        // Hiding comes only after openInNewTab returns, so a throw from either call skips it and
        // the typed password stays for another try.
        hide();
    } catch (const std::exception &e) {
        qWarning("the favourites lookup page could not be opened: %s", e.what());
    }
}

void TfrmWdsc::suiButton2Click()
{
    hide();
}

void TfrmWdsc::suiImageButton6Click()
{
    hide();
}

// Enter in the password edit does what "确定" does.
void TfrmWdsc::edtCheckKeyPress()
{
    // Enter runs the same path as "确定", failure handling included.
    suiButton1Click();
}
