/*
 * Paints every picture of the skinned window with QPainter on transparent pixmaps, so no image
 * files are needed. Canvas makes each pixmap at a device pixel ratio, and drawing then happens in
 * logical pixels. DrawGlyph draws the five button glyphs in a unit square, and skin buttons,
 * GlyphPicture and some menu icons all use it. SkinButtonPicture picks the flat look of skin 1 or
 * a round or rounded face for other skins. SkinBackground, DragHandlePicture and ClosePicture draw
 * the rest, and MenuIcon draws a 16-pixel menu glyph by index through TMenuCanvas.
 */
#include "session/U_SkinPictures.h"

#include <QtGui/QFont>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <cmath>

namespace pintaro {

namespace {

    const QColor kDeepBlue(0x1f, 0x5a, 0xa6);
    const QColor kBlue(0x2f, 0x7c, 0xd0);
    const QColor kLightBlue(0xdc, 0xe9, 0xf7);
    const QColor kTextBlue(0x33, 0x66, 0x99);

    // The pixmap has size times ratio device pixels but reports the logical size to painters; for
    // example, 20x20 at ratio 2 is 40x40 pixels, yet it is painted as 20x20. The transparent fill
    // leaves only what is drawn visible.
    QPixmap Canvas(const QSize &size, qreal ratio)
    {
        QPixmap pixmap(size * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        return pixmap;
    }

    // Each glyph in a unit square (0..1), stroked and filled in one colour.
    void DrawGlyph(QPainter &p, TSkinButton button, const QRectF &box, const QColor &color)
    {
        // save and restore keep the translation, the unit scale and the pens from leaking into the
        // caller's painter, which goes on to draw captions or other glyphs.
        p.save();
        p.translate(box.topLeft());
        p.scale(box.width(), box.height());
        // The width is in unit-square terms, so it scales with the box: an 18-pixel box gives a
        // stroke of about 1.6 pixels.
        QPen pen(color, 0.09, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        switch (button) {
        case TSkinButton::Collect: { // a star
            QPainterPath star;
            // Ten points 36 degrees apart, starting straight up, alternate between the outer
            // radius 0.46 and the inner radius 0.2, which gives five tips. The first point is
            // (0.5, 0.07).
            for (int i = 0; i < 10; ++i) {
                const qreal angle = -M_PI / 2 + i * M_PI / 5;
                const qreal r = i % 2 ? 0.2 : 0.46;
                const QPointF point(0.5 + r * std::cos(angle), 0.53 + r * std::sin(angle));
                // The first point starts the path; each later point adds an edge.
                i ? star.lineTo(point) : star.moveTo(point);
            }
            star.closeSubpath();
            // The star is filled, and a thinner pen only rounds its tips.
            p.setBrush(color);
            p.setPen(QPen(color, 0.04, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPath(star);
            break;
        }
        case TSkinButton::Recommend: { // a thumb-up arrow
            QPainterPath arrow;
            arrow.moveTo(0.5, 0.08);
            arrow.lineTo(0.9, 0.5);
            arrow.lineTo(0.66, 0.5);
            arrow.lineTo(0.66, 0.92);
            arrow.lineTo(0.34, 0.92);
            arrow.lineTo(0.34, 0.5);
            arrow.lineTo(0.1, 0.5);
            arrow.closeSubpath();
            p.setBrush(color);
            p.setPen(QPen(color, 0.04, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPath(arrow);
            break;
        }
        case TSkinButton::Note: // a sheet with lines
            p.drawRoundedRect(QRectF(0.16, 0.08, 0.68, 0.84), 0.08, 0.08);
            p.drawLine(QPointF(0.3, 0.32), QPointF(0.7, 0.32));
            p.drawLine(QPointF(0.3, 0.5), QPointF(0.7, 0.5));
            p.drawLine(QPointF(0.3, 0.68), QPointF(0.58, 0.68));
            break;
        case TSkinButton::Reminder: // a clock
            p.drawEllipse(QRectF(0.1, 0.1, 0.8, 0.8));
            // One hand points up and the other points toward the lower right.
            p.drawLine(QPointF(0.5, 0.5), QPointF(0.5, 0.26));
            p.drawLine(QPointF(0.5, 0.5), QPointF(0.68, 0.6));
            break;
        case TSkinButton::Minimise:
            // A thicker pen, so the single bar of the minimise glyph reads at small sizes.
            p.setPen(QPen(color, 0.16, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(0.2, 0.6), QPointF(0.8, 0.6));
            break;
        }
        p.restore();
    }

    // Skin 1 look. On hover a translucent white highlight appears, the glyph sits 18 pixels wide,
    // centred near the top, and the caption goes below it. Minimise gets only a white glyph with a
    // 1-pixel margin.
    void Skin1Button(
        QPainter &p, TSkinButton button, bool hover, const QSize &size, const QString &caption)
    {
        if (button == TSkinButton::Minimise) {
            if (hover) {
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(255, 255, 255, 70));
                p.drawRoundedRect(QRectF(0, 0, size.width(), size.height()), 2, 2);
            }
            DrawGlyph(p, button, QRectF(1, 1, size.width() - 2, size.height() - 2), Qt::white);
            return;
        }
        if (hover) {
            QLinearGradient light(0, 0, 0, size.height());
            light.setColorAt(0, QColor(255, 255, 255, 110));
            light.setColorAt(1, QColor(255, 255, 255, 40));
            p.setPen(QPen(QColor(255, 255, 255, 150), 1));
            p.setBrush(light);
            // The 1.5 inset keeps the 1-pixel outline and its rounded corners inside the pixmap.
            p.drawRoundedRect(QRectF(1.5, 1.5, size.width() - 3, size.height() - 3), 4, 4);
        }
        // The glyph spans y 3 to 21, and the caption box starts at 22 and reaches one pixel short
        // of the bottom; a 40-pixel button leaves 17 pixels for the caption.
        const qreal glyph = 18;
        DrawGlyph(p, button, QRectF((size.width() - glyph) / 2, 3, glyph, glyph),
            hover ? QColor(0xff, 0xe0, 0x66) : Qt::white);
        QFont font;
        font.setPixelSize(12);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 22, size.width(), size.height() - 23), Qt::AlignCenter, caption);
    }

    // A negative corner draws an ellipse; otherwise it is the radius of a rounded rectangle. The
    // half-pixel inset keeps the 1-pixel pen sharp and inside the canvas.
    void RoundButton(QPainter &p, TSkinButton button, bool hover, const QSize &size, qreal corner)
    {
        const QRectF area(0.5, 0.5, size.width() - 1, size.height() - 1);
        // Minimise has no face, only its glyph, which turns orange on hover.
        if (button == TSkinButton::Minimise) {
            DrawGlyph(p, button, area, hover ? QColor(0xff, 0xa0, 0x30) : kTextBlue);
            return;
        }
        QLinearGradient face(0, 0, 0, size.height());
        face.setColorAt(0, hover ? QColor(0x6a, 0xb0, 0xf5) : QColor(0x4f, 0x95, 0xe0));
        face.setColorAt(1, hover ? QColor(0x2a, 0x74, 0xc8) : kDeepBlue);
        p.setPen(QPen(hover ? QColor(0xff, 0xc8, 0x50) : QColor(0x18, 0x48, 0x88), 1));
        p.setBrush(face);
        if (corner < 0)
            p.drawEllipse(area);
        else
            p.drawRoundedRect(area, corner, corner);
        // The glyph takes 58% of the shorter side and is centred; a 24x24 button gives a glyph
        // about 13.9 wide at an offset of about 5.
        const qreal side = std::min(size.width(), size.height()) * 0.58;
        DrawGlyph(p, button,
            QRectF((size.width() - side) / 2, (size.height() - side) / 2, side, side), Qt::white);
    }

} // namespace

// Skin 1 uses the flat look. Skin 2 uses rounded rectangles, with radius 8 for Collect and 5 for
// the others. Any other skin value gives round buttons.
QPixmap SkinButtonPicture(int skin, TSkinButton button, bool hover, const QSize &size,
    const QString &caption, qreal ratio)
{
    QPixmap pixmap = Canvas(size, ratio);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    if (skin == 1)
        Skin1Button(p, button, hover, size, caption);
    else if (skin == 2)
        RoundButton(p, button, hover, size, button == TSkinButton::Collect ? 8 : 5);
    else
        RoundButton(p, button, hover, size, -1);
    return pixmap;
}

// Skins 2 and 3 draw a rounded panel with a light gradient, leaving the corners transparent. Any
// other skin fills the whole rectangle with a three-stop blue gradient and a dark border.
QPixmap SkinBackground(int skin, const QSize &size, qreal ratio)
{
    QPixmap pixmap = Canvas(size, ratio);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area(0, 0, size.width(), size.height());
    QLinearGradient fill(0, 0, 0, size.height());
    if (skin == 2) {
        fill.setColorAt(0, Qt::white);
        fill.setColorAt(1, kLightBlue);
        p.setPen(QPen(QColor(0x7a, 0xa4, 0xd4), 1));
        p.setBrush(fill);
        p.drawRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    } else if (skin == 3) {
        fill.setColorAt(0, QColor(0xe8, 0xf1, 0xfb));
        fill.setColorAt(1, QColor(0xb8, 0xd2, 0xef));
        p.setPen(QPen(QColor(0x5d, 0x8c, 0xc4), 1));
        p.setBrush(fill);
        p.drawRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    } else {
        fill.setColorAt(0, QColor(0x4a, 0x90, 0xdc));
        fill.setColorAt(0.5, kBlue);
        fill.setColorAt(1, kDeepBlue);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRect(area);
        // The border is drawn half a pixel in, so it lands on the edge pixels.
        p.setPen(QColor(0x14, 0x40, 0x7a));
        p.setBrush(Qt::NoBrush);
        p.drawRect(area.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    return pixmap;
}

// A column of grip dots, one every 4 pixels from y 3, for as long as a 2-pixel dot fits. A height
// of 12 gives dots at 3 and 7, while 11 fails 11+2<=12. Each dark dot is offset half a pixel under
// a translucent white one, which gives an embossed look.
QPixmap DragHandlePicture(const QSize &size, qreal ratio)
{
    QPixmap pixmap = Canvas(size, ratio);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int y = 3; y + 2 <= size.height(); y += 4) {
        p.setBrush(QColor(0x14, 0x40, 0x7a));
        p.drawEllipse(QRectF(size.width() / 2.0 - 1, y + 0.5, 2, 2));
        p.setBrush(QColor(255, 255, 255, 150));
        p.drawEllipse(QRectF(size.width() / 2.0 - 1.5, y, 2, 2));
    }
    return pixmap;
}

// The glyph alone, inset half a pixel in a square of the given side.
QPixmap GlyphPicture(TSkinButton button, int size, const QColor &color, qreal ratio)
{
    QPixmap pixmap = Canvas(QSize(size, size), ratio);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    DrawGlyph(p, button, QRectF(0.5, 0.5, size - 1, size - 1), color);
    return pixmap;
}

namespace {

    // A menu glyph is drawn on a square of side s, in units of that side.
    struct TMenuCanvas
    {
        QPainter &p;
        qreal s;
        QRectF box(qreal x, qreal y, qreal w, qreal h) const
        {
            return QRectF(x * s, y * s, w * s, h * s);
        }
        QPointF at(qreal x, qreal y) const { return QPointF(x * s, y * s); }
    };

    // Upload: an arrow out of a tray; download: an arrow into it.
    void DrawTrayArrow(const TMenuCanvas &c, bool up)
    {
        const auto at = [&c](qreal x, qreal y) { return c.at(x, y); };
        // The open tray uses the pen set by DrawMenuGlyph. The pen then changes to green for up or
        // blue for down, and gets thicker for the arrow.
        c.p.drawPolyline(
            QPolygonF { at(0.12, 0.6), at(0.12, 0.88), at(0.88, 0.88), at(0.88, 0.6) });
        c.p.setPen(QPen(up ? QColor(0x2e, 0x9a, 0x3c) : kBlue, c.s * 0.12, Qt::SolidLine,
            Qt::RoundCap, Qt::RoundJoin));
        c.p.drawLine(at(0.5, 0.1), at(0.5, 0.66));
        // The arrowhead sits at the top tip (0.1) for upload and at the bottom tip (0.66) for
        // download.
        if (up)
            c.p.drawPolyline(QPolygonF { at(0.28, 0.32), at(0.5, 0.1), at(0.72, 0.32) });
        else
            c.p.drawPolyline(QPolygonF { at(0.28, 0.44), at(0.5, 0.66), at(0.72, 0.44) });
    }

    void DrawGlobe(const TMenuCanvas &c)
    {
        c.p.drawEllipse(c.box(0.1, 0.1, 0.8, 0.8));
        // A narrower ellipse inside the outline serves as the meridian.
        c.p.drawEllipse(c.box(0.32, 0.1, 0.36, 0.8));
        c.p.drawLine(c.at(0.1, 0.5), c.at(0.9, 0.5));
    }

    void DrawHouse(const TMenuCanvas &c)
    {
        c.p.drawPolyline(QPolygonF { c.at(0.08, 0.5), c.at(0.5, 0.1), c.at(0.92, 0.5) });
        c.p.drawPolyline(
            QPolygonF { c.at(0.22, 0.4), c.at(0.22, 0.9), c.at(0.78, 0.9), c.at(0.78, 0.4) });
        c.p.drawRect(c.box(0.42, 0.62, 0.16, 0.28));
    }

    void DrawSpeechBubble(const TMenuCanvas &c)
    {
        c.p.drawRoundedRect(c.box(0.08, 0.12, 0.84, 0.56), c.s * 0.15, c.s * 0.15);
        c.p.drawPolyline(QPolygonF { c.at(0.3, 0.68), c.at(0.24, 0.9), c.at(0.48, 0.68) });
    }

    void DrawPersonPlus(const TMenuCanvas &c)
    {
        c.p.drawEllipse(c.box(0.14, 0.1, 0.34, 0.34));
        // Arc angles are in sixteenths of a degree, so 0 to 180*16 is the upper half, which forms
        // the shoulders.
        c.p.drawArc(c.box(0.04, 0.5, 0.54, 0.7), 0, 180 * 16);
        // The plus is drawn after the outline with its own thicker green pen.
        c.p.setPen(QPen(QColor(0x2e, 0x9a, 0x3c), c.s * 0.12, Qt::SolidLine, Qt::RoundCap));
        c.p.drawLine(c.at(0.76, 0.34), c.at(0.76, 0.74));
        c.p.drawLine(c.at(0.56, 0.54), c.at(0.96, 0.54));
    }

    void DrawLightBulb(const TMenuCanvas &c)
    {
        c.p.drawEllipse(c.box(0.22, 0.06, 0.56, 0.56));
        c.p.drawLine(c.at(0.4, 0.72), c.at(0.6, 0.72));
        c.p.drawLine(c.at(0.42, 0.88), c.at(0.58, 0.88));
    }

    // The corners of a frame around a dot.
    void DrawCaptureFrame(const TMenuCanvas &c)
    {
        const auto at = [&c](qreal x, qreal y) { return c.at(x, y); };
        // Four L-shaped corners, each with arms 0.28 of the side long.
        for (const QPolygonF &corner :
            { QPolygonF { at(0.08, 0.36), at(0.08, 0.08), at(0.36, 0.08) },
                QPolygonF { at(0.64, 0.08), at(0.92, 0.08), at(0.92, 0.36) },
                QPolygonF { at(0.92, 0.64), at(0.92, 0.92), at(0.64, 0.92) },
                QPolygonF { at(0.36, 0.92), at(0.08, 0.92), at(0.08, 0.64) } })
            c.p.drawPolyline(corner);
        // The blue brush fills only the centre dot, which is drawn last.
        c.p.setBrush(kBlue);
        c.p.drawEllipse(c.box(0.38, 0.38, 0.24, 0.24));
    }

    void DrawPalette(const TMenuCanvas &c)
    {
        c.p.drawEllipse(c.box(0.08, 0.12, 0.84, 0.76));
        // The pen is removed after the outline so the three colour dots have no border.
        c.p.setPen(Qt::NoPen);
        const QColor dots[]
            = { QColor(0xd9, 0x3b, 0x3b), QColor(0xf0, 0xb0, 0x20), QColor(0x2e, 0x9a, 0x3c) };
        const QPointF places[] = { c.at(0.32, 0.36), c.at(0.56, 0.3), c.at(0.7, 0.52) };
        for (int i = 0; i < 3; ++i) {
            c.p.setBrush(dots[i]);
            c.p.drawEllipse(places[i], c.s * 0.09, c.s * 0.09);
        }
    }

    void DrawGear(const TMenuCanvas &c)
    {
        // Eight teeth 45 degrees apart run radially from 0.3 to 0.44 of the side, then come the
        // rim and the hub.
        for (int i = 0; i < 8; ++i) {
            const qreal angle = i * M_PI / 4;
            c.p.drawLine(c.at(0.5 + 0.3 * std::cos(angle), 0.5 + 0.3 * std::sin(angle)),
                c.at(0.5 + 0.44 * std::cos(angle), 0.5 + 0.44 * std::sin(angle)));
        }
        c.p.drawEllipse(c.box(0.22, 0.22, 0.56, 0.56));
        c.p.drawEllipse(c.box(0.4, 0.4, 0.2, 0.2));
    }

    // Each glyph starts from the same blue pen, a tenth of the side wide, with no brush. Drawers
    // that change the pen or brush do so only for their own last strokes.
    void DrawMenuGlyph(QPainter &p, int index, qreal s)
    {
        const QColor blue(kBlue);
        p.setPen(QPen(blue, s * 0.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        const TMenuCanvas c { p, s };
        // The whole square, so the unit-square glyphs of DrawGlyph fill the icon.
        const QRectF whole = c.box(0, 0, 1, 1);
        switch (index) {
        case 0: // upload
        case 7: // download
            DrawTrayArrow(c, index == 0);
            break;
        case 1: // navigation
            DrawGlobe(c);
            break;
        case 2: // my pages
            DrawHouse(c);
            break;
        case 3: // chat
            DrawSpeechBubble(c);
            break;
        case 4: // invite
            DrawPersonPlus(c);
            break;
        case 5: // advice
            DrawLightBulb(c);
            break;
        case 6:
            DrawGlyph(p, TSkinButton::Note, whole, blue);
            break;
        case 8: // capture
            DrawCaptureFrame(c);
            break;
        case 9:
            DrawGlyph(p, TSkinButton::Reminder, whole, blue);
            break;
        case 10: // skins
            DrawPalette(c);
            break;
        case 12: // settings
            DrawGear(c);
            break;
        // Index 11 and any index outside 0 to 12 give the orange star.
        default:
            DrawGlyph(p, TSkinButton::Collect, whole, QColor(0xf0, 0xa0, 0x10));
            break;
        }
    }

} // namespace

// Draws the same 16-pixel glyph at ratio 1 (16 pixels) and ratio 2 (32 pixels), so the icon has a
// sharp picture for both kinds of screen.
QIcon MenuIcon(int index)
{
    QIcon icon;
    for (qreal ratio : { 1.0, 2.0 }) {
        QPixmap pixmap = Canvas(QSize(16, 16), ratio);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        DrawMenuGlyph(p, index, 16);
        // Painting must end before the pixmap is added to the icon.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// State 2 is dark red, 1 is red, and anything else is faint translucent white. The white cross has
// a stroke of size/8 and arms from 30% to 70%; size 16 gives a 2-pixel stroke from (4.8, 4.8) to
// (11.2, 11.2).
QPixmap ClosePicture(int state, int size, qreal ratio)
{
    QPixmap pixmap = Canvas(QSize(size, size), ratio);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor face = state == 2 ? QColor(0xa0, 0x20, 0x20)
        : state == 1               ? QColor(0xe0, 0x40, 0x40)
                                   : QColor(255, 255, 255, 60);
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(face);
    p.drawRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), 3, 3);
    p.setPen(QPen(Qt::white, size / 8.0, Qt::SolidLine, Qt::RoundCap));
    const qreal m = size * 0.3;
    p.drawLine(QPointF(m, m), QPointF(size - m, size - m));
    p.drawLine(QPointF(size - m, m), QPointF(m, size - m));
    return pixmap;
}

} // namespace pintaro
