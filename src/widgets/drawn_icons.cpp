/*
 * Draws small line icons at run time instead of loading image files. One call prepares a
 * transparent pixmap and a round-capped pen in the caller's colour, strokes the shape chosen by
 * `kind` and wraps the result in a QIcon. Nothing is kept between calls, so an icon in a new
 * colour needs a new call.
 */
#include "widgets/drawn_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace DrawnIcons {

QIcon icon(Kind kind, const QColor &color)
{
    // 48 device pixels at a ratio of 2 make a 24 by 24 drawing area, so the coordinates below stay
    // within 0 to 24 and the 2.2 pen covers 4.4 device pixels.
    QPixmap pixmap(48, 48);
    pixmap.setDevicePixelRatio(2.0);
    // A new pixmap starts with undefined content, so it is cleared before the painter opens.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    switch (kind) {
    case Kind::plus:
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        p.drawLine(QPointF(12, 5), QPointF(12, 19));
        break;
    case Kind::minus:
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        break;
    case Kind::bin:
        p.drawLine(QPointF(5, 7), QPointF(19, 7));
        p.drawLine(QPointF(10, 4.5), QPointF(14, 4.5));
        p.drawRoundedRect(QRectF(7, 7, 10, 13), 1.5, 1.5);
        p.drawLine(QPointF(10.5, 10), QPointF(10.5, 17));
        p.drawLine(QPointF(13.5, 10), QPointF(13.5, 17));
        break;
    case Kind::pencil: {
        QPainterPath path;
        path.moveTo(5, 19);
        path.lineTo(6, 15);
        path.lineTo(16, 5);
        path.lineTo(19, 8);
        path.lineTo(9, 18);
        path.closeSubpath();
        p.drawPath(path);
        p.drawLine(QPointF(14, 7), QPointF(17, 10));
        break;
    }
    case Kind::blocked:
        p.drawEllipse(QRectF(4.5, 4.5, 15, 15));
        p.drawLine(QPointF(7.2, 7.2), QPointF(16.8, 16.8));
        break;
    case Kind::search:
        p.drawEllipse(QRectF(4.5, 4.5, 11, 11));
        // The handle starts about 5.66 from the centre (10, 10), just past the radius of 5.5, so
        // the strokes join.
        p.drawLine(QPointF(14, 14), QPointF(19.5, 19.5));
        break;
    case Kind::close:
        p.drawLine(QPointF(6.5, 6.5), QPointF(17.5, 17.5));
        p.drawLine(QPointF(17.5, 6.5), QPointF(6.5, 17.5));
        break;
    case Kind::check:
        p.drawLine(QPointF(5, 12.5), QPointF(10, 17.5));
        p.drawLine(QPointF(10, 17.5), QPointF(19, 7));
        break;
    }
    return QIcon(pixmap);
}

} // namespace DrawnIcons
