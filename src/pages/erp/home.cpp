#include "pages/erp/home.h"

#include "models/json_read.h"
#include "providers/app_controller.h"
#include "services/error_guard.h"
#include "services/http_services.h"
#include "services/notification_services.h"
#include "widgets/modais.h"
#include "widgets/spinner.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QDebug>
#include <QFrame>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QToolTip>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace {

const QColor kVerde(0x43, 0xa0, 0x47);
const QColor kLaranja(0xfb, 0x8c, 0x00);
const QColor kAzul(0x1e, 0x88, 0xe5);

// A card of the page: a rounded panel on the window's base colour.
QFrame *card(QWidget *parent, const QString &name)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: palette(base); border: 1px solid rgba(0,0,0,22);"
                                        " border-radius: 12px; }")
                             .arg(name));
    return frame;
}

// The chart keeps a width-to-height ratio of 2.5; past 600 wide it is at most 400 high.
// Its bars are drawn here, 20 wide with corners of radius 4, over the series' own bars, which
// stay invisible in place for the tooltips.
class GraficoView : public QChartView
{
public:
    static constexpr qreal kLarguraBarra = 20;
    static constexpr qreal kRaio = 4;

    GraficoView(QChart *chart, QBarSeries *series, QColor cor, QWidget *parent)
        : QChartView(chart, parent), _series(series), _cor(std::move(cor))
    {
        // The drawn bars follow the series' whole: repaint the view whole.
        setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const int h = qRound(width / 2.5);
        return width > 600 ? qMin(h, 400) : h;
    }
    QSize sizeHint() const override { return QSize(600, heightForWidth(600)); }
    QSize minimumSizeHint() const override { return QSize(200, 80); }

    // Bar `index` in scene coordinates, or an empty rectangle.
    QRectF barra(int index) const
    {
        const auto sets = _series->barSets();
        if (sets.isEmpty() || index < 0 || index >= sets.first()->count())
            return {};
        const QPointF topo = chart()->mapToPosition(QPointF(index, sets.first()->at(index)), _series);
        const QPointF base = chart()->mapToPosition(QPointF(index, 0), _series);
        const QRectF area = chart()->plotArea();
        QRectF r(QPointF(topo.x() - kLarguraBarra / 2, topo.y()), QPointF(topo.x() + kLarguraBarra / 2, base.y()));
        r = r.normalized().intersected(area);
        return chart()->mapRectToScene(r);
    }

protected:
    // Bars that fall on the same column of pixels are drawn as one: the window is as wide as a
    // few hundred bars, and thousands of them would otherwise be drawn over one another.
    void drawForeground(QPainter *painter, const QRectF &rect) override
    {
        QChartView::drawForeground(painter, rect);
        const auto sets = _series->barSets();
        if (sets.isEmpty() || sets.first()->count() == 0)
            return;
        const QBarSet *set = sets.first();
        auto *eixo = qobject_cast<QValueAxis *>(chart()->axes(Qt::Vertical).value(0));
        if (!eixo || !(eixo->max() > eixo->min()))
            return;
        // The position of a bar is linear in its index and its value: map two points, once.
        const QPointF origem = chart()->mapToPosition(QPointF(0, eixo->min()), _series);
        const QPointF passo = chart()->mapToPosition(QPointF(1, eixo->max()), _series);
        const QPointF base = chart()->mapToPosition(QPointF(0, 0), _series);
        const double largura = passo.x() - origem.x();
        const double altura = passo.y() - origem.y();
        const double faixa = eixo->max() - eixo->min();
        const QRectF area = chart()->plotArea();
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(_cor);
        const auto desenhar = [&](double esquerda, double direita, double topo) {
            QRectF r(QPointF(esquerda, topo), QPointF(direita, base.y()));
            r = r.normalized().intersected(area);
            if (r.isEmpty())
                return;
            QPainterPath path;
            path.addRoundedRect(chart()->mapRectToScene(r), kRaio, kRaio);
            painter->drawPath(path);
        };
        std::optional<long long> coluna;
        double esquerda = 0, direita = 0, topo = 0;
        for (int i = 0; i < set->count(); ++i) {
            const double x = origem.x() + i * largura;
            const double y = origem.y() + (set->at(i) - eixo->min()) / faixa * altura;
            const long long aqui = (long long)std::floor(x);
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
        painter->restore();
    }

private:
    QBarSeries *_series;
    QColor _cor;
};

// The largest value a bar is drawn to. The axis' tick labels are steps of its range, and near
// the largest double those steps no longer fit in one ("inf"); sales never come near it.
constexpr double kMaiorDesenhavel = 1e300;

double desenhavel(double valor) { return std::clamp(valor, -kMaiorDesenhavel, kMaiorDesenhavel); }

// The top of the value axis: a tenth above the highest bar.
double topoDoEixo(double maximo)
{
    if (!(maximo > 0))
        return 1;
    return maximo * 1.1;
}

} // namespace

