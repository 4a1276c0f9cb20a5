/*
 * Builds the frameless update window and drives it with timers. On the first show it ends the
 * browsers, unless the folder is unwritable; T2 then waits once, after which T1 steps the bar and
 * T3 fires once to run the job. The job's finished signal either quits or shows an outcome text,
 * stopping the bar and revealing the OK and close buttons. Both buttons restart the browser and
 * rename the running updater file before ending. Starting and quitting go through the replaceable
 * startProgram and endProgram.
 */
#include "updater/sjj.h"

#include "platform/SkinWidgets.h"
#include "platform/WindowHelpers.h"
#include "updater/ProgramFolder.h"
#include "updater/SkinProgressBar.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>

#include <cstdio>

namespace {

// The window's fixed pictures, drawn rather than shipped.
QImage backgroundPicture()
{
    // Same size as the window. The two lines at y 72 and 73, one dark over one light, divide the
    // text area from the button row at y 81.
    QImage img(299, 116, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, 116);
    g.setColorAt(0, QColor(0xF4, 0xF8, 0xFD));
    g.setColorAt(0.55, QColor(0xE2, 0xEC, 0xF8));
    g.setColorAt(1, QColor(0xC8, 0xDA, 0xF0));
    p.fillRect(img.rect(), g);
    p.setPen(QColor(0x9D, 0xB8, 0xDA));
    p.drawLine(12, 72, 286, 72);
    p.setPen(QColor(255, 255, 255, 200));
    p.drawLine(12, 73, 286, 73);
    return img;
}

QPixmap stripPicture()
{
    QPixmap pm(299, 6);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 0, 6);
    g.setColorAt(0, QColor(0x4A, 0x7E, 0xC4));
    g.setColorAt(1, QColor(0x23, 0x4F, 0x8E));
    p.fillRect(pm.rect(), g);
    return pm;
}

// An open box with an arrow going into it: the update being put in place.
QPixmap iconPicture()
{
    // Filled transparent first, so only the box and arrow show over the background; 42x32 matches
    // Image1's geometry.
    QPixmap pm(42, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient box(0, 14, 0, 31);
    box.setColorAt(0, QColor(0x5B, 0x9B, 0xE0));
    box.setColorAt(1, QColor(0x23, 0x5C, 0xA8));
    p.setPen(QPen(QColor(0x1B, 0x44, 0x7E), 1));
    p.setBrush(box);
    // The half-pixel offsets put the 1-pixel pen on pixel centres, so the outline stays sharp with
    // antialiasing.
    p.drawRoundedRect(QRectF(4.5, 15.5, 33, 15), 3, 3);
    QPainterPath arrow;
    // The shaft runs at x 17 to 25 down to y 11. The head widens to x 11 to 31 and meets at (21,
    // 22), drawn over the box, whose top is y 15.5.
    arrow.moveTo(17, 1);
    arrow.lineTo(25, 1);
    arrow.lineTo(25, 11);
    arrow.lineTo(31, 11);
    arrow.lineTo(21, 22);
    arrow.lineTo(11, 11);
    arrow.lineTo(17, 11);
    arrow.closeSubpath();
    QLinearGradient green(0, 0, 0, 22);
    green.setColorAt(0, QColor(0x7C, 0xD3, 0x5A));
    green.setColorAt(1, QColor(0x2E, 0x9A, 0x2A));
    p.setPen(QPen(QColor(0x1E, 0x6E, 0x1C), 1));
    p.setBrush(green);
    p.drawPath(arrow);
    return pm;
}

QPixmap barPicture()
{
    QPixmap pm(180, 10);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 0, 10);
    g.setColorAt(0, QColor(0x9C, 0xD8, 0x7A));
    g.setColorAt(0.5, QColor(0x4C, 0xB0, 0x3A));
    g.setColorAt(1, QColor(0x2F, 0x8A, 0x24));
    p.fillRect(pm.rect(), g);
    return pm;
}

