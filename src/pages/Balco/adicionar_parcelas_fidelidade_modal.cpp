#include "pages/Balco/adicionar_parcelas_fidelidade_modal.h"

#include "core/centavos.h"
#include "core/money.h"
#include "services/error_guard.h"
#include "widgets/date_picker.h"
#include "widgets/form_kit.h"
#include "widgets/labelled_field.h"
#include "widgets/modais.h"
#include "widgets/modal_dialog.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <memory>

namespace ParcelasFidelidade {

QList<Proposta> propor(double valor, int parcelas, const QDate &hoje)
{
    QList<Proposta> out;
    // No count, no instalments (and no division by it).
    if (parcelas < 1)
        return out;
    const Centavos total = Centavos::fromReaisOr(valor);
    // Whole reais per instalment; the rest of the division, cents included, goes to the first.
    const QList<Centavos> valores = total.dividir(parcelas, Centavos::Resto::primeira, 100);
    const QDate dia5(hoje.year(), hoje.month(), 5);
    out.reserve(parcelas);
    for (int k = 1; k <= parcelas; ++k)
        out.append({valores.at(k - 1).valor(), dia5.addMonths(k)});
    return out;
}

std::optional<QString> recusa(const QList<PagamentoFidelidadeBalco> &parcelas)
{
    // The amounts are the operator's: any number is taken as typed, whatever its sign or
    // sum. Only a text that is no number at all is refused, so that it never goes as null.
    for (qsizetype i = 0; i < parcelas.size(); ++i)
        if (!parcelas.at(i).valor)
            return QStringLiteral("Valor inválido na %1ª parcela!").arg(i + 1);
    return std::nullopt;
}

} // namespace ParcelasFidelidade

namespace {

using Resultado = std::optional<QList<PagamentoFidelidadeBalco>>;

// The date picker offers days from now up to 1825 days (157,680,000 seconds) ahead.
constexpr qint64 kJanelaDatasSegundos = 157680000;

QString estiloCampos()
{
    const auto c = ModalDialog::coresCampos();
    // The drop-down keeps the application's own look; only its height follows the fields.
    return QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 6px;"
                          " padding: 0 10px; min-height: 38px; font-size: 14px; }"
                          " QLineEdit:focus { border: 2px solid %4; }"
                          " QLineEdit[readOnly=\"true\"] { background: %5; }"
                          " QLabel#caption { font-size: 12px; color: %3; }"
                          " QFrame#divisor { background: %6; border: none; }"
                          " QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }")
        .arg(c.campo, c.texto, c.borda, c.foco, c.suave, c.divisor);
}

// A scroll area that asks for its content's whole size, so it scrolls only when the window
// is too small for every instalment.
class AreaRolavel : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override
    {
        auto *conteudo = widget();
        if (!conteudo)
            return QScrollArea::sizeHint();
        const int moldura = 2 * frameWidth();
        const int barra = verticalScrollBar() ? verticalScrollBar()->sizeHint().width() : 0;
        return conteudo->sizeHint().expandedTo(conteudo->minimumSize()) + QSize(moldura + barra, moldura);
    }
    QSize minimumSizeHint() const override
    {
        const QSize hint = sizeHint();
        return QSize(hint.width(), qMin(hint.height(), 140));
    }
};

// The dialog's state: the count chosen, the highest count offered, one amount field and one
// date field per instalment, and the due dates.
struct Estado
{
    QPointer<ModalDialog> dialogo;
    double valor = 0;
    QDateTime agora;
    int parcelas = 1;
    int maxParcelas = 1;
    QList<QLineEdit *> valoresControllers;
    QList<QLineEdit *> datasControllers;
    QList<QDateTime> datas;
    // Grows on every rebuild of the rows, so a date picked for rows that were replaced
    // meanwhile is dropped.
    int geracao = 0;
    QWidget *linhas = nullptr;
    QScrollArea *area = nullptr;
    QGridLayout *grade = nullptr;
    QComboBox *parcelar = nullptr;
    Resultado resultado;
};

const QString formatoData = QStringLiteral("dd/MM/yyyy");

QCoro::Task<> escolherData(std::shared_ptr<Estado> e, int k);

