#include "browser/update/sj.h"

#include "browser/common/DialogStyle.h"
#include "browser/common/Pictures.h"
#include "platform/SkinWidgets.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>

namespace {

// The notice's 40 × 40 icon: a white "i" on a blue disc.
QImage noticeIcon()
{
    QImage icon = Pictures::iconDisc();
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(17, 8.5, 6, 6));
    p.drawRoundedRect(QRectF(17, 17, 6, 15), 2, 2);
    return icon;
}

// The strip along the top edge.
QImage topStrip()
{
    QImage strip(299, 6, QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    QLinearGradient g(0, 0, 0, 6);
    g.setColorAt(0, QColor(0x31, 0x69, 0xC6));
    g.setColorAt(1, QColor(0x31, 0x69, 0xC6, 60));
    p.fillRect(strip.rect(), g);
    return strip;
}

} // namespace

TfrmSj::TfrmSj(QWidget *owner)
    : BorderlessDialog(owner)
{
    setStyleSheet(dialogStyleSheet());
    setDesignSize(299, 116);
    cornerCloseButton()->setObjectName(QStringLiteral("suiImageButton13"));
    cornerCloseButton()->setToolTip(QStringLiteral("关闭"));
    cornerCloseButton()->setCursor(Qt::PointingHandCursor);

    Image2 = new PicturePanel(this, PicturePanel::Mode::Stretch);
    Image2->setPicture(topStrip());
    Image2->setGeometry(0, 0, 299, 6);
    Image1 = new PicturePanel(this, PicturePanel::Mode::Unscaled);
    Image1->setPicture(noticeIcon());
    Image1->setGeometry(21, 21, 40, 40);

    labTs = new QLabel(QStringLiteral("当前岚舟已为最新版本！"), this);
    labTs->setObjectName(QStringLiteral("labTs"));
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(14);
    labTs->setFont(font);
    // Colour value 5319701: red 21, green 44, blue 81.
    labTs->setStyleSheet(QStringLiteral("color: rgb(21, 44, 81); background: transparent;"));
    labTs->move(73, 36);

    bbtnOk = new QPushButton(QStringLiteral("确定"), this);
    bbtnOk->setObjectName(QStringLiteral("bbtnOk"));
    bbtnOk->setGeometry(187, 73, 80, 27);
    bbtnOk->setDefault(true);

    connect(bbtnOk, &QPushButton::clicked, this, &TfrmSj::bbtnOkClick);
    connect(cornerCloseButton(), &QAbstractButton::clicked, this, &TfrmSj::suiImageButton13Click);
}

void TfrmSj::showEvent(QShowEvent *event)
{
    // The message is set afresh before each showing; the label grows to it
    // and the window to the label, never below its designed size. A second
    // line (what exactly went wrong) pushes the button down.
    labTs->adjustSize();
    const int width = qMax(299, labTs->x() + labTs->width() + 21);
    const int extra = int(labTs->text().count(QLatin1Char('\n'))) * labTs->fontMetrics().lineSpacing();
    bbtnOk->move(187, 73 + extra);
    if (width != this->width() || 116 + extra != height())
        resize(width, 116 + extra);
    BorderlessDialog::showEvent(event);
    bbtnOk->setFocus();
}

void TfrmSj::resizeEvent(QResizeEvent *event)
{
    BorderlessDialog::resizeEvent(event);
    Image2->setGeometry(0, 0, width(), 6);
    // Anchored to the top right corner.
    cornerCloseButton()->move(width() - 17, 0);
}

void TfrmSj::bbtnOkClick()
{
    accept();
}

void TfrmSj::suiImageButton13Click()
{
    reject();
}
