#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QRegion>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <functional>

class QMenu;
class QPainter;

// What a panel shows: the pixels of an image, or a drawing made anew at
// whatever size it is shown (a vector picture), which keeps no pixels
// between paints.
class PanelPicture
{
public:
    using Drawing = std::function<void(QPainter &painter, const QRectF &target)>;

    PanelPicture() = default;
    PanelPicture(const QImage &image) : m_image(image) {}  // NOLINT: an image is a picture
    PanelPicture(QSize size, Drawing drawing) : m_size(size), m_drawing(std::move(drawing)) {}

    bool isNull() const { return m_image.isNull() && !m_drawing; }
    bool isDrawing() const { return bool(m_drawing); }
    QSize size() const { return m_drawing ? m_size : m_image.size(); }
    // Draws the picture stretched over target.
    void draw(QPainter &painter, const QRectF &target) const;
    // The picture's pixels at its own size (a drawing is made now).
    QImage toImage() const;

private:
    QImage m_image;
    QSize m_size;
    Drawing m_drawing;
};

// A panel that draws a picture, stretched over the panel or unscaled from its
// top-left corner. Without a picture it is transparent and shows its parent.
// A panel that answers clicks is a button to assistive technology, named by
// its accessible name, else its hint, else its text; given a focus policy,
// Space and Enter click it too.
class PicturePanel : public QWidget
{
    Q_OBJECT
public:
    enum class Mode { Stretch, Unscaled };

    explicit PicturePanel(QWidget *parent = nullptr, Mode mode = Mode::Stretch);

    void setPicture(const PanelPicture &picture);
    // The picture's pixels at its own size.
    QImage picture() const { return m_picture.toImage(); }
    bool hasPicture() const { return !m_picture.isNull(); }
    void setMode(Mode mode);
    // Text drawn centred over the picture (the mark of a chosen swatch).
    void setText(const QString &text);
    QString text() const { return m_text; }
    // Something listens to clicked().
    bool isClickable() const;
    void click();

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void paintDrawing(QPainter &p, const QRegion &region, const QRectF &target);
    void forgetPieces();

    PanelPicture m_picture;
    // A drawing is drawn once per size, and kept only where a paint reached:
    // the bars a window shows around its page, not a whole picture, and no
    // drawing on every paint.
    struct Piece {
        QRect rect;
        QImage pixels;
    };
    static constexpr int MaxPieces = 64;
    QList<Piece> m_pieces;
    QRegion m_covered;
    QSize m_piecesSize;
    qreal m_piecesRatio = 0;
    Mode m_mode;
    QString m_text;
};

// A flat button drawn from pictures: normal, mouse-over and pressed, with an
// optional caption and a glyph beside or instead of it. Its hint names it to
// assistive technology unless an accessible name is set; else its caption
// does. It takes no focus unless given a focus policy; focused, it shows a
// dotted frame, and Space or Enter clicks it.
class SkinButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit SkinButton(QWidget *parent = nullptr);

    // Three pictures made from one glyph: the glyph as is, lit and darkened.
    void setGlyph(const QPixmap &glyph);
    void setPictures(const QPixmap &normal, const QPixmap &hover, const QPixmap &pressed);
    // Where the glyph stands when there is a caption too.
    void setGlyphOnRight(bool right) { m_glyphRight = right; update(); }
    void setTextColor(const QColor &color) { m_textColor = color; update(); }
    void setFrameOnHover(bool on) { m_frameOnHover = on; }

    QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;

private:
    QPixmap m_normal, m_hover, m_pressed;
    // The accessible name last taken from the hint: a later hint replaces
    // it, a name set by its owner stays.
    QString m_nameFromHint;
    bool m_hovered = false;
    bool m_glyphRight = false;
    bool m_frameOnHover = true;
    QColor m_textColor = Qt::black;
};

// The pictures of a 16 × 16 close button: a white cross on a red plate,
// lighter under the mouse, darker when pressed.
void setCloseButtonPictures(SkinButton *button);

// Colours of an owner-drawn pop-up menu.
struct MenuColours {
    QColor selectedText;
    QColor selectedBackground;     // a gradient from this colour ...
    QColor selectedBackgroundEnd;  // ... to this one
    QColor selectedBorder;
};

// White menu, black text and border, a 26-pixel white side bar, 21-pixel
// items, 5-pixel separators; the selected item in the given colours.
void styleMenu(QMenu *menu, const MenuColours &colours);
