/*
 * Skinned widgets. PicturePanel draws a PanelPicture, which is either an image or a drawing
 * callback, stretched over the panel or unscaled from its corner. It keeps the rendered pixels of
 * a drawing as rectangles tied to the panel's size and device pixel ratio. SkinButton picks one of
 * three pixmaps by press and hover state and can add a caption. A panel is clickable only while
 * something is connected to clicked(); that one test decides its accessible role, name and
 * actions, and whether press keys click it. Both widgets share the dotted focus frame and the
 * press-key test.
 */
#include "platform/SkinWidgets.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMenu>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace {

// What a screen reader gets of a panel: a panel that answers clicks is a
// button that can be pressed; any other stays a plain part of the window.
class PicturePanelAccessible : public QAccessibleWidget
{
public:
    explicit PicturePanelAccessible(PicturePanel *panel) : QAccessibleWidget(panel) {}

    QAccessible::Role role() const override
    {
        // The role follows the connections at the moment it is asked, so the same panel can change
        // between button and plain widget.
        return panel()->isClickable() ? QAccessible::Button : QAccessibleWidget::role();
    }

    // A button's own hint or text names it before the box it stands in.
    QString text(QAccessible::Text t) const override
    {
        // Only the Name text of a clickable panel with no explicit accessible name falls back to
        // the hint, then the caption; the base implementation answers every other case.
        if (t == QAccessible::Name && panel()->isClickable() && panel()->accessibleName().isEmpty()) {
            if (!panel()->toolTip().isEmpty())
                return panel()->toolTip();
            if (!panel()->text().isEmpty())
                return panel()->text();
        }
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        // Prepended so that pressing is the first action offered.
        if (panel()->isClickable())
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString &actionName) override
    {
        // Clickability is checked again because a connection may be gone since the action list was
        // read.
        if (actionName == pressAction() && panel()->isClickable())
            panel()->click();
        else
            QAccessibleWidget::doAction(actionName);
    }

private:
    // widget() is the panel given to the constructor, so the cast always holds.
    PicturePanel *panel() const { return static_cast<PicturePanel *>(widget()); }
};

QAccessibleInterface *skinAccessibleFactory(const QString &className, QObject *object)
{
    // Returning null leaves the object to Qt's other factories or its default interface.
    if (className == QLatin1String("PicturePanel") && object && object->isWidgetType())
        return new PicturePanelAccessible(static_cast<PicturePanel *>(object));
    return nullptr;
}

// The dotted frame of a control that has the keyboard focus: dark, so that
// it shows on the light skins, where the style's own pale frame does not.
void drawFocusFrame(QWidget *w, QPainter &p)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x0A, 0x24, 0x6A), 1, Qt::DotLine));
    // Shrinking by one pixel keeps the one-pixel rectangle's right and bottom edges inside the
    // widget: a 20 × 20 widget gets a frame from 0 to 19.
    p.drawRect(w->rect().adjusted(0, 0, -1, -1));
    p.restore();
}

// Space, Return or Enter without a modifier: the keys that press a button.
bool isPressKey(const QKeyEvent *event)
{
    // The keypad's Enter carries KeypadModifier; stripping it lets that key count as unmodified.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    return modifiers == Qt::NoModifier && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter);
}

} // namespace

PicturePanel::PicturePanel(QWidget *parent, Mode mode)
    : QWidget(parent), m_mode(mode)
{
    // A function-local static, so the factory is installed once, when the first panel is built.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(skinAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
}

bool PicturePanel::isClickable() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&PicturePanel::clicked));
}

void PicturePanel::click()
{
    emit clicked();
}

