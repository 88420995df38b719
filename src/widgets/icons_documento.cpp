/*
 * Paints the six outline icons for actions on fiscal documents. Each function passes its strokes
 * as a lambda to one local helper, which prepares the canvas and pen, runs the lambda at once and
 * wraps the result in a QIcon. The shapes repeat those of the same names in the Icons namespace,
 * so the two sets must be changed together to keep looking alike.
 */
#include "widgets/icons_documento.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace IconsDocumento {

namespace {

// On a 48 × 48 grid with a round 4 px pen, like the registers' icons.
QIcon draw(const QColor &color, const std::function<void(QPainter &)> &paint)
{
    // The size is in plain pixels, with no device ratio set; QIcon scales the picture down to the
    // size a widget requests.
    QPixmap pixmap(48, 48);
    // Needed because a new pixmap's pixels are undefined, and it keeps the background see-through.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Half of the 4 px width falls outside each path, so shapes need a margin of at least 2 px
    // from the canvas edge.
    p.setPen(QPen(color, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    paint(p);
    return QIcon(pixmap);
}

// Leaves the painter's pen and brush untouched, so the caller can go on drawing on the page in the
// same style.
void pagina(QPainter &p)
{
    QPainterPath folha;
    folha.moveTo(12, 6);
    folha.lineTo(28, 6);
    folha.lineTo(37, 15);
    folha.lineTo(37, 42);
    folha.lineTo(12, 42);
    folha.closeSubpath();
    p.drawPath(folha);
    p.drawLine(QPointF(28, 6), QPointF(28, 15));
    p.drawLine(QPointF(28, 15), QPointF(37, 15));
}

} // namespace

QIcon baixar(QColor color)
{
    return draw(color, [](QPainter &p) {
        p.drawLine(QPointF(24, 7), QPointF(24, 30));
        p.drawLine(QPointF(15, 21), QPointF(24, 30));
        p.drawLine(QPointF(33, 21), QPointF(24, 30));
        p.drawLine(QPointF(9, 32), QPointF(9, 40));
        p.drawLine(QPointF(9, 40), QPointF(39, 40));
        p.drawLine(QPointF(39, 40), QPointF(39, 32));
    });
}

QIcon codigo(QColor color)
{
    return draw(color, [](QPainter &p) {
        p.drawLine(QPointF(15, 14), QPointF(6, 24));
        p.drawLine(QPointF(6, 24), QPointF(15, 34));
        p.drawLine(QPointF(33, 14), QPointF(42, 24));
        p.drawLine(QPointF(42, 24), QPointF(33, 34));
        p.drawLine(QPointF(28, 10), QPointF(20, 38));
    });
}

QIcon compartilhar(QColor color)
{
    return draw(color, [](QPainter &p) {
        // Each line ends under a circle's stroke, since the unfilled circles would show it inside.
        p.drawLine(QPointF(15, 22), QPointF(31, 13));
        p.drawLine(QPointF(15, 26), QPointF(31, 35));
        p.drawEllipse(QPointF(35, 11), 5, 5);
        p.drawEllipse(QPointF(11, 24), 5, 5);
        p.drawEllipse(QPointF(35, 37), 5, 5);
    });
}

QIcon cartaCorrecao(QColor color)
{
    return draw(color, [](QPainter &p) {
        QPainterPath folha;
        folha.moveTo(30, 6);
        folha.lineTo(8, 6);
        folha.lineTo(8, 42);
        folha.lineTo(24, 42);
        p.drawPath(folha);
        p.drawLine(QPointF(14, 15), QPointF(26, 15));
        p.drawLine(QPointF(14, 23), QPointF(22, 23));
        QPainterPath lapis;
        lapis.moveTo(28, 42);
        lapis.lineTo(29, 36);
        lapis.lineTo(40, 25);
        lapis.lineTo(45, 30);
        lapis.lineTo(34, 41);
        lapis.closeSubpath();
        p.drawPath(lapis);
    });
}

QIcon cancelar(QColor color)
{
    return draw(color, [](QPainter &p) {
        p.drawEllipse(QRectF(7, 7, 34, 34));
        // The cross ends 9.9 from the centre, well clear of the ring of radius 17.
        p.drawLine(QPointF(17, 17), QPointF(31, 31));
        p.drawLine(QPointF(31, 17), QPointF(17, 31));
    });
}

QIcon pdf(QColor color)
{
    return draw(color, [](QPainter &p) {
        pagina(p);
        p.drawLine(QPointF(18, 24), QPointF(31, 24));
        p.drawLine(QPointF(18, 32), QPointF(31, 32));
    });
}

} // namespace IconsDocumento
