#pragma once

#include <QColor>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QWidget>

// The dashboard's bar chart, drawn by the widget itself: one bar per entry at the positions
// 0, 1, 2…, its label under it, the value labels on the left, the value as a tooltip. Setting
// the entries costs a copy of them; each paint walks the bars once and draws what falls on the
// window, so thousands of bars keep the window turning.
class GraficoVendas : public QWidget
{
    Q_OBJECT
public:
    static constexpr qreal kLarguraBarra = 20;
    static constexpr qreal kRaio = 4;

    explicit GraficoVendas(QWidget *parent = nullptr);

    void setVendas(const QList<QPair<QString, double>> &vendas);
    void setCor(const QColor &cor);

    // What the chart shows: every bar's label, the height each bar is drawn to, the value axis.
    const QStringList &rotulos() const { return _rotulos; }
    const QList<double> &alturas() const { return _alturas; }
    double eixoMinimo() const { return _eixoMin; }
    double eixoMaximo() const { return _eixoMax; }
    // Bar `index` as drawn, in the widget's coordinates; empty when there is none.
    QRectF barra(int index) const;
    // The texts the last paint drew: the value labels, bottom to top, and the bar labels shown.
    const QStringList &marcasDesenhadas() const { return _marcasDesenhadas; }
    const QStringList &rotulosDesenhados() const { return _rotulosDesenhados; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return QSize(600, heightForWidth(600)); }
    QSize minimumSizeHint() const override { return QSize(200, 80); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QRectF areaDoGrafico() const;
    double yDoValor(const QRectF &area, double valor) const;
    QString marca(double valor) const;
    int barraEm(const QPointF &ponto) const;

    QStringList _rotulos;
    QList<double> _alturas; // capped to what the axis can label
    QList<double> _valores; // as they came, for the tooltip
    QColor _cor;
    double _eixoMin = 0;
    double _eixoMax = 1;
    int _marcas = 2;
    QString _formato = QStringLiteral("%.0f");
    int _sobMouse = -1;
    QStringList _marcasDesenhadas;
    QStringList _rotulosDesenhados;
};