void PicturePanel::keyPressEvent(QKeyEvent *event)
{
    // Other keys go to the base handler, which passes them on to the parent.
    if (isClickable() && isPressKey(event)) {
        click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PanelPicture::draw(QPainter &painter, const QRectF &target) const
{
    // A drawing takes precedence over any image.
    if (m_drawing) {
        m_drawing(painter, target);
    } else if (!m_image.isNull()) {
        // Stretched as it is drawn, only where the paint reaches: the
        // raster engine's unsmoothed scaling makes no copy.
        painter.drawImage(target, m_image, QRectF(m_image.rect()));
    }
}

QImage PanelPicture::toImage() const
{
    if (!m_drawing)
        return m_image;
    // A drawing is rendered at its own size onto opaque white, so transparent parts of it come
    // back white.
    QImage image(m_size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    m_drawing(p, QRectF(image.rect()));
    return image;
}

void PicturePanel::setPicture(const PanelPicture &picture)
{
    // The cached pieces show the old picture, so they go before the new one is stored.
    forgetPieces();
    m_picture = picture;
    update();
}

void PicturePanel::setMode(Mode mode)
{
    // The mode changes the target rectangle, so the cached pieces no longer match.
    forgetPieces();
    m_mode = mode;
    update();
}

void PicturePanel::setText(const QString &text)
{
    // The text is not part of the cached pieces; it is drawn on every paint, so they stay valid.
    m_text = text;
    update();
}

void PicturePanel::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    if (!m_picture.isNull()) {
        // Unscaled: a 100 × 50 picture in a 300 × 200 panel fills only the top-left 100 × 50, and
        // the rest shows the parent.
        const QRectF target = m_mode == Mode::Stretch ? QRectF(rect())
                                                      : QRectF(QPointF(0, 0), QSizeF(m_picture.size()));
        if (m_picture.isDrawing()) {
            paintDrawing(p, event->region(), target);
        } else {
            // Only where the paint reaches: a copy kept at the panel's size
            // cost a maximised window 2-8 MB.
            p.setClipRegion(event->region());
            m_picture.draw(p, target);
        }
    }
    if (!m_text.isEmpty()) {
        p.setPen(Qt::black);
        p.drawText(rect(), Qt::AlignCenter, m_text);
    }
    if (hasFocus()) {
        // The image branch clipped the painter to the paint region; turning clipping off lets the
        // frame reach all four edges.
        p.setClipping(false);
        drawFocusFrame(this, p);
    }
}

void PicturePanel::paintDrawing(QPainter &p, const QRegion &region, const QRectF &target)
{
    const qreal ratio = devicePixelRatioF();
    // The pieces hold device pixels for one size and ratio; any change to either makes all of them
    // useless.
    if (m_piecesSize != size() || m_piecesRatio != ratio) {
        forgetPieces();
        m_piecesSize = size();
        m_piecesRatio = ratio;
    }
    const QRegion wanted = region & rect();
    QRegion missing = wanted - m_covered;
    if (!missing.isEmpty()) {
        // Example: 60 pieces plus 5 missing rectangles makes 65, above 64, so everything is
        // dropped and the whole wanted region is drawn again.
        if (m_pieces.size() + missing.rectCount() > MaxPieces) {
            forgetPieces();
            missing = wanted;
        }
        // Each missing rectangle is drawn on its own, at its own size: one
        // drawing over their bounds would take a picture of the whole window
        // for the bars above and below the page.
        for (const QRect &r : missing) {
            // The image is sized in device pixels: a 100 × 40 rectangle at ratio 1.5 gets 150 ×
            // 60; the ratio set on it lets painting use logical coordinates.
            QImage pixels(r.size() * ratio, QImage::Format_ARGB32_Premultiplied);
            pixels.setDevicePixelRatio(ratio);
            pixels.fill(Qt::transparent);
            {
                QPainter sp(&pixels);
                // The shift and clip render just this rectangle's part, while the target stays the
                // whole picture, so the pieces join as one full drawing would.
                sp.translate(-r.topLeft());
                sp.setClipRect(r);
                m_picture.draw(sp, target);
            }
            m_pieces.append({r, std::move(pixels)});
        }
        // Region rectangles never overlap, and missing excludes m_covered, so the pieces never
        // overlap either.
        m_covered += missing;
    }
    for (const Piece &piece : std::as_const(m_pieces)) {
        const QRegion part = wanted & piece.rect;
        if (part.isEmpty())
            continue;
        p.save();
        p.setClipRegion(part);
        // The image's device pixel ratio makes it cover exactly piece.rect in logical pixels.
        p.drawImage(piece.rect.topLeft(), piece.pixels);
        p.restore();
    }
}

void PicturePanel::forgetPieces()
{
    // Both are cleared together, so m_covered always describes exactly the kept pieces.
    m_pieces.clear();
    m_covered = QRegion();
}

void PicturePanel::mouseReleaseEvent(QMouseEvent *event)
{
    // Only a left-button release inside the panel clicks; the base handler runs in every case.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QWidget::mouseReleaseEvent(event);
}

// SourceAtop paints only where the source already has alpha, so the glyph's shape stays and its
// colour shifts by strength, an alpha from 0 to 1.
static QPixmap tinted(const QPixmap &source, const QColor &colour, qreal strength)
{
    if (source.isNull())
        return source;
    QPixmap out = source;
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    QColor c = colour;
    c.setAlphaF(strength);
    p.fillRect(out.rect(), c);
    return out;
}

SkinButton::SkinButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    // No focus by default; an owner that sets a focus policy gets the frame and the press keys.
    setFocusPolicy(Qt::NoFocus);
}

void SkinButton::setGlyph(const QPixmap &glyph)
{
    // Normal is the glyph unchanged, hover is lit with 35 % white, and pressed is darkened with 30
    // % black.
    setPictures(glyph, tinted(glyph, Qt::white, 0.35), tinted(glyph, Qt::black, 0.3));
}

void SkinButton::setPictures(const QPixmap &normal, const QPixmap &hover, const QPixmap &pressed)
{
    m_normal = normal;
    m_hover = hover;
    m_pressed = pressed;
    update();
}

QSize SkinButton::sizeHint() const
{
    // Example: a 16 × 16 glyph with a caption 40 pixels wide gives 62 × 16; a button with neither
    // gets the 16 × 16 minimum.
    QSize s = m_normal.isNull() ? QSize(0, 0) : m_normal.deviceIndependentSize().toSize();
    if (!text().isEmpty())
        s.rwidth() += fontMetrics().horizontalAdvance(text()) + 6;
    return s.expandedTo(QSize(16, 16));
}

bool SkinButton::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTipChange) {
        const QString name = accessibleName();
        // The hint replaces the name only while the name is empty or is still the one last taken
        // from a hint, so a name set by the owner survives later hints.
        if (name.isEmpty() || name == m_nameFromHint) {
            m_nameFromHint = toolTip();
            setAccessibleName(m_nameFromHint);
        }
    }
    return QAbstractButton::event(event);
}

