/*
 * Paints small one-colour icons in two ways and returns them as pixmaps or QIcons. An icon named
 * by a Kind is put together as SVG markup, either from a filled path in a table or from strokes
 * written inline, and rasterised by QSvgRenderer. The others each pass a lambda of QPainter calls
 * to a helper that has already prepared a transparent 48 × 48 canvas and a round pen in the wanted
 * colour. Nothing is cached and no state is shared, so each call paints afresh.
 */
#include "widgets/icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include <functional>

namespace Icons {

namespace {

// Paths on a 24 × 24 grid.
const char *pathOf(Kind kind)
{
    // The enumerators are listed without a default, which lets the compiler warn when a Kind is
    // added and its path forgotten.
    switch (kind) {
    case menu: return "M3 18h18v-2H3v2zm0-5h18v-2H3v2zm0-7v2h18V6H3z";
    case home: return "M10 20v-6h4v6h5v-8h3L12 3 2 12h3v8z";
    case settings:
        return "M19.4 13a7.5 7.5 0 0 0 0-2l2.1-1.6-2-3.5-2.5 1a7.3 7.3 0 0 0-1.7-1L15 3.2h-4l-.4 2.7a7.3 7.3 0 0 0-1.7 1"
               "l-2.5-1-2 3.5L6.6 11a7.5 7.5 0 0 0 0 2l-2.1 1.6 2 3.5 2.5-1a7.3 7.3 0 0 0 1.7 1l.4 2.7h4l.4-2.7"
               "a7.3 7.3 0 0 0 1.7-1l2.5 1 2-3.5L19.4 13zM13 15.5a3.5 3.5 0 1 1 0-7 3.5 3.5 0 0 1 0 7z";
    // Under SVG's default non-zero rule the direction of each outline decides what is filled. Here
    // the clockwise note counts 1, the counter-clockwise inner rectangle brings it back to 0 and
    // cuts a hole, and the clockwise disc inside raises it to 1 again, so it is filled. Reversing
    // a subpath would open or close such a hole.
    case money:
        return "M2 6h20v12H2V6zm2 2v8h16V8H4zm8 1.5a2.5 2.5 0 1 1 0 5 2.5 2.5 0 0 1 0-5zM5 9.5h2v5H5v-5zm12 0h2v5h-2v-5z";
    case inventory:
        return "M3 3h18v5H3V3zm1 6h16v12H4V9zm5 2v2h6v-2H9zM5 5v1h14V5H5z";
    case list: return "M3 13h2v-2H3v2zm0 4h2v-2H3v2zm0-8h2V7H3v2zm4 4h14v-2H7v2zm0 4h14v-2H7v2zM7 7v2h14V7H7z";
    case person:
        return "M12 12a4 4 0 1 0 0-8 4 4 0 0 0 0 8zm0 2c-2.7 0-8 1.3-8 4v2h16v-2c0-2.7-5.3-4-8-4z";
    case receipt:
        return "M5 2l1.5 1.5L8 2l1.5 1.5L11 2l1.5 1.5L14 2l1.5 1.5L17 2l1.5 1.5L20 2v20l-1.5-1.5L17 22l-1.5-1.5L14 22"
               "l-1.5-1.5L11 22l-1.5-1.5L8 22l-1.5-1.5L5 22V2zm3 5v2h8V7H8zm0 4v2h8v-2H8zm0 4v2h5v-2H8z";
    case swipe: return "M6.99 11L3 15l3.99 4v-3H14v-2H6.99v-3zM21 9l-3.99-4v3H10v2h7.01v3L21 9z";
    case logout:
        return "M17 7l-1.41 1.41L18.17 11H8v2h10.17l-2.58 2.58L17 17l5-5-5-5zM4 5h8V3H4a2 2 0 0 0-2 2v14"
               "a2 2 0 0 0 2 2h8v-2H4V5z";
    case lock:
        return "M6 10V8a6 6 0 0 1 12 0v2h1a1 1 0 0 1 1 1v10a1 1 0 0 1-1 1H5a1 1 0 0 1-1-1V11a1 1 0 0 1 1-1h1zm2 0h8V8"
               "a4 4 0 0 0-8 0v2zm4 4a2 2 0 0 0-1 3.7V20h2v-2.3A2 2 0 0 0 12 14z";
    case apps:
        return "M4 4h4v4H4zm6 0h4v4h-4zm6 0h4v4h-4zM4 10h4v4H4zm6 0h4v4h-4zm6 0h4v4h-4zM4 16h4v4H4zm6 0h4v4h-4zm6 0h4v4h-4z";
    case printer: return "M7 3h10v4H7zM5 8h14a2 2 0 0 1 2 2v6h-4v4H7v-4H3v-6a2 2 0 0 1 2-2zm4 7v3h6v-3H9zm8-4.5v2h2v-2h-2z";
    case save:
        return "M5 3h11l4 4v12a2 2 0 0 1-2 2H6a2 2 0 0 1-2-2V5a2 2 0 0 1 1-2zm2 2v4h8V5H7zm5 8a3 3 0 1 0 0 6 3 3 0 0 0 0-6z";
    case send: return "M3 20l18-8L3 4v6l12 2-12 2z";
    case wifiOff:
    case wifi:
    case search:
    case usb: return ""; // drawn with strokes, below
    }
    // Reached only by a value outside the enumerators; an empty path draws nothing.
    return "";
}

} // namespace

// The 24-unit view box is stretched over the whole pixmap, so one set of paths serves every size.
// The size is given in device-independent pixels.
QPixmap pixmap(Kind kind, const QColor &color, int size)
{
    // Only #rrggbb goes into the markup: the colour's alpha is dropped and the icon comes out
    // opaque.
    const QByteArray rgb = color.name(QColor::HexRgb).toLatin1();
    QByteArray svg = QByteArrayLiteral("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24'>");
    if (kind == wifiOff) {
        // SVG fills shapes in black by default, so without fill='none' on the group the arcs would
        // become solid segments. The arcs and the dot are repeated in the wifi branch, which lacks
        // only the slash; change both together.
        svg += "<g fill='none' stroke='" + rgb + "' stroke-width='2.2' stroke-linecap='round'>"
               "<path d='M2.8 9.8a13 13 0 0 1 18.4 0'/><path d='M6 13a8.5 8.5 0 0 1 12 0'/>"
               "<path d='M9.2 16.2a4 4 0 0 1 5.6 0'/><path d='M3.5 3.5l17 17'/></g>"
               "<circle cx='12' cy='19.5' r='1.6' fill='" + rgb + "'/>";
    } else if (kind == wifi) {
        svg += "<g fill='none' stroke='" + rgb + "' stroke-width='2.2' stroke-linecap='round'>"
               "<path d='M2.8 9.8a13 13 0 0 1 18.4 0'/><path d='M6 13a8.5 8.5 0 0 1 12 0'/>"
               "<path d='M9.2 16.2a4 4 0 0 1 5.6 0'/></g>"
               "<circle cx='12' cy='19.5' r='1.6' fill='" + rgb + "'/>";
    } else if (kind == search) {
        // The ring's centre line crosses the diagonal at 10 + 6 × 0.707 ≈ 14.2, so a handle that
        // starts at 14.6 begins within the ring's 2.4-wide stroke and shows no gap.
        svg += "<g fill='none' stroke='" + rgb + "' stroke-width='2.4' stroke-linecap='round'>"
               "<circle cx='10' cy='10' r='6'/><path d='M14.6 14.6L20.5 20.5'/></g>";
    } else if (kind == usb) {
        // The USB trident: a stem with a round and a square branch.
        svg += "<g fill='none' stroke='" + rgb + "' stroke-width='2' stroke-linecap='round' stroke-linejoin='round'>"
               "<path d='M12 4.5V18'/><path d='M12 15l-5-3V9'/><path d='M12 13l5-3V7.5'/></g>"
               "<path fill='" + rgb + "' d='M12 1.5l2.6 3.5H9.4z'/>"
               "<circle cx='12' cy='19.5' r='2.3' fill='" + rgb + "'/><circle cx='7' cy='7.8' r='1.8' fill='" + rgb + "'/>"
               "<rect x='15.4' y='4.4' width='3.2' height='3.2' fill='" + rgb + "'/>";
    } else {
        // Holes (the lock's shackle, the printer's paper) are cut by the even-odd rule.
        const bool evenOdd = kind == lock || kind == printer || kind == save;
        svg += "<path fill='" + rgb + "'" + (evenOdd ? " fill-rule='evenodd'" : "") + " d='" + pathOf(kind) + "'/>";
    }
    svg += "</svg>";
    QSvgRenderer renderer(svg);
    const qreal ratio = 2.0; // sharp on high-density screens
    QPixmap out(QSize(size, size) * ratio);
    // A new pixmap holds undefined pixels until it is filled; the transparent fill also gives it
    // an alpha channel.
    out.fill(Qt::transparent);
    {
        // Painting happens while the pixmap's ratio is still 1, so the drawing covers all its
        // device pixels. The block ends the painter before the pixmap is changed and returned.
        QPainter painter(&out);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
    }
    // Marks two device pixels per logical one: for size 24 the pixmap has 48 × 48 pixels but is
    // laid out as 24 × 24.
    out.setDevicePixelRatio(ratio);
    return out;
}

// Only this one pixmap is stored. QIcon scales it down for smaller requests but does not enlarge
// it, so ask for the largest size that will be shown.
QIcon icon(Kind kind, const QColor &color, int size)
{
    QIcon out;
    out.addPixmap(pixmap(kind, color, size));
    return out;
}


namespace registros {

// The callback runs before the function returns and finds pen and brush already set, so it only
// has to issue shapes. The pixmap keeps ratio 1, and QIcon shrinks it to the size a widget asks
// for.
QIcon draw(QColor color, const std::function<void(QPainter &)> &paint)
{
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The 4 px pen reaches 2 px to each side of a line, so coordinates should stay between 2 and
    // 46 or the stroke is clipped.
    QPen pen(color, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    paint(p);
    return QIcon(pixmap);
}

// A page with a folded corner.
void pagina(QPainter &p)
{
    // The outline cuts the top right corner diagonally, from (28, 6) to (37, 15); the two lines
    // drawn afterwards meet at (28, 15) and complete the flap.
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

// Hills and the sun inside a picture's frame.
void paisagem(QPainter &p, const QRectF &quadro)
{
    // Turns fractions of the frame into canvas points, so the scene fits a frame of any size. In
    // the frame (6, 9, 36, 30), em(0.12, 0.84) is (6 + 4.32, 9 + 25.2) = (10.32, 34.2).
    const auto em = [&quadro](double x, double y) {
        return QPointF(quadro.left() + quadro.width() * x, quadro.top() + quadro.height() * y);
    };
    QPainterPath morros;
    morros.moveTo(em(0.12, 0.84));
    morros.lineTo(em(0.38, 0.5));
    morros.lineTo(em(0.58, 0.72));
    morros.lineTo(em(0.7, 0.6));
    morros.lineTo(em(0.88, 0.84));
    p.drawPath(morros);
    // Taken from the width alone, so the sun stays round in a frame that is not square. A width of
    // 36 gives 2.88, which the pen's inner 2 px nearly fill.
    const double raio = quadro.width() * 0.08;
    p.drawEllipse(em(0.7, 0.28), raio, raio);
}

} // namespace registros
using namespace registros;

QIcon busca(QColor color)
{
    return draw(color, [](QPainter &p) {
        // The ring has its centre at (19, 19) and radius 11, so it crosses the diagonal near 26.8,
        // where the handle starts.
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
        // With both control points at y = 26 the curve peaks halfway, at 42 / 4 + 26 × 3 / 4 = 30,
        // which leaves the shoulders clear of the head, whose circle ends at y = 22.
        body.cubicTo(8, 26, 40, 26, 40, 42);
        body.closeSubpath();
        p.drawPath(body);
    });
}

QIcon lista(QColor color)
{
    return draw(color, [](QPainter &p) {
        for (int y : {12, 24, 36}) {
            // A point drawn with the round 4 px pen is a 4 px dot, which serves as the bullet.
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
        // Left open at the top, because the lid's line at y = 13 already joins both ends.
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

QIcon menos(QColor color)
{
    return draw(color, [](QPainter &p) { p.drawLine(QPointF(10, 24), QPointF(38, 24)); });
}

QIcon bloqueado(QColor color)
{
    return draw(color, [](QPainter &p) {
        p.drawEllipse(QRectF(9, 9, 30, 30));
        // The ends lie about 13.6 from the centre, inside the ring's stroke (13 to 17), so the bar
        // touches the ring without crossing it.
        p.drawLine(QPointF(14.4, 14.4), QPointF(33.6, 33.6));
    });
}

QIcon fechar(QColor color)
{
    return draw(color, [](QPainter &p) {
        p.drawLine(QPointF(13, 13), QPointF(35, 35));
        p.drawLine(QPointF(35, 13), QPointF(13, 35));
    });
}

QIcon voltar(QColor color)
{
    return draw(color, [](QPainter &p) {
        p.drawLine(QPointF(38, 24), QPointF(11, 24));
        p.drawLine(QPointF(11, 24), QPointF(22, 13));
        p.drawLine(QPointF(11, 24), QPointF(22, 35));
    });
}

QIcon confirmar(QColor color)
{
    return draw(color, [](QPainter &p) {
        // Separate lines that share an end point look joined because of the pen's round caps.
        p.drawLine(QPointF(10, 25), QPointF(20, 35));
        p.drawLine(QPointF(20, 35), QPointF(38, 14));
    });
}

// The actions on fiscal documents.

QIcon baixar(QColor color)
{
    // The six document icons from here to pdf, cartaCorrecao and cancelar included, have the same
    // strokes in icons_documento.cpp; a change of shape has to be made in both.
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
        // The circles are not filled, so the lines must stop at the rims: (15, 22) lies 4.5 from
        // the centre (11, 24), under the stroke of the circle of radius 5.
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
        // The page is left open at the lower right to make room for the pencil.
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

QIcon informacao(QColor color)
{
    return draw(color, [](QPainter &p) {
        p.drawEllipse(QRectF(7, 7, 34, 34));
        p.drawLine(QPointF(24, 22), QPointF(24, 33));
        // The pen's half width of 2 exceeds the radius of 0.8, so the ellipse closes into a solid
        // dot of radius 2.8.
        p.drawEllipse(QPointF(24, 15.5), 0.8, 0.8);
    });
}

// Pictures.

QIcon imagem(QColor color)
{
    return draw(color, [](QPainter &p) {
        p.drawRoundedRect(QRectF(6, 9, 36, 30), 3, 3);
        paisagem(p, QRectF(6, 9, 36, 30));
    });
}

QIcon galeria(QColor color)
{
    return draw(color, [](QPainter &p) {
        // The frame behind shows at the top and on the right.
        QPainterPath atras;
        // With no fill to hide them, the back frame's covered sides are simply not drawn. It is
        // the front frame moved 7 px right and 7 px up.
        atras.moveTo(13, 6);
        atras.lineTo(42, 6);
        atras.lineTo(42, 35);
        p.drawPath(atras);
        p.drawRoundedRect(QRectF(6, 13, 29, 29), 3, 3);
        paisagem(p, QRectF(6, 13, 29, 29));
    });
}

// The accounts' actions.

QIcon atualizar(QColor color)
{
    return draw(color, [](QPainter &p) {
        // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock. Starting
        // at 60° and spanning 300° leaves the gap at the upper right, and the arrowhead sits at
        // the 60° end, near (31, 11.9).
        p.drawArc(QRectF(10, 10, 28, 28), 60 * 16, 300 * 16);
        p.drawLine(QPointF(31, 6), QPointF(31.2, 13.4));
        p.drawLine(QPointF(31.2, 13.4), QPointF(24, 14));
    });
}

QIcon pagamentos(QColor color)
{
    return draw(color, [](QPainter &p) {
        p.drawRoundedRect(QRectF(5, 13, 38, 22), 3, 3);
        p.drawEllipse(QRectF(18, 18, 12, 12));
        // Only 2 px long, but the round caps stretch each mark to 6 px.
        p.drawLine(QPointF(10, 24), QPointF(12, 24));
        p.drawLine(QPointF(36, 24), QPointF(38, 24));
    });
}

} // namespace Icons