// A button drawn as a picture: a rounded, shaded plate with its caption.
class ImageButton : public QAbstractButton
{
public:
    explicit ImageButton(QWidget *parent) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        // WA_Hover makes the button repaint when the pointer enters and leaves, so underMouse()
        // and the lit colours follow the pointer.
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Lit means hovered but not pressed. Pressed has its own darker top colour, and either
        // state turns the border blue.
        const bool lit = underMouse() && !isDown();
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(0, isDown() ? QColor(0xC4, 0xD6, 0xEE) : lit ? QColor(0xFF, 0xFF, 0xFF) : QColor(0xFA, 0xFC, 0xFF));
        g.setColorAt(1, isDown() ? QColor(0xE6, 0xEE, 0xF8) : lit ? QColor(0xD6, 0xE6, 0xFA) : QColor(0xC9, 0xDB, 0xF1));
        p.setPen(lit || isDown() ? QColor(0x31, 0x69, 0xC6) : QColor(0x6F, 0x8F, 0xBA));
        p.setBrush(g);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        p.setPen(QColor(0x15, 0x2C, 0x51));
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

QFont songTi(int pixels)
{
    QFont f;
    // Qt tries these families in order, so the same serif look is kept where the first is not
    // installed.
    f.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC"),
                   QStringLiteral("Noto Sans CJK SC")});
    f.setPixelSize(pixels);
    return f;
}

} // namespace

TfrmSjj::TfrmSjj(const QString &programFolder, Timings timings)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_folder(programFolder)
{
    setObjectName(QStringLiteral("frmSjj"));
    setFixedSize(299, 116);
    // Fixed size and position; the window has no frame, so dragging its background is the only way
    // to move it.
    move(470, 315);

    imgP = new PicturePanel(this, PicturePanel::Mode::Stretch);
    imgP->setObjectName(QStringLiteral("imgP"));
    imgP->setGeometry(rect());
    imgP->setPicture(backgroundPicture());
    // The window is dragged by its background.
    WindowHelpers::enableDragMove(imgP, this);
    WindowHelpers::enableDragMove(this, this);

    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(0, 0, 299, 6);
    Image2->setPixmap(stripPicture());

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(21, 21, 42, 32);
    Image1->setPixmap(iconPicture());
    // Mouse events pass through the icon, the label and the bar to the background below, so a
    // press there also drags the window.
    Image1->setAttribute(Qt::WA_TransparentForMouseEvents);

    labTs = new QLabel(SjjTexts::working, this);
    labTs->setObjectName(QStringLiteral("labTs"));
    labTs->setFont(songTi(14));
    labTs->setStyleSheet(QStringLiteral("color: rgb(21, 44, 81); background: transparent;"));
    labTs->setAttribute(Qt::WA_TransparentForMouseEvents);
    labTs->move(73, 24);
    labTs->adjustSize();

    par = new SkinProgressBar(this);
    par->setObjectName(QStringLiteral("par"));
    par->setGeometry(74, 46, 180, 12);
    par->setRange(0, 100);
    par->setPosition(20);
    par->setBorderColor(QColor(104, 104, 104));
    par->setColor(QColor(239, 235, 222));
    par->setBarPicture(barPicture());
    par->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto *ok = new ImageButton(this);
    ok->setObjectName(QStringLiteral("bbtnOk"));
    ok->setText(QStringLiteral("确定"));
    ok->setFont(songTi(12));
    ok->setGeometry(195, 81, 80, 27);
    ok->hide();
    bbtnOk = ok;
    connect(bbtnOk, &QAbstractButton::clicked, this, &TfrmSjj::bbtnOkClick);

    auto *close = new SkinButton(this);
    close->setObjectName(QStringLiteral("btnc"));
    setCloseButtonPictures(close);
    close->setGeometry(282, 0, 16, 16);
    close->setToolTip(QStringLiteral("关闭"));
    close->setCursor(Qt::PointingHandCursor);
    close->hide();
    btnc = close;
    connect(btnc, &QAbstractButton::clicked, this, &TfrmSjj::btncClick);

    T2 = new QTimer(this);
    T2->setInterval(timings.t2);
    connect(T2, &QTimer::timeout, this, &TfrmSjj::T2Timer);
    T1 = new QTimer(this);
    T1->setInterval(timings.t1);
    connect(T1, &QTimer::timeout, this, &TfrmSjj::T1Timer);
    T3 = new QTimer(this);
    T3->setInterval(timings.t3);
    connect(T3, &QTimer::timeout, this, &TfrmSjj::T3Timer);

    // The browser is started detached so it outlives the updater; quitting ends the event loop.
    // Tests may replace both.
    startProgram = [](const QString &program) { QProcess::startDetached(program, {}); };
    endProgram = [] { QCoreApplication::quit(); };
}