void SkinButton::keyPressEvent(QKeyEvent *event)
{
    // Space is the button's own key; Enter presses it too, as it would a
    // toolbar button of the desktop.
    if (isPressKey(event) && event->key() != Qt::Key_Space) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void SkinButton::enterEvent(QEnterEvent *)
{
    m_hovered = true;
    update();
}

void SkinButton::leaveEvent(QEvent *)
{
    m_hovered = false;
    update();
}

void SkinButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Pressed wins over hover, and hover over normal; an empty pixmap in the chosen slot draws
    // nothing.
    const QPixmap &pic = isDown() ? m_pressed : (m_hovered ? m_hover : m_normal);
    const bool hasText = !text().isEmpty();

    // A plain square frame appears only on a button with neither caption nor normal picture; a
    // captioned button gets the rounded, translucent plate below, more opaque while down.
    if (m_frameOnHover && (m_hovered || isDown()) && !hasText && m_normal.isNull()) {
        p.setPen(QColor(0x31, 0x69, 0xC6));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    if (hasText && m_frameOnHover && (m_hovered || isDown())) {
        p.setPen(QColor(0x31, 0x69, 0xC6));
        p.setBrush(QColor(255, 255, 255, isDown() ? 120 : 70));
        p.drawRoundedRect(rect().adjusted(0, 0, -1, -1), 3, 3);
    }

    QRect textRect = rect();
    if (!pic.isNull()) {
        // The picture is bounded to the button's size and scaled down smoothly when it is larger.
        const QSize ps = pic.deviceIndependentSize().toSize().boundedTo(size());
        QRect pr(QPoint(0, 0), ps);
        if (!hasText)
            pr.moveCenter(rect().center());
        else if (m_glyphRight) {
            // Example: with a 16-pixel glyph on the left, the glyph spans 4 to 19 and the caption
            // starts at 21.
            pr.moveTopRight(QPoint(width() - 4, (height() - ps.height()) / 2));
            textRect.setRight(pr.left() - 2);
        } else {
            pr.moveTopLeft(QPoint(4, (height() - ps.height()) / 2));
            textRect.setLeft(pr.right() + 2);
        }
        p.drawPixmap(pr, pic);
    }
    if (hasText) {
        // A disabled caption is gray whatever text colour was set.
        p.setPen(isEnabled() ? m_textColor : QColor(Qt::gray));
        p.setFont(font());
        p.drawText(textRect, Qt::AlignCenter, text());
    }
    if (hasFocus())
        drawFocusFrame(this, p);
}

void styleMenu(QMenu *menu, const MenuColours &c)
{
    // The four placeholders take the colours' #rrggbb names, in the order of MenuColours.
    menu->setStyleSheet(QStringLiteral(
        "QMenu { background: white; color: black; border: 1px solid black; padding: 1px; }"
        "QMenu::item { height: 21px; padding: 0px 24px 0px 32px; margin: 0px;"
        "  background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 white, stop:0.999 white);"
        "  border: 1px solid transparent; }"
        "QMenu::item:selected { color: %1;"
        "  background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %2, stop:1 %3);"
        "  border: 1px solid %4; }"
        "QMenu::item:disabled { color: #848284; }"
        "QMenu::separator { height: 1px; background: #848284; margin: 2px 0px 2px 26px; }"
        "QMenu::indicator { width: 14px; height: 14px; left: 6px; }")
        .arg(c.selectedText.name(), c.selectedBackground.name(), c.selectedBackgroundEnd.name(),
             c.selectedBorder.name()));
}

namespace {

QPixmap closeGlyph(const QColor &fill)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(fill.darker(150));
    p.setBrush(fill);
    // The half-pixel inset puts the antialiased one-pixel border on pixel centres within the 16 ×
    // 16 pixmap.
    p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(5, 5), QPointF(11, 11));
    p.drawLine(QPointF(11, 5), QPointF(5, 11));
    return pm;
}

} // namespace

void setCloseButtonPictures(SkinButton *button)
{
    // The same glyph in three fills: normal, lighter for hover, darker for pressed.
    button->setPictures(closeGlyph(QColor(0xD9, 0x53, 0x4F)), closeGlyph(QColor(0xE8, 0x70, 0x6C)),
                        closeGlyph(QColor(0xA9, 0x33, 0x2F)));
}
