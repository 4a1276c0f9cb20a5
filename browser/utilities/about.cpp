/*
 * Builds the about box as a borderless, application-modal dialog; the base class is asked to
 * centre it on the desktop and keep it on top. The box shows a drawn product icon, a product line
 * and the service site's start page as an underlined label. The box widens past its designed width
 * when that address needs room. A left-click released on the address goes through this dialog's
 * event filter to labLzClick, which opens the address in a new tab of the host and raises the box
 * again. OK and the corner button both close it.
 */
#include "browser/utilities/about.h"

#include "browser/common/DialogStyle.h"
#include "browser/shell/MainHost.h"
#include "browser/common/ServiceSite.h"
#include "platform/SkinWidgets.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace {

// The height is always this; the width is only a minimum.
constexpr int DesignWidth = 408;
constexpr int DesignHeight = 237;

// The product's 48 × 48 icon: a white "岚" on a blue rounded square.
QImage productIcon()
{
    // A transparent premultiplied image, so the corners outside the rounded square stay clear.
    QImage icon(48, 48, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, 0, 48);
    fill.setColorAt(0, QColor(0x4A, 0x8F, 0xD8));
    fill.setColorAt(1, QColor(0x15, 0x2C, 0x51));
    p.setPen(QPen(QColor(0x10, 0x24, 0x3E), 1));
    p.setBrush(fill);
    // The 1.5 inset keeps the 1-pixel stroke inside the image: 1.5 + 45 = 46.5, and half the
    // stroke reaches 47, which is under 48.
    p.drawRoundedRect(QRectF(1.5, 1.5, 45, 45), 9, 9);
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(30);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    // The glyph is centred in the full 48 × 48 square, not in the inset one.
    p.drawText(QRect(0, 0, 48, 48), Qt::AlignCenter, QStringLiteral("岚"));
    return icon;
}

} // namespace

Tfrmabout::Tfrmabout(TMainHost &host)
    : BorderlessDialog(host.dialogOwner(), Centre::OnDesktop, Layer::OnTop), m_host(host)
{
    setWindowTitle(QStringLiteral("关于 - Lanzo Browser"));
    setWindowModality(Qt::ApplicationModal);
    setStyleSheet(dialogStyleSheet());
    QFont songFont(QStringLiteral("宋体"));
    songFont.setPixelSize(13);
    setFont(songFont);
    cornerCloseButton()->setToolTip(QStringLiteral("关闭"));
    cornerCloseButton()->setCursor(Qt::PointingHandCursor);

    // The pictures and the product line let the mouse through to the
    // background, which drags the box.
    Image1 = new PicturePanel(this);
    Image1->setGeometry(0, 0, DesignWidth, 7);
    Image1->setAttribute(Qt::WA_TransparentForMouseEvents);

    suiImagePanel2 = new PicturePanel(this, PicturePanel::Mode::Stretch);
    suiImagePanel2->setPicture(productIcon());
    suiImagePanel2->setGeometry(16, 14, 48, 48);
    suiImagePanel2->setAttribute(Qt::WA_TransparentForMouseEvents);

    Label3 = new QLabel(QStringLiteral("岚舟Browser(2014“你懂的”绿色版浏览器)  "), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setStyleSheet(QStringLiteral("color: rgb(21, 44, 81); background: transparent;"));
    Label3->move(77, 27);
    Label3->adjustSize();
    Label3->setAttribute(Qt::WA_TransparentForMouseEvents);

    // Plain text, so an address is shown literally and never read as markup. labLzClick opens this
    // same text, so what is shown is what opens.
    labLz = new QLabel(startPageAddress(host.serviceSite()), this);
    labLz->setObjectName(QStringLiteral("labLz"));
    labLz->setTextFormat(Qt::PlainText);
    labLz->setStyleSheet(QStringLiteral("color: blue; background: transparent;"));
    QFont linkFont = songFont;
    linkFont.setUnderline(true);
    labLz->setFont(linkFont);
    labLz->setCursor(Qt::PointingHandCursor);
    labLz->move(77, 57);
    labLz->adjustSize();
    // Mouse events on the label are seen first by this dialog's eventFilter.
    labLz->installEventFilter(this);

    Bevel1 = new QFrame(this);
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    // One pixel wider than the box; the resize below keeps that one-pixel overhang at any width.
    Bevel1->setGeometry(0, 117, 409, 2);

    btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setGeometry(296, 192, 80, 27);
    btnOk->setDefault(true);

    // The box grows to show the whole address of a long service site.
    const int width = qMax(DesignWidth, labLz->geometry().right() + 17);
    // Fixed, so the user cannot resize the box.
    setFixedSize(width, DesignHeight);
    Image1->resize(width, 7);
    Bevel1->resize(width + 1, 2);

    connect(btnOk, &QPushButton::clicked, this, &Tfrmabout::btnOkClick);
    connect(cornerCloseButton(), &QAbstractButton::clicked, this, &Tfrmabout::suiImageButton13Click);
}

bool Tfrmabout::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == labLz && event->type() == QEvent::MouseButtonRelease) {
        auto *e = static_cast<QMouseEvent *>(event);
        // Only a left-button release inside the label opens the address; releasing after dragging
        // off the label does nothing. Returning true consumes the event.
        if (e->button() == Qt::LeftButton && labLz->rect().contains(e->position().toPoint())) {
            labLzClick();
            return true;
        }
    }
    // All other events go on to the base dialog's filter.
    return BorderlessDialog::eventFilter(watched, event);
}

// The home page in a new tab, even when one shows it already; the box stays
// open above the main window.
void Tfrmabout::labLzClick()
{
    // The label's text is the address opened.
    m_host.openInNewTab(labLz->text());
    raise();
}

void Tfrmabout::btnOkClick()
{
    close();
}

void Tfrmabout::suiImageButton13Click()
{
    // The corner button closes the box just as OK does.
    close();
}
