/*
 * Implements the dialog's link labels and picture area. TLinkLabel recolours on hover, clicks on a
 * left-button release inside it or on Enter or Space, and draws a dotted frame while it has focus.
 * TPictureArea keeps a picture and an offset. A mouse drag moves the picture by deltas through
 * MoveBy, which clamps the offset.
 */
#include "collect/U_CollectWidgets.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <algorithm>

namespace pintaro {

TLinkLabel::TLinkLabel(QWidget *parent, bool underlined)
    : QLabel(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    if (underlined) {
        QFont f = font();
        f.setUnderline(true);
        setFont(f);
    }
    SetColour(LabelColour);
}

void TLinkLabel::SetColour(QRgb colour)
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, QColor::fromRgb(colour));
    setPalette(p);
}

void TLinkLabel::enterEvent(QEnterEvent *event)
{
    SetColour(HoverColour);
    QLabel::enterEvent(event);
}

void TLinkLabel::leaveEvent(QEvent *event)
{
    SetColour(LabelColour);
    QLabel::leaveEvent(event);
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    // The click counts only if the button is released over the label, so dragging off the label
    // before releasing cancels it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Click();
    QLabel::mouseReleaseEvent(event);
}

void TLinkLabel::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // With Ctrl, Shift or Alt held, the key goes on to QLabel. KeypadModifier is allowed so
        // that keypad Enter also follows the link.
        if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
            Click();
            return;
        }
        break;
    default:
        break;
    }
    QLabel::keyPressEvent(event);
}

void TLinkLabel::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter painter(this);
    painter.setPen(QPen(QColor::fromRgb(HoverColour), 1, Qt::DotLine));
    // The rectangle is shrunk by one so that the one-pixel pen stays inside the right and bottom
    // edges.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

TPictureArea::TPictureArea(QWidget *parent)
    : QWidget(parent)
{
    // The height is fixed at AreaHeight while the width may grow.
    setMinimumSize(AreaWidth, AreaHeight);
    setMaximumHeight(AreaHeight);
}

void TPictureArea::SetPicture(const QPixmap &picture)
{
    m_picture = picture;
    // A new picture starts at the top-left corner.
    m_offset = {};
    update();
}

void TPictureArea::MoveBy(QPoint delta)
{
    const auto keep = [](int value, int span, int area) {
        // Clamps the offset into [min(0, area − span), 0]. An 800-wide picture in the 564-wide
        // area gets [−236, 0], so an offset of −200 moved by −100 stops at −236. A 300-wide
        // picture gets [0, 0].
        return std::clamp(value, std::min(0, area - span), 0);
    };
    m_offset = { keep(m_offset.x() + delta.x(), m_picture.width(), AreaWidth),
        keep(m_offset.y() + delta.y(), m_picture.height(), AreaHeight - 2) };
    update();
}

void TPictureArea::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (!m_picture.isNull())
        painter.drawPixmap(m_offset, m_picture);
}

void TPictureArea::mousePressEvent(QMouseEvent *event)
{
    // Each press sets a new start, so a drag never jumps by the distance since the last drag.
    m_dragFrom = event->position().toPoint();
}

void TPictureArea::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPoint now = event->position().toPoint();
    MoveBy(now - m_dragFrom);
    // The start moves on after every step, so deltas are incremental. Movement lost to clamping is
    // not stored, and reversing direction moves the picture back at once.
    m_dragFrom = now;
}

} // namespace pintaro