// Opens the date picker on a click, or on Enter or Space while the field has the focus.
class AbreSeletor : public QObject
{
public:
    AbreSeletor(std::shared_ptr<Estado> estado, int k, QObject *parent) : QObject(parent), _estado(std::move(estado)), _k(k) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        bool abrir = event->type() == QEvent::MouseButtonRelease;
        if (event->type() == QEvent::KeyPress) {
            const int tecla = static_cast<QKeyEvent *>(event)->key();
            abrir = tecla == Qt::Key_Return || tecla == Qt::Key_Enter || tecla == Qt::Key_Space;
        }
        if (abrir) {
            launch(escolherData(_estado, _k));
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::shared_ptr<Estado> _estado;
    int _k;
};

// Rebuilds every amount, date field and due date for `parcelas` instalments.
void gerarParcelas(const std::shared_ptr<Estado> &e)
{
    ++e->geracao;
    while (auto *item = e->grade->takeAt(0)) {
        // At once, not later: the rows that replace them take the same object names.
        delete item->widget();
        delete item;
    }
    e->valoresControllers.clear();
    e->datasControllers.clear();
    e->datas.clear();

    const auto proposta = ParcelasFidelidade::propor(e->valor, e->parcelas, e->agora.date());
    for (int k = 0; k < proposta.size(); ++k) {
        const int numero = k + 1;
        auto *valor = new QLineEdit(Centavos(proposta.at(k).centavos).texto(), e->linhas);
        valor->setObjectName(QStringLiteral("valorParcela%1").arg(numero));
        valor->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        auto *data = new QLineEdit(proposta.at(k).vencimento.toString(formatoData), e->linhas);
        data->setObjectName(QStringLiteral("dataParcela%1").arg(numero));
        data->setReadOnly(true);
        data->setCursor(Qt::PointingHandCursor);
        data->installEventFilter(new AbreSeletor(e, k, data));
        e->grade->addWidget(new FormKit::LabelledField(QStringLiteral("Valor da %1º parcela:").arg(numero), valor, e->linhas), k, 0);
        e->grade->addWidget(new FormKit::LabelledField(QStringLiteral("Data de pagamento"), data, e->linhas), k, 1);
        e->valoresControllers.append(valor);
        e->datasControllers.append(data);
        e->datas.append(QDateTime(proposta.at(k).vencimento, QTime(0, 0)));
    }
    // A scroll area does not hear of its content's new size by itself.
    e->linhas->updateGeometry();
    if (e->area)
        e->area->updateGeometry();
}

// The options of "Parcelar:" (1x up to the highest count) and the count shown.
void gerarOpcoesParcelas(const std::shared_ptr<Estado> &e, int qtdParcelamentoMaximo, int numParcelas)
{
    e->maxParcelas = qtdParcelamentoMaximo;
    e->parcelas = numParcelas;
    FormKit::Choices<int> opcoes;
    for (int n = 1; n <= qMax(1, e->maxParcelas); ++n)
        opcoes.append({QStringLiteral("%1x").arg(n), n});
    FormKit::fill<int>(e->parcelar, opcoes, e->parcelas);
}

QCoro::Task<> escolherData(std::shared_ptr<Estado> e, int k)
{
    if (!e->dialogo || k >= e->datas.size())
        co_return;
    const int geracao = e->geracao;
    const QDate inicial = e->datas.at(k).isValid() ? e->datas.at(k).date() : e->agora.date();
    const QDate primeira = e->agora.date();
    const QDate ultima = e->agora.addSecs(kJanelaDatasSegundos).date();
    DatePickerOptions opcoes;
    opcoes.objectName = QStringLiteral("seletorDataParcela");
    const auto dia = co_await showDatePicker(e->dialogo, QStringLiteral("Data de pagamento"), inicial, primeira, ultima, opcoes);
    if (!e->dialogo || !dia || geracao != e->geracao || k >= e->datas.size())
        co_return;
    e->datas[k] = QDateTime(*dia, QTime(0, 0));
    e->datasControllers.at(k)->setText(QStringLiteral("%1/%2/%3").arg(dia->day()).arg(dia->month()).arg(dia->year()));
}

QCoro::Task<> registrar(std::shared_ptr<Estado> e)
{
    if (!e->dialogo)
        co_return;
    QList<PagamentoFidelidadeBalco> parcelas;
    for (int k = 0; k < e->valoresControllers.size(); ++k)
        parcelas.append({Money::parseDecimal(e->valoresControllers.at(k)->text()), e->datas.value(k)});
    if (const auto erro = ParcelasFidelidade::recusa(parcelas)) {
        // Everything typed stays as it is for the operator to mend.
        Callback nada = [] {};
        co_await showErrorModal(e->dialogo, *erro, std::move(nada));
        co_return;
    }
    e->resultado = std::move(parcelas);
    e->dialogo->finish(QDialog::Accepted);
}

} // namespace

