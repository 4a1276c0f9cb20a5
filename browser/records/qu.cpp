/*
 * Asks whether to quit, with a painted question-mark icon, a fixed question and two buttons. 确定
 * sets Answer to "yes" and accepts; 取消 goes through reject, which clears Answer, so Answer reads
 * "yes" only after a confirm.
 */
#include "browser/records/qu.h"

#include "browser/common/DialogStyle.h"
#include "browser/common/Pictures.h"
#include "platform/SkinWidgets.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {

// The prompt's 40 × 40 icon: a white question mark on a blue disc.
QImage questionIcon()
{
    // The mark is centred in a 0,0,40,40 rectangle, so it sits in the middle only while the disc
    // picture is that size.
    QImage icon = Pictures::iconDisc();
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f;
    f.setPixelSize(26);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 40, 40), Qt::AlignCenter, QStringLiteral("?"));
    return icon;
}

} // namespace

TfrmQu::TfrmQu(QWidget *owner)
    : BorderlessDialog(owner)
{
    setStyleSheet(dialogStyleSheet());
    cornerCloseButton()->setToolTip(QStringLiteral("关闭"));
    setDesignSize(300, 130);

    Image1 = new PicturePanel(this, PicturePanel::Mode::Unscaled);
    Image1->setPicture(questionIcon());
    Image1->setGeometry(26, 30, 40, 40);
    Label1 = new QLabel(QStringLiteral("您确定退出岚舟Browser吗？"), this);
    Label1->setGeometry(80, 36, 200, 28);

    bbtnOk = new QPushButton(QStringLiteral("确定"), this);
    bbtnOk->setObjectName(QStringLiteral("bbtnOk"));
    // The two 72-pixel buttons with a 16-pixel gap span 160 pixels; starting at 70 leaves 70 on
    // each side of the 300-pixel dialog.
    bbtnOk->setGeometry(70, 88, 72, 24);
    bbtnOk->setDefault(true);
    bbtnClose = new QPushButton(QStringLiteral("取消"), this);
    bbtnClose->setObjectName(QStringLiteral("bbtnClose"));
    bbtnClose->setGeometry(158, 88, 72, 24);

    connect(bbtnOk, &QPushButton::clicked, this, &TfrmQu::bbtnOkClick);
    connect(bbtnClose, &QPushButton::clicked, this, &TfrmQu::bbtnCloseClick);
    // The corner button of the prompt does nothing.
}

void TfrmQu::showEvent(QShowEvent *event)
{
    BorderlessDialog::showEvent(event);
    // Each showing, not just the first, puts focus on 确定.
    bbtnOk->setFocus();
}

void TfrmQu::bbtnOkClick()
{
    Answer = QStringLiteral("yes");
    accept();
}

void TfrmQu::bbtnCloseClick()
{
    reject();
}

// Escape and 取消 both end here, so a reused dialog never keeps an earlier "yes".
void TfrmQu::reject()
{
    Answer.clear();
    BorderlessDialog::reject();
}
