#include "pages/erp/grafico_vendas.h"

#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// The largest value a bar is drawn to. The value labels are steps of the axis' range, and near
// the largest double those steps no longer fit in one ("inf"); sales never come near it.
constexpr double kMaiorDesenhavel = 1e300;

double desenhavel(double valor)
{
    if (std::isnan(valor))
        return 0;
    return std::clamp(valor, -kMaiorDesenhavel, kMaiorDesenhavel);
}

// A round number near `x` (> 0): 1, 2 or 5 times a power of ten; at or above it when `acima`.
double redondo(double x, bool acima)
{
    const double potencia = std::pow(10.0, std::floor(std::log10(x)));
    const double f = x / potencia;
    double r;
    if (acima)
        r = f <= 1 ? 1 : f <= 2 ? 2 : f <= 5 ? 5 : 10;
    else
        r = f < 1.5 ? 1 : f < 3 ? 2 : f < 7 ? 5 : 10;
    return r * potencia;
}

constexpr qreal kMargem = 4;
constexpr qreal kEspaco = 6; // between the value labels and the bars, and between bar labels

} // namespace

GraficoVendas::GraficoVendas(QWidget *parent) : QWidget(parent), _cor(Qt::blue)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void GraficoVendas::setCor(const QColor &cor)
{
    _cor = cor;
    update();
}

void GraficoVendas::setVendas(const QList<QPair<QString, double>> &vendas)
{
    _rotulos.clear();
    _alturas.clear();
    _valores.clear();
    _rotulos.reserve(vendas.size());
    _alturas.reserve(vendas.size());
    _valores.reserve(vendas.size());
    double maximo = 0;
    for (const auto &[key, value] : vendas) {
        _rotulos << key;
        _alturas << desenhavel(value);
        _valores << value;
        maximo = std::max(maximo, _alturas.last());
    }
    // From zero to a round number a tenth above the highest bar, in about four steps.
    const double topo = maximo > 0 ? maximo * 1.1 : 1;
    const double passo = redondo(redondo(topo, true) / 4, false);
    _eixoMin = 0;
    _eixoMax = std::ceil(topo / passo) * passo;
    _marcas = int(std::lround(_eixoMax / passo)) + 1;
    // Whole digits of huge values would crowd out the bars.
    _formato = _eixoMax >= 1e15 ? QStringLiteral("%.2e") : QStringLiteral("%.0f");
    _sobMouse = -1;
    updateGeometry();
    update();
}

int GraficoVendas::heightForWidth(int width) const
{
    // Width to height 2.5; past 600 wide at most 400 high.
    const int h = qRound(width / 2.5);
    return width > 600 ? qMin(h, 400) : h;
}

QString GraficoVendas::marca(double valor) const { return QString::asprintf(qPrintable(_formato), valor); }

QRectF GraficoVendas::areaDoGrafico() const
{
    const QFontMetricsF fm(font());
    qreal larguraMarcas = 0;
    const double passo = (_eixoMax - _eixoMin) / std::max(1, _marcas - 1);
    for (int k = 0; k < _marcas; ++k)
        larguraMarcas = std::max(larguraMarcas, fm.horizontalAdvance(marca(_eixoMin + k * passo)));
    const qreal esquerda = kMargem + larguraMarcas + kEspaco;
    const qreal topo = kMargem + fm.height() / 2;
    const qreal base = height() - kMargem - fm.height() - kEspaco / 2;
    return QRectF(QPointF(esquerda, topo), QPointF(width() - kMargem, base));
}

double GraficoVendas::yDoValor(const QRectF &area, double valor) const
{
    return area.bottom() - (valor - _eixoMin) / (_eixoMax - _eixoMin) * area.height();
}

QRectF GraficoVendas::barra(int index) const
{
    if (index < 0 || index >= _alturas.size())
        return {};
    const QRectF area = areaDoGrafico();
    const double x = area.left() + (index + 0.5) * area.width() / double(_alturas.size());
    QRectF r(QPointF(x - kLarguraBarra / 2, yDoValor(area, _alturas[index])),
             QPointF(x + kLarguraBarra / 2, yDoValor(area, 0)));
    return r.normalized().intersected(area);
}

