#include "pages/Balco/movimento_caixa.h"

#include "core/money.h"
#include "pages/form_save.h"
#include "providers/balco_controller.h"
#include "services/error_guard.h"
#include "widgets/labelled_field.h"
#include "widgets/plain_controls.h"
#include "widgets/icons.h"
#include "widgets/modais.h"
#include "widgets/modal_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The opening dialog: the float the register starts with.
class AbrirCaixaDialog : public ModalDialog
{
public:
    // The dialog's own title, so that it is the dialog's name to screen readers.
    explicit AbrirCaixaDialog(QWidget *context) : ModalDialog(context, false, QStringLiteral("Abertura de caixa"))
    {
        setObjectName(QStringLiteral("abrirCaixaModal"));
        QFont f = titleLabel()->font();
        f.setPixelSize(20);
        f.setBold(true);
        titleLabel()->setFont(f);
        auto *fechar = FormKit::iconButton(Icons::fechar(), QStringLiteral("Fechar"), card());
        fechar->setObjectName(QStringLiteral("fecharAbertura"));
        titleRow()->addWidget(fechar);

        auto *info = new QLabel(QStringLiteral("Informe o suprimento"), card());
        info->setAlignment(Qt::AlignCenter);
        contentLayout()->addWidget(info);

        _campo = new QLineEdit(QStringLiteral("0"), card());
        _campo->setObjectName(QStringLiteral("suprimento"));
        _campo->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        contentLayout()->addWidget(new FormKit::LabelledField(QStringLiteral("Suprimento:"), _campo, card()));

        auto *abrir = addAction(QStringLiteral("Abrir Caixa"), [this] { confirmar(); });
        abrir->setObjectName(QStringLiteral("abrirCaixaConfirmar"));
        abrir->setStyleSheet(QStringLiteral("QPushButton { background: #2e7d32; color: white; border-radius: 6px; padding: 6px 14px; }"));
        auto *sair = addAction(QStringLiteral("Fechar"), [this] { finish(Dismissed); });
        sair->setStyleSheet(QStringLiteral("QPushButton { background: #c62828; color: white; border-radius: 6px; padding: 6px 14px; }"));
        connect(fechar, &QToolButton::clicked, this, [this] { finish(Dismissed); });
        connect(_campo, &QLineEdit::returnPressed, this, [this] { confirmar(); });
        _campo->selectAll();
        _campo->setFocus();
    }

    std::optional<double> valor;

    // Esc is "Fechar" here: a click outside does nothing, but the keyboard can always leave.
    void reject() override { finish(Dismissed); }

private:
    void confirmar()
    {
        valor = Money::parseDecimal(_campo->text());
        finish(QDialog::Accepted);
    }

    QLineEdit *_campo = nullptr;
};

// A failure of the movement leaves the point of sale once its dialog is closed.
Callback sair()
{
    return [] { BalcoController::instance().deslogar(); };
}

} // namespace

QCoro::Task<std::optional<double>> showAbrirCaixaModal(QWidget *context)
{
    auto *dialog = new AbrirCaixaDialog(context);
    QPointer<AbrirCaixaDialog> guard(dialog);
    co_await ModalDialog::openAndWait(dialog);
    if (!guard)
        co_return std::nullopt;
    co_return guard->valor;
}

MovimentoCaixa::MovimentoCaixa(EstadoCaixa &estado, QWidget *parent) : QWidget(parent), _estado(estado)
{
    auto *v = new QVBoxLayout(this);
    v->addStretch();
    _abrirCaixa = CaixaComum::botaoCor(QStringLiteral("Abrir caixa"), QStringLiteral("#2e7d32"), this);
    _abrirCaixa->setObjectName(QStringLiteral("abrirCaixa"));
    _abrirCaixa->setAutoDefault(true);
    v->addWidget(_abrirCaixa, 0, Qt::AlignCenter);
    v->addStretch();
    connect(_abrirCaixa, &QPushButton::clicked, this, [this] { launch(abrir()); });
}