void TfrmSjj::setJob(TUpdateJob *job)
{
    m_job = job;
    connect(job, &TUpdateJob::finished, this, &TfrmSjj::jobFinished);
}

void TfrmSjj::setFolderUnwritable()
{
    m_unwritable = true;
}

void TfrmSjj::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // showEvent runs on every show; m_shown limits FormShow, and with it the ending of browsers,
    // to the first one.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TfrmSjj::FormShow()
{
    WindowHelpers::setRoundedRegion(this, 10);
    if (m_unwritable) {
        // Nothing is ended and nothing changes: the system's package manager
        // owns this folder.
        par->hide();
        labTs->setWordWrap(true);
        // The width runs from the label's x 73 to 12 pixels short of the right edge, 299 - 73 - 12
        // = 214, so the long message wraps.
        labTs->setFixedWidth(299 - 73 - 12);
        showOutcome(SjjTexts::unwritable);
        return;
    }
    // m_job is a QPointer that becomes null if the job is destroyed; then nothing is ended, and
    // T3Timer runs nothing.
    if (m_job)
        m_job->endBrowsers();
    T2->start();
}

void TfrmSjj::T2Timer()
{
    T2->stop();
    T1->start();
    // T1 and T3 start together, so the job runs t3 ms into the animation, 1000 ms by default,
    // while the bar keeps moving.
    T3->start();
}

void TfrmSjj::T1Timer()
{
    int position = par->position() + 30;
    // The bar wraps instead of stopping. From the starting 20 it shows 50 and 80; 110 becomes 0,
    // then 30, 60, 90, and 120 becomes 0 again.
    if (position >= 100)
        position = 0;
    par->setPosition(position);
}

void TfrmSjj::T3Timer()
{
    // Stopped first, so the job runs only once.
    T3->stop();
    if (m_job)
        m_job->run();
}

void TfrmSjj::jobFinished(TUpdateJob::Outcome outcome, const QString &detail)
{
    // The detail goes only to stderr; the window shows the fixed text for the outcome.
    if (!detail.isEmpty())
        std::fprintf(stderr, "lzup: %s\n", qPrintable(detail));
    switch (outcome) {
    case TUpdateJob::Outcome::Quit:
        // Quit ends at once: no outcome is shown, no browser is started and no file is renamed.
        endProgram();
        return;
    case TUpdateJob::Outcome::Updated:
        // Fills the bar; showOutcome stops T1, so the bar stays full.
        par->setPosition(100);
        showOutcome(SjjTexts::done);
        return;
    case TUpdateJob::Outcome::NetworkFailure:
        showOutcome(SjjTexts::network);
        return;
    case TUpdateJob::Outcome::DiskFull:
        showOutcome(SjjTexts::diskFull);
        return;
    case TUpdateJob::Outcome::LocalFailure:
        showOutcome(SjjTexts::failed);
        return;
    }
}

void TfrmSjj::showOutcome(const QString &text)
{
    T1->stop();
    labTs->setText(text);
    labTs->adjustSize();
    bbtnOk->show();
    btnc->show();
    bbtnOk->setFocus();
}

// "确定": the browser (new, or the old one after a failure) starts again and
// the updater puts its file back under the name the next check looks for.
void TfrmSjj::bbtnOkClick()
{
    close();
    // For an unwritable folder both steps are skipped: no browser was ended, and the folder is
    // left untouched.
    if (!m_unwritable) {
        startProgram(m_folder + ProgramFiles::browser);
        // Replaces a "lzup.dll" fetched beside us: this file is the one that ran.
        DurableFile::rename(m_folder + ProgramFiles::updaterRunning, m_folder + ProgramFiles::updaterKept);
    }
    endProgram();
}

void TfrmSjj::btncClick()
{
    // The close button behaves exactly like OK.
    bbtnOkClick();
}
