#include "browser/utilities/ping.h"

#include "browser/utilities/ConnectionVerdict.h"
#include "platform/NetworkFacts.h"
#include "platform/SkinWidgets.h"

#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>

namespace {

const QString WaitingText = QStringLiteral("正在进行网络检测,请稍后...");
const QString ConnectedText = QStringLiteral("您的网络正常,爽YY!");
const QString DisconnectedText = QStringLiteral("您的网络已断开,Oh My God!");
constexpr int DesignedPosition = 20;

// The dialog's 60 × 59 picture: a screen with a globe on it.
QImage networkPicture()
{
    QImage image(60, 59, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The screen and its stand.
    p.setPen(QPen(QColor(0x3A, 0x4A, 0x5C), 1.5));
    p.setBrush(QColor(0xE8, 0xEE, 0xF5));
    p.drawRoundedRect(QRectF(4, 4, 52, 38), 4, 4);
    p.setBrush(QColor(0x3A, 0x4A, 0x5C));
    p.drawRect(QRectF(26, 42, 8, 8));
    p.drawRoundedRect(QRectF(16, 50, 28, 5), 2, 2);
    // The globe.
    const QRectF globe(17, 8, 28, 28);
    QLinearGradient sea(globe.topLeft(), globe.bottomRight());
    sea.setColorAt(0, QColor(0x6F, 0xC2, 0xF0));
    sea.setColorAt(1, QColor(0x1F, 0x6F, 0xA8));
    p.setPen(QPen(QColor(0x1F, 0x6F, 0xA8), 1));
    p.setBrush(sea);
    p.drawEllipse(globe);
    p.setPen(QPen(Qt::white, 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(25, 8, 12, 28));
    p.drawLine(QPointF(17, 22), QPointF(45, 22));
    p.drawLine(QPointF(19.5, 15), QPointF(42.5, 15));
    p.drawLine(QPointF(19.5, 29), QPointF(42.5, 29));
    return image;
}

} // namespace

TfrmP::TfrmP(QWidget *owner)
    : BorderlessDialog(owner, Centre::OnOwner, Layer::Ordinary)
{
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(377, 92);
    cornerCloseButton()->setToolTip(QStringLiteral("关闭"));
    cornerCloseButton()->setCursor(Qt::PointingHandCursor);
    ConnectedState = [] { return ConnectionVerdict::connected(NetworkFacts::read()); };

    // The pictures, the label and the bar let the mouse through to the
    // background, which drags the dialog.
    Image1 = new PicturePanel(this);
    Image1->setGeometry(0, 0, 377, 7);
    Image1->setAttribute(Qt::WA_TransparentForMouseEvents);

    labzt = new QLabel(WaitingText, this);
    labzt->setObjectName(QStringLiteral("labzt"));
    QFont labelFont(QStringLiteral("宋体"));
    labelFont.setPixelSize(15);
    labelFont.setBold(true);
    labzt->setFont(labelFont);
    labzt->setAttribute(Qt::WA_TransparentForMouseEvents);
    labzt->move(103, 24);
    labzt->adjustSize();
    // A verdict is as wide as the waiting text or wider.
    labzt->resize(377 - 103 - 8, labzt->height());

    Image2 = new PicturePanel(this, PicturePanel::Mode::Unscaled);
    Image2->setPicture(networkPicture());
    Image2->setGeometry(16, 16, 60, 59);
    Image2->setAttribute(Qt::WA_TransparentForMouseEvents);

    par = new QProgressBar(this);
    par->setObjectName(QStringLiteral("par"));
    par->setGeometry(103, 46, 201, 12);
    par->setOrientation(Qt::Horizontal);
    par->setRange(0, 100);
    par->setValue(DesignedPosition);
    par->setTextVisible(false);
    par->setAttribute(Qt::WA_TransparentForMouseEvents);
    par->setStyleSheet(QStringLiteral(
        "QProgressBar { border: 1px solid rgb(104, 104, 104); background: rgb(239, 235, 222); }"
        "QProgressBar::chunk { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
        "  stop:0 #9FD0F5, stop:0.5 #3D8FD6, stop:1 #2A6FB4); }"));

    suiImageButton2 = new QPushButton(QStringLiteral("重新检测"), this);
    suiImageButton2->setObjectName(QStringLiteral("suiImageButton2"));
    suiImageButton2->setGeometry(287, 67, 80, 22);
    suiImageButton2->setFlat(true);
    suiImageButton2->setCursor(Qt::PointingHandCursor);
    suiImageButton2->setFocusPolicy(Qt::TabFocus);
    QFont linkFont(QStringLiteral("宋体"));
    linkFont.setPixelSize(13);
    linkFont.setUnderline(true);
    suiImageButton2->setFont(linkFont);
    suiImageButton2->setStyleSheet(QStringLiteral("QPushButton { color: blue; background: transparent; border: none; }"));
    suiImageButton2->hide();

    Timer1 = new QTimer(this);
    Timer1->setInterval(5000);
    Timer2 = new QTimer(this);
    Timer2->setInterval(100);
    Timer3 = new QTimer(this);
    Timer3->setInterval(2000);
    Timer3->setSingleShot(true);

    connect(Timer1, &QTimer::timeout, this, &TfrmP::Timer1Timer);
    connect(Timer2, &QTimer::timeout, this, &TfrmP::Timer2Timer);
    connect(Timer3, &QTimer::timeout, this, &TfrmP::Timer3Timer);
    connect(suiImageButton2, &QPushButton::clicked, this, &TfrmP::suiImageButton2Click);
    connect(cornerCloseButton(), &QAbstractButton::clicked, this, &TfrmP::suiImageButton13Click);
}

// Every showing checks afresh: the first from the bar's designed place, a
// later one from 0, as "重新检测" does.
void TfrmP::showEvent(QShowEvent *event)
{
    BorderlessDialog::showEvent(event);
    // The window system showing it again (after its owner was minimised) is
    // no new showing.
    if (event->spontaneous())
        return;
    if (!m_shownBefore) {
        m_shownBefore = true;
        suiImageButton2->hide();
        Timer1->start();
        Timer2->start();
    } else {
        suiImageButton2Click();
    }
}

// A closed dialog checks nothing: its check, its animation and its pause end.
void TfrmP::hideEvent(QHideEvent *event)
{
    BorderlessDialog::hideEvent(event);
    if (event->spontaneous())
        return;
    Timer1->stop();
    Timer2->stop();
    Timer3->stop();
}

// The waiting animation: the bar moves on by 10 and starts again at 100.
void TfrmP::Timer2Timer()
{
    int position = par->value() + 10;
    if (position >= 100)
        position = 0;
    par->setValue(position);
}

// The check: the system's verdict, a full bar, and the link after a pause.
void TfrmP::Timer1Timer()
{
    const bool connected = ConnectedState && ConnectedState();
    labzt->setText(connected ? ConnectedText : DisconnectedText);
    Timer1->stop();
    par->setValue(100);
    Timer2->stop();
    // The pause runs on a timer so that the window keeps answering meanwhile.
    Timer3->start();
}

void TfrmP::Timer3Timer()
{
    suiImageButton2->show();
}

// "重新检测": back to waiting, the bar from 0, the verdict 5000 ms later.
void TfrmP::suiImageButton2Click()
{
    suiImageButton2->hide();
    Timer3->stop();
    Timer1->start();
    Timer2->start();
    par->setVisible(true);
    labzt->setText(WaitingText);
    par->setValue(0);
}

void TfrmP::suiImageButton13Click()
{
    close();
}
