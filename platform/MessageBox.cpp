/*
 * Shows a message box on the borderless dialog and returns the standard button that answered it.
 * show() packs its arguments into a Request; when a hook is set with setHook(), the hook answers
 * that request and no window appears, otherwise a SkinnedBox runs modally. Every way out of the
 * box, whether a button, the corner close button or Esc, ends in done() with a StandardButton
 * value, so the int that exec() returns is cast straight back to the chosen button.
 */
#include "platform/MessageBox.h"

#include "platform/BorderlessDialog.h"
#include "platform/SkinWidgets.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace MessageBox {

static Hook &hook()
{
    // A function-local static: it exists at first use, and one hook serves every later call until
    // setHook() replaces it.
    static Hook h;
    return h;
}

namespace {

// The answer of the corner close button and of Esc: the box's "no".
QMessageBox::StandardButton escapeAnswer(QMessageBox::StandardButtons buttons)
{
    // The order sets the preference: Yes|No gives No, Ok|Cancel gives Cancel, Ok alone gives Ok,
    // and Yes alone finds nothing and gives NoButton.
    for (QMessageBox::StandardButton b : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Abort,
                                          QMessageBox::Close, QMessageBox::Ok}) {
        if (buttons & b)
            return b;
    }
    return QMessageBox::NoButton;
}

// A message box on the dialog base: frameless and rounded, dragged by its
// background, centred on its owner's window (on the screen without one), as
// wide as its text needs within bounds.
class SkinnedBox : public BorderlessDialog
{
public:
    // The owner's top-level window becomes the parent; the box centres on it only when that window
    // is visible, and on the desktop otherwise.
    SkinnedBox(QWidget *owner, const Request &request)
        : BorderlessDialog(owner ? owner->window() : nullptr,
                           owner && owner->window()->isVisible() ? Centre::OnOwner : Centre::OnDesktop)
    {
        setObjectName(QStringLiteral("MessageBox"));
        setWindowTitle(request.caption);
        setStyleSheet(QStringLiteral("SkinnedBox, QDialog#MessageBox { background: #F7F9FC; border: 1px solid #7F9DB9; }"));

        auto *outer = new QVBoxLayout(this);
        // With a fixed size constraint the box takes its layout's size hint and cannot be resized.
        outer->setSizeConstraint(QLayout::SetFixedSize);
        outer->setContentsMargins(16, 10, 16, 14);
        outer->setSpacing(10);

        auto *caption = new QLabel(request.caption, this);
        caption->setObjectName(QStringLiteral("caption"));
        QFont bold = caption->font();
        bold.setBold(true);
        caption->setFont(bold);
        caption->setContentsMargins(0, 0, 24, 0); // clear of the close button
        addDragHandle(caption);
        outer->addWidget(caption);

        auto *body = new QHBoxLayout;
        body->setSpacing(12);
        // SP_CustomBase marks that no standard icon applies: NoIcon and any other value keep it,
        // and no icon label is added.
        QStyle::StandardPixmap standard = QStyle::SP_CustomBase;
        switch (request.icon) {
        case QMessageBox::Information: standard = QStyle::SP_MessageBoxInformation; break;
        case QMessageBox::Warning: standard = QStyle::SP_MessageBoxWarning; break;
        case QMessageBox::Critical: standard = QStyle::SP_MessageBoxCritical; break;
        case QMessageBox::Question: standard = QStyle::SP_MessageBoxQuestion; break;
        default: break;
        }
        const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        const QPixmap icon = standard == QStyle::SP_CustomBase
                                 ? QPixmap()
                                 : style()->standardIcon(standard, nullptr, this).pixmap(iconSize, iconSize);
        if (!icon.isNull()) {
            auto *iconLabel = new QLabel(this);
            iconLabel->setPixmap(icon);
            iconLabel->setAlignment(Qt::AlignTop);
            body->addWidget(iconLabel, 0, Qt::AlignTop);
        }
        auto *text = new QLabel(request.text, this);
        text->setObjectName(QStringLiteral("text"));
        text->setTextFormat(Qt::PlainText);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Long lines wrap at a readable width; short texts keep the box small.
        const int natural = text->fontMetrics().boundingRect(QRect(0, 0, 10000, 10000), 0, request.text).width();
        text->setWordWrap(natural > 420);
        text->setMinimumWidth(qMin(natural, 420) + 2);
        body->addWidget(text, 1);
        outer->addLayout(body);

        // The int cast carries the QMessageBox button flags over as QDialogButtonBox flags, whose
        // values Qt keeps equal.
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::StandardButtons(int(request.buttons)), this);
        buttons->setCenterButtons(true);
        connect(buttons, &QDialogButtonBox::clicked, this, [this, buttons](QAbstractButton *b) {
            // Ending with the clicked button's standard value is what makes exec(), and so show(),
            // return that button.
            done(int(buttons->standardButton(b)));
        });
        outer->addWidget(buttons);
        // The first button in the box's list becomes the default and takes focus, so Enter answers
        // with it.
        if (QPushButton *first = buttons->buttons().isEmpty() ? nullptr
                                 : qobject_cast<QPushButton *>(buttons->buttons().first())) {
            first->setDefault(true);
            first->setFocus();
        }

        const QMessageBox::StandardButton escape = escapeAnswer(request.buttons);
        connect(cornerCloseButton(), &QAbstractButton::clicked, this, [this, escape] { done(int(escape)); });
        m_escape = escape;
    }

    // QDialog sends Esc to reject(); overriding it makes Esc give the same answer as the corner
    // close button rather than QDialog's Rejected code.
    void reject() override { done(int(m_escape)); }

private:
    QMessageBox::StandardButton m_escape = QMessageBox::NoButton;
};

} // namespace

QMessageBox::StandardButton show(QWidget *parent, const QString &text, const QString &caption,
                                 QMessageBox::Icon icon, QMessageBox::StandardButtons buttons)
{
    const Request request{text, caption, icon, buttons};
    if (hook())
        return hook()(request);
    SkinnedBox box(parent, request);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void setHook(Hook h)
{
    hook() = std::move(h);
}

} // namespace MessageBox