QCoro::Task<std::optional<QList<PagamentoFidelidadeBalco>>> showAdicionarParcelasModal(QWidget *context, double valor,
                                                                                         int qtdParcelamentoMaximo,
                                                                                         int numParcelas)
{
    auto resultado = co_await showAdicionarParcelasModal(context, valor, qtdParcelamentoMaximo, numParcelas,
                                                         QDateTime::currentDateTime());
    co_return resultado;
}

QCoro::Task<std::optional<QList<PagamentoFidelidadeBalco>>> showAdicionarParcelasModal(QWidget *context, double valor,
                                                                                         int qtdParcelamentoMaximo,
                                                                                         int numParcelas, QDateTime agora)
{
    auto e = std::make_shared<Estado>();
    e->valor = valor;
    e->agora = agora;
    auto *dialogo = new ModalDialog(context, true, QStringLiteral("Adicionar parcelas fidelidade"));
    dialogo->setObjectName(QStringLiteral("adicionarParcelasFidelidadeModal"));
    dialogo->card()->setStyleSheet(estiloCampos());
    e->dialogo = dialogo;

    auto *area = new AreaRolavel(dialogo->card());
    // Its content takes the focus, not the area itself: a Tab stop without a name.
    area->setFocusPolicy(Qt::NoFocus);
    area->setObjectName(QStringLiteral("conteudoParcelas"));
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *conteudo = new QWidget();
    conteudo->setMinimumWidth(440);
    auto *coluna = new QVBoxLayout(conteudo);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(12);

    auto *topo = new QHBoxLayout();
    topo->setSpacing(12);
    auto *campoValor = new QLineEdit(Centavos::fromReaisOr(valor).texto().replace(QLatin1Char(','), QLatin1Char('.')),
                                     conteudo);
    campoValor->setObjectName(QStringLiteral("valor"));
    campoValor->setReadOnly(true);
    topo->addWidget(new FormKit::LabelledField(QStringLiteral("Valor:"), campoValor, conteudo), 1);
    e->parcelar = new QComboBox(conteudo);
    e->parcelar->setObjectName(QStringLiteral("parcelar"));
    FormKit::matchFields(e->parcelar, 40, 14);
    topo->addWidget(new FormKit::LabelledField(QStringLiteral("Parcelar:"), e->parcelar, conteudo), 1);
    coluna->addLayout(topo);

    auto *divisor = new QFrame(conteudo);
    divisor->setObjectName(QStringLiteral("divisor"));
    divisor->setFixedHeight(1);
    coluna->addWidget(divisor);

    e->linhas = new QWidget(conteudo);
    e->grade = new QGridLayout(e->linhas);
    e->grade->setContentsMargins(0, 0, 0, 0);
    e->grade->setHorizontalSpacing(12);
    e->grade->setVerticalSpacing(12);
    e->grade->setColumnStretch(0, 1);
    e->grade->setColumnStretch(1, 1);
    coluna->addWidget(e->linhas);
    coluna->addStretch();
    area->setWidget(conteudo);
    dialogo->contentLayout()->addWidget(area);
    e->area = area;

    // initState: the options, then the rows.
    gerarOpcoesParcelas(e, qtdParcelamentoMaximo, numParcelas);
    gerarParcelas(e);
    QObject::connect(e->parcelar, &QComboBox::activated, dialogo, [e](int indice) {
        if (const auto n = FormKit::valueAt<int>(e->parcelar, indice)) {
            e->parcelas = *n;
            gerarParcelas(e);
        }
    });

    dialogo->addAction(QStringLiteral("Cancelar"), [dialogo] { dialogo->finish(ModalDialog::Dismissed); });
    dialogo->addAction(QStringLiteral("Registrar"), [e] { launch(registrar(e)); });

    co_await ModalDialog::openAndWait(dialogo);
    auto resultado = std::move(e->resultado);
    co_return resultado;
}