void GraficoVendas::paintEvent(QPaintEvent *)
{
    _marcasDesenhadas.clear();
    _rotulosDesenhados.clear();
    const QRectF area = areaDoGrafico();
    if (area.width() <= 0 || area.height() <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetricsF fm(font());
    const QColor corTexto = palette().color(QPalette::WindowText);

    // The value labels, bottom to top.
    painter.setPen(corTexto);
    const double passo = (_eixoMax - _eixoMin) / std::max(1, _marcas - 1);
    for (int k = 0; k < _marcas; ++k) {
        const double valor = _eixoMin + k * passo;
        const QString texto = marca(valor);
        const qreal y = yDoValor(area, valor);
        painter.drawText(QRectF(kMargem, y - fm.height() / 2, area.left() - kEspaco - kMargem, fm.height()),
                         Qt::AlignRight | Qt::AlignVCenter, texto);
        _marcasDesenhadas << texto;
    }

    const qsizetype n = _alturas.size();
    if (n == 0)
        return;
    const double largura = area.width() / double(n);

    // The bar labels: each under its bar, where it does not run into the one before it.
    // Measuring a label is the costly step (thousands of bars share a few hundred pixels), so
    // after a label that does not fit, the next one measured is the first whose centre leaves
    // room for a label as wide: a narrower label skipped on the way would have fitted too, but
    // none drawn ever overlaps.
    qreal fimAnterior = -1e9;
    const auto primeiraDesde = [&](qreal x) {
        const double k = std::ceil((x - area.left()) / largura - 0.5);
        return qsizetype(std::clamp<double>(k, 0, double(n)));
    };
    for (qsizetype i = 0; i < n; ++i) {
        const qreal centro = area.left() + (i + 0.5) * largura;
        if (centro <= fimAnterior + kEspaco) {
            i = std::max(i, primeiraDesde(fimAnterior + kEspaco) - 1);
            continue; // its left half would overlap: no need to measure it
        }
        const qreal w = fm.horizontalAdvance(_rotulos[i]);
        if (centro - w / 2 < fimAnterior + kEspaco || centro - w / 2 < 0 || centro + w / 2 > width()) {
            const qreal limite = std::max<qreal>(fimAnterior + kEspaco, 0) + w / 2;
            i = std::max(i, primeiraDesde(limite) - 1);
            continue;
        }
        painter.drawText(QRectF(centro - w / 2, area.bottom() + kEspaco / 2, w, fm.height()),
                         Qt::AlignCenter, _rotulos[i]);
        _rotulosDesenhados << _rotulos[i];
        fimAnterior = centro + w / 2;
    }

    // The bars. Bars that fall on the same column of pixels are drawn as one: the window is as
    // wide as a few hundred bars, and thousands of them would otherwise be drawn over one another.
    painter.setPen(Qt::NoPen);
    painter.setBrush(_cor);
    const qreal base = yDoValor(area, 0);
    const auto desenhar = [&](double esquerda, double direita, double topo) {
        const QRectF r = QRectF(QPointF(esquerda, topo), QPointF(direita, base)).normalized().intersected(area);
        if (r.isEmpty())
            return;
        QPainterPath path;
        path.addRoundedRect(r, kRaio, kRaio);
        painter.drawPath(path);
    };
    std::optional<long long> coluna;
    double esquerda = 0, direita = 0, topo = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const double x = area.left() + (i + 0.5) * largura;
        const double y = yDoValor(area, _alturas[i]);
        const auto aqui = (long long)std::floor(x);
        if (coluna && *coluna == aqui) {
            direita = x + kLarguraBarra / 2;
            topo = std::min(topo, y);
            continue;
        }
        if (coluna)
            desenhar(esquerda, direita, topo);
        coluna = aqui;
        esquerda = x - kLarguraBarra / 2;
        direita = x + kLarguraBarra / 2;
        topo = y;
    }
    desenhar(esquerda, direita, topo);
}

int GraficoVendas::barraEm(const QPointF &ponto) const
{
    const qsizetype n = _alturas.size();
    if (n == 0)
        return -1;
    const QRectF area = areaDoGrafico();
    if (area.width() <= 0)
        return -1;
    // The bar whose middle is nearest, when the point falls on it.
    const double k = (ponto.x() - area.left()) / (area.width() / double(n)) - 0.5;
    const int i = int(std::clamp<double>(std::round(k), 0, double(n - 1)));
    return barra(i).contains(ponto) ? i : -1;
}

void GraficoVendas::mouseMoveEvent(QMouseEvent *event)
{
    const int i = barraEm(event->position());
    if (i == _sobMouse)
        return;
    _sobMouse = i;
    if (i >= 0)
        QToolTip::showText(event->globalPosition().toPoint(), QLocale().toString(_valores.value(i), 'f', 2), this);
    else
        QToolTip::hideText();
}

void GraficoVendas::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    _sobMouse = -1;
    QToolTip::hideText();
}
