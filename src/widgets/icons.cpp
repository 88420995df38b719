#include "widgets/icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

namespace Icons {

namespace {

QIcon draw(QColor color, const std::function<void(QPainter &)> &paint)
{
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    paint(p);
    return QIcon(pixmap);
}

} // namespace

QIcon busca(QColor color)
{
    return draw(color, [](QPainter &p) {
        p.drawEllipse(QRectF(8, 8, 22, 22));
        p.drawLine(QPointF(27, 27), QPointF(40, 40));
    });
}

QIcon pessoa(QColor color)
{
    return draw(color, [](QPainter &p) {
        p.drawEllipse(QRectF(16, 6, 16, 16));
        QPainterPath body;
        body.moveTo(8, 42);
        body.cubicTo(8, 26, 40, 26, 40, 42);
        body.closeSubpath();
        p.drawPath(body);
    });
}

QIcon lista(QColor color)
{
    return draw(color, [](QPainter &p) {
        for (int y : {12, 24, 36}) {
            p.drawPoint(QPointF(9, y));
            p.drawLine(QPointF(16, y), QPointF(40, y));
        }
    });
}

QIcon editar(QColor color)
{
    return draw(color, [](QPainter &p) {
        QPainterPath pen;
        pen.moveTo(10, 38);
        pen.lineTo(12, 30);
        pen.lineTo(32, 10);
        pen.lineTo(38, 16);
        pen.lineTo(18, 36);
        pen.closeSubpath();
        p.drawPath(pen);
    });
}

QIcon deletar(QColor color)
{
    return draw(color, [](QPainter &p) {
        p.drawLine(QPointF(10, 13), QPointF(38, 13));
        p.drawLine(QPointF(19, 13), QPointF(21, 7));
        p.drawLine(QPointF(21, 7), QPointF(27, 7));
        p.drawLine(QPointF(27, 7), QPointF(29, 13));
        QPainterPath can;
        can.moveTo(13, 13);
        can.lineTo(15, 41);
        can.lineTo(33, 41);
        can.lineTo(35, 13);
        p.drawPath(can);
    });
}

QIcon mais(QColor color)
{
    return draw(color, [](QPainter &p) {
        p.drawLine(QPointF(24, 10), QPointF(24, 38));
        p.drawLine(QPointF(10, 24), QPointF(38, 24));
    });
}

} // namespace Icons