HomePage::HomePage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("HomePage"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("homeScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("homeContent"));
    _column = new QVBoxLayout(content);
    _column->setContentsMargins(24, 24, 24, 24);
    _column->setSpacing(20);
    _column->addWidget(_buildUserInfo());
    _column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    rebuild();
}

void HomePage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_started)
        return;
    _started = true;
    // After the first frame: the banner, the notification and the request, side by side.
    QTimer::singleShot(0, this, [this] {
        _buildBanner();
        launch(_buildNotification());
        launch(fetchDadosDashboard());
    });
}

void HomePage::_buildBanner()
{
    if (!isVisible())
        return;
    auto &app = AppController::instance();
    if (!app.funcionario)
        return;
    const auto &banner = app.funcionario->organizacao.tarvicoNotificacaoBanner;
    if (!banner || app.bannerExibido || banner->isEmpty())
        return;
    app.bannerExibido = true; // no notification of observers: nothing rebuilds for it
    launch(showImageModalBase64(this, *banner));
}

QCoro::Task<> HomePage::_buildNotification()
{
    auto &app = AppController::instance();
    if (!app.funcionario)
        co_return;
    const auto texto = app.funcionario->organizacao.tarvicoNotificacaoTexto;
    const auto banner = app.funcionario->organizacao.tarvicoNotificacaoBanner;
    if (!texto || app.bannerExibido || texto->isEmpty())
        co_return;
    try {
        co_await NotificationService::initialize();
        // The toast needs a picture text, even an empty one.
        if (!banner)
            throw AppError(QStringLiteral("Notificação sem banner da organização"));
        co_await NotificationService::showNotification(*banner, *texto);
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("Erro ao exibir a notificação: ") + errorText(e);
    }
}

QCoro::Task<> HomePage::fetchDadosDashboard()
{
    QPointer<HomePage> self(this);
    bool falhou = false;
    try {
        const auto content = co_await HttpService().get(QStringLiteral("Tarvico/Dashboard"));
        if (!self)
            co_return;
        using namespace JsonRead;
        const auto &o = object(content, "dashboard");
        State lido;
        lido.numNfce = reqInt(o, "numNfce");
        lido.numNfe = reqInt(o, "numNfe");
        lido.numNfse = reqInt(o, "numNfse");
        if (!has(o, "vendas") || !o.at("vendas").is_array())
            throw AppError(QStringLiteral("Campo \"vendas\": esperado lista"));
        QHash<QString, qsizetype> lugar; // label → its place in the list
        for (const auto &element : o.at("vendas")) {
            const auto &venda = object(element, "vendas");
            const QString key = reqText(venda, "key");
            const double value = reqReal(venda, "value");
            if (const auto it = lugar.constFind(key); it != lugar.constEnd()) {
                lido.vendas[*it].second = value; // a repeated label keeps its first place
            } else {
                lugar.insert(key, lido.vendas.size());
                lido.vendas.append({key, value});
            }
        }
        lido.loading = false;
        _state = lido;
        rebuild();
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("Dashboard: ") + errorText(e);
        falhou = true;
    }
    // The progress indicator stays until the page is shown anew.
    if (falhou && self)
        co_await showErrorModal(this, QStringLiteral("Ocorreu um erro ao tentar buscar os dados do dashboard"), [] {});
}

QWidget *HomePage::_buildUserInfo()
{
    auto *frame = card(this, QStringLiteral("userInfo"));
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(4);
    const auto &f = AppController::instance().funcionario;
    auto *ola = new QLabel(frame);
    ola->setObjectName(QStringLiteral("ola"));
    auto *usuario = new QLabel(frame);
    usuario->setObjectName(QStringLiteral("usuario"));
    if (f) {
        ola->setText(QStringLiteral("Olá ") + f->nomeFuncionario.value_or(QString()) + QStringLiteral(", GR: ")
                     + QString::number(f->idOrg));
        usuario->setText(QStringLiteral("Usuário: ") + f->login);
    }
    QFont bold = ola->font();
    bold.setPixelSize(18);
    bold.setBold(true);
    ola->setFont(bold);
    QFont small = usuario->font();
    small.setPixelSize(14);
    usuario->setFont(small);
    usuario->setStyleSheet(QStringLiteral("color: #757575;"));
    layout->addWidget(ola);
    layout->addWidget(usuario);
    return frame;
}

QWidget *HomePage::_buildCardResumo(const QString &titulo, int valor, const QColor &cor, const QString &nome)
{
    auto *frame = new QFrame();
    frame->setObjectName(nome);
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: rgba(%2,%3,%4,26); border-radius: 12px; }")
                             .arg(nome)
                             .arg(cor.red())
                             .arg(cor.green())
                             .arg(cor.blue()));
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(6);
    const QString color = QStringLiteral("color: %1;").arg(cor.name());
    auto *label = new QLabel(titulo, frame);
    label->setObjectName(nome + QStringLiteral("Titulo"));
    QFont labelFont = label->font();
    labelFont.setPixelSize(16);
    labelFont.setBold(true);
    label->setFont(labelFont);
    label->setStyleSheet(color);
    label->setAlignment(Qt::AlignCenter);
    auto *count = new QLabel(QString::number(valor), frame);
    count->setObjectName(nome + QStringLiteral("Valor"));
    QFont countFont = count->font();
    countFont.setPixelSize(30);
    countFont.setBold(true);
    count->setFont(countFont);
    count->setStyleSheet(color);
    count->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    layout->addWidget(count);
    return frame;
}