void MovimentoCaixa::atualizarOcupado()
{
    _abrirCaixa->setEnabled(!_ocupado);
    emit mudou();
}

QCoro::Task<> MovimentoCaixa::abrir()
{
    // One opening at a time: the button stays disabled from the dialog to the reply, so a
    // second click cannot open a second movement.
    if (_ocupado)
        co_return;
    QPointer<MovimentoCaixa> self(this);
    std::optional<CaixaComum::Ocupado> ocupado;
    ocupado.emplace(this, _ocupado, [this] { atualizarOcupado(); });
    const auto valor = co_await showAbrirCaixaModal(this);
    if (!self || !valor)
        co_return;
    std::optional<qint64> aberto;
    FormSave::Reader ler = [&aberto](const nlohmann::json &content) { aberto = CupomAberto::lerMovimento(content); };
    std::function<nlohmann::ordered_json()> corpo = [suprimento = *valor] {
        return CupomAberto::corpoAbrirMovimento(CaixaComum::loginAtual(), suprimento);
    };
    FormSave::Request pedido(FormSave::Method::post, CupomAberto::caminhoMovimento(), nlohmann::ordered_json::object(),
                             QStringLiteral("Ocorreu um erro ao tentar abrir o caixa"));
    pedido.makeBody = std::move(corpo);
    pedido.waiting = false;
    pedido.awaitFailure = false;
    const auto resposta = co_await FormSave::save(this, std::move(pedido), std::move(ler));
    if (!resposta || !self)
        co_return;
    _estado.idAberturaFechamentoCaixa = aberto;
    // Free again before the focus moves on.
    ocupado.reset();
    emit concluido();
}

QCoro::Task<> MovimentoCaixa::confirmarFechar()
{
    // Nothing to close, or a closing already under way: no question and nothing sent.
    if (_ocupado || !_estado.movimentoAberto())
        co_return;
    QPointer<MovimentoCaixa> self(this);
    std::optional<CaixaComum::Ocupado> ocupado;
    ocupado.emplace(this, _ocupado, [this] { atualizarOcupado(); });
    const bool confirmado = co_await askConfirm(this, QStringLiteral("Deseja realmente fechar o movimento ?"));
    if (!self || !confirmado)
        co_return;
    co_await fecharOcupado(ocupado);
}

QCoro::Task<> MovimentoCaixa::fechar()
{
    if (_ocupado || !_estado.movimentoAberto())
        co_return;
    std::optional<CaixaComum::Ocupado> ocupado;
    ocupado.emplace(this, _ocupado, [this] { atualizarOcupado(); });
    co_await fecharOcupado(ocupado);
}

QCoro::Task<> MovimentoCaixa::fecharOcupado(std::optional<CaixaComum::Ocupado> &ocupado)
{
    // One closing at a time, and only of an open movement: a second DELETE, or one without
    // an id, would fail and log the operator out.
    QPointer<MovimentoCaixa> self(this);
    if (!_estado.movimentoAberto())
        co_return;
    if (!_estado.vazio()) {
        co_await showErrorModal(this, QStringLiteral("O movimento nao pode ser fechado pois possui itens ou pagamentos"));
        ocupado.reset();
        if (self)
            emit concluido();
        co_return;
    }
    FormSave::Request pedido(FormSave::Method::del, CupomAberto::caminhoMovimento(), _estado.corpoFecharMovimento(),
                             QStringLiteral("Erro ao buscar abertura/fechamento"));
    pedido.waiting = false;
    pedido.awaitFailure = false;
    pedido.afterFailure = sair();
    const auto resposta = co_await FormSave::save(this, std::move(pedido));
    if (!resposta || !self)
        co_return;
    _estado.idAberturaFechamentoCaixa.reset();
    // Free again before the focus goes back to "Abrir caixa".
    ocupado.reset();
    emit concluido();
}
