/*
 * Starts the bar hidden. offer() sets the label's text from a count, shows the bar and places its
 * children by hand, and each resize places them again. Clicks on the two buttons go out as
 * restoreClicked and declineClicked; the bar neither hides itself on a click nor lays out its
 * parent.
 */
#include "browser/shell/RestoreBar.h"

#include <QLabel>
#include <QPushButton>

TRestoreBar::TRestoreBar(QWidget *parent)
    : QWidget(parent)
{
    // The style sheet's #RestoreBar rule matches this name.
    setObjectName(QStringLiteral("RestoreBar"));
    // Without this a plain QWidget does not paint the style sheet's background.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral(
        "#RestoreBar { background: #FFF8D6; border-bottom: 1px solid #E0C860; }"
        "QLabel { color: #333333; }"
        "QPushButton { background: white; color: navy; border: 1px solid #A0A0A0; border-radius: 3px;"
        "  padding: 1px 10px; }"
        "QPushButton:hover { border-color: #3169C6; }"));
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("lblRestore"));
    btnRestore = new QPushButton(QStringLiteral("恢复"), this);
    btnRestore->setObjectName(QStringLiteral("btnRestore"));
    btnDecline = new QPushButton(QStringLiteral("不用了"), this);
    btnDecline->setObjectName(QStringLiteral("btnDecline"));
    for (QPushButton *button : {btnRestore, btnDecline}) {
        button->setCursor(Qt::PointingHandCursor);
        button->setAutoDefault(false);
    }
    connect(btnRestore, &QPushButton::clicked, this, &TRestoreBar::restoreClicked);
    connect(btnDecline, &QPushButton::clicked, this, &TRestoreBar::declineClicked);
    hide();
}

void TRestoreBar::offer(int count)
{
    m_label->setText(QStringLiteral("恢复上次未关闭的 %1 个网页").arg(count));
    setAccessibleName(m_label->text());
    show();
    // The new text changes the label's size hint, so the buttons are placed again.
    layOut();
}

QString TRestoreBar::text() const
{
    return m_label->text();
}

void TRestoreBar::resizeEvent(QResizeEvent *)
{
    layOut();
}

// The buttons follow the text at fixed places, so that a long count never
// pushes them out of reach.
void TRestoreBar::layOut()
{
    // With a label hint of 200 the label keeps 260 and the buttons sit at x 272 and 344; with a
    // hint of 300 it gets 316 and the buttons sit at 328 and 400, 8 apart.
    const int labelWidth = qMax(260, m_label->sizeHint().width() + 16);
    m_label->setGeometry(12, 0, labelWidth, BarHeight);
    btnRestore->setGeometry(12 + labelWidth, 4, 64, BarHeight - 8);
    btnDecline->setGeometry(12 + labelWidth + 72, 4, 72, BarHeight - 8);
}