QWidget *HomePage::_buildResumoBox()
{
    auto *row = new QWidget();
    row->setObjectName(QStringLiteral("resumoBox"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    layout->addWidget(_buildCardResumo(QStringLiteral("NF-e"), _state.numNfe, kVerde, QStringLiteral("cardNfe")), 1);
    layout->addWidget(_buildCardResumo(QStringLiteral("NFS-e"), _state.numNfse, kLaranja, QStringLiteral("cardNfse")), 1);
    layout->addWidget(_buildCardResumo(QStringLiteral("NFC-e"), _state.numNfce, kAzul, QStringLiteral("cardNfce")), 1);
    return row;
}

QWidget *HomePage::_buildGraficoVendas()
{
    auto *frame = card(nullptr, QStringLiteral("graficoCard"));
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(16, 16, 16, 12);
    auto *titulo = new QLabel(QStringLiteral("Vendas dos últimos 5 dias"), frame);
    titulo->setObjectName(QStringLiteral("graficoTitulo"));
    QFont font = titulo->font();
    font.setPixelSize(16);
    font.setBold(true);
    titulo->setFont(font);
    titulo->setAlignment(Qt::AlignCenter);
    layout->addWidget(titulo);

    auto *set = new QBarSet(QStringLiteral("Vendas"));
    // The view draws the bars with their rounded corners; these keep their place and tooltips.
    set->setColor(Qt::transparent);
    set->setBorderColor(Qt::transparent);
    QStringList labels;
    QList<double> valores; // as they came, for the tooltips
    for (const auto &[key, value] : _state.vendas) {
        labels << key;
        *set << desenhavel(value);
        valores << value;
    }
    auto *series = new QBarSeries();
    series->append(set);

    auto *chart = new QChart();
    chart->addSeries(series);
    chart->legend()->hide();
    chart->setBackgroundVisible(false);
    chart->setMargins(QMargins(4, 4, 4, 4));
    auto *eixoX = new QBarCategoryAxis();
    eixoX->append(labels);
    eixoX->setGridLineVisible(false);
    eixoX->setLineVisible(false);
    auto *eixoY = new QValueAxis();
    eixoY->setGridLineVisible(false);
    eixoY->setLineVisible(false);
    eixoY->setLabelFormat(QStringLiteral("%.0f"));
    double maximo = 0;
    for (const auto &p : _state.vendas)
        maximo = qMax(maximo, desenhavel(p.second));
    eixoY->setRange(0, topoDoEixo(maximo));
    eixoY->applyNiceNumbers();
    const double topo = eixoY->max();
    if (topo >= 1e15)
        eixoY->setLabelFormat(QStringLiteral("%.2e")); // whole digits would crowd out the bars
    chart->addAxis(eixoX, Qt::AlignBottom);
    chart->addAxis(eixoY, Qt::AlignLeft);
    series->attachAxis(eixoX);
    series->attachAxis(eixoY);

    auto *view = new GraficoView(chart, series, kAzul, frame);
    view->setObjectName(QStringLiteral("graficoVendas"));
    view->setAccessibleName(QStringLiteral("Vendas dos últimos 5 dias"));
    view->setRenderHint(QPainter::Antialiasing);
    view->setFrameShape(QFrame::NoFrame);
    view->setStyleSheet(QStringLiteral("background: transparent;"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    view->setSizePolicy(policy);

    // Bars 20 pixels wide, whatever the width of a category.
    const qsizetype count = _state.vendas.size();
    QObject::connect(chart, &QChart::plotAreaChanged, series, [series, count](const QRectF &area) {
        if (count > 0 && area.width() > 0)
            series->setBarWidth(qBound(0.01, 20.0 / (area.width() / double(count)), 1.0));
    });
    QObject::connect(series, &QBarSeries::hovered, view, [view, valores](bool status, int index, QBarSet *) {
        if (status)
            QToolTip::showText(QCursor::pos(), QLocale().toString(valores.value(index), 'f', 2), view);
        else
            QToolTip::hideText();
    });
    layout->addWidget(view);
    return frame;
}

void HomePage::rebuild()
{
    if (_body) {
        _column->removeWidget(_body);
        delete _body;
    }
    _body = new QWidget();
    _body->setObjectName(QStringLiteral("homeBody"));
    auto *layout = new QVBoxLayout(_body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(20);
    if (_state.loading) {
        auto *spinner = new Spinner(_body);
        layout->addWidget(spinner, 0, Qt::AlignHCenter);
    } else {
        layout->addWidget(_buildResumoBox());
        layout->addWidget(_buildGraficoVendas());
    }
    _column->insertWidget(1, _body);
}
