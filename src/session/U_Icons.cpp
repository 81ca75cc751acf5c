/*
 * Draws the program's pictures with QPainter at run time. An anonymous helper paints the mark (a
 * rounded square with a white ribbon), and the public functions build the info picture, the tray
 * icons and the login banner from it. Each picture starts as a transparent pixmap drawn with
 * antialiasing and no outline, except the banner, which its gradient covers fully. Each tray icon
 * holds the mark at five pixel sizes so the platform can pick the one it needs, and StatusIcon
 * draws blue only for index 1.
 */
#include "session/U_Icons.h"

#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace pintaro {

namespace {

    const QColor kBlue(0x2f, 0x6f, 0xc0);
    const QColor kGrey(0x90, 0x90, 0x90);

    // A bookmark ribbon on a rounded square, the program's mark.
    QPixmap Mark(int size, const QColor &color, qreal ribbonShift = 0)
    {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), size / 5.0, size / 5.0);
        QPainterPath ribbon;
        // Ribbon geometry scales with size: at 24 px, w is 10.08, left 6.96, top 3.36 plus the
        // shift, and bottom 20.64.
        const qreal w = size * 0.42, left = (size - w) / 2, top = size * 0.14 + ribbonShift,
                    bottom = size * 0.86;
        ribbon.moveTo(left, top);
        ribbon.lineTo(left + w, top);
        ribbon.lineTo(left + w, bottom);
        // The notch's point sits halfway across, 0.45 of the width above the bottom, which gives
        // the ribbon its forked tail.
        ribbon.lineTo(left + w / 2, bottom - w * 0.45);
        ribbon.lineTo(left, bottom);
        ribbon.closeSubpath();
        painter.setBrush(Qt::white);
        painter.drawPath(ribbon);
        return pixmap;
    }

} // namespace

QPixmap InfoPicture(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kBlue);
    painter.drawEllipse(QRectF(1, 1, size - 2, size - 2));
    painter.setBrush(Qt::white);
    const qreal unit = size / 10.0;
    painter.drawEllipse(QPointF(size / 2.0, unit * 2.8), unit * 0.8, unit * 0.8);
    painter.drawRoundedRect(QRectF(size / 2.0 - unit * 0.7, unit * 4.2, unit * 1.4, unit * 4.0),
        unit * 0.3, unit * 0.3);
    return pixmap;
}

QIcon StatusIcon(int index)
{
    QIcon icon;
    for (int size : { 16, 22, 24, 32, 48 })
        icon.addPixmap(Mark(size, index == 1 ? kBlue : kGrey));
    return icon;
}

int ConnectingFrameCount()
{
    return 4;
}

QIcon ConnectingIcon(int frame)
{
    static const QColor colors[]
        = { kGrey, QColor(0x6f, 0x8f, 0xb8), kBlue, QColor(0x6f, 0x8f, 0xb8) };
    // Wraps any frame, negative ones included, into 0..3: frame -1 gives ((-1 % 4) + 4) % 4 = 3.
    const int index = ((frame % 4) + 4) % 4;
    QIcon icon;
    for (int size : { 16, 22, 24, 32, 48 })
        icon.addPixmap(Mark(size, colors[index], (index - 1.5) * size / 24.0));
    return icon;
}

QPixmap BannerPicture(const QSize &size)
{
    QPixmap pixmap(size);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor(0x1d, 0x4f, 0x91));
    gradient.setColorAt(1, QColor(0x3f, 0x8f, 0xd8));
    painter.fillRect(pixmap.rect(), gradient);
    // The mark is capped at 40 px: a 56 px banner gives 40, a 30 px banner gives 14.
    const int markSize = qMin(size.height() - 16, 40);
    painter.drawPixmap(
        14, (size.height() - markSize) / 2, Mark(markSize, QColor(255, 255, 255, 60)));
    QFont font = painter.font();
    font.setPixelSize(qMax(12, size.height() / 3));
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(22 + markSize, 0, size.width() - 30 - markSize, size.height()),
        Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Pintaro"));
    return pixmap;
}

} // namespace pintaro
