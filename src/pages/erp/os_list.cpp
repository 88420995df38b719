#include "pages/erp/os_list.h"

#include "pages/erp/os_form.h"
#include "services/error_guard.h"
#include "widgets/adcionar_equipamento_modal.h"
#include "widgets/adicionar_veiculo_modal.h"
#include "widgets/app_bar.h"
#include "widgets/buscar_pessoa.h"
#include "widgets/cadastrar_fabricante_modal.h"
#include "widgets/cadastrar_modelo_modal.h"
#include "widgets/cadastrar_responsavel_modal.h"
#include "widgets/cadastrar_servico_modal.h"
#include "widgets/form_kit.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The customer's equipment or vehicles: the customer is picked first.
QCoro::Task<> objetosDoCliente(QWidget *pagina, bool veiculo)
{
    QPointer<QWidget> self(pagina);
    const auto cliente = co_await showBuscarPessoa(pagina);
    if (!self || !cliente)
        co_return;
    if (veiculo)
        co_await showCadastrarVeiculoDialog(pagina, cliente->idPessoa);
    else
        co_await showCadastrarEquipamentoDialog(pagina, cliente->idPessoa);
}

} // namespace

OsList::OsList(QWidget *parent) : ModulePage(QStringLiteral("Ordem de Serviço"), Icons::list, parent)
{
    setObjectName(QStringLiteral("OsList"));

    _menu = makeShellMenu(this);
    _menu->setObjectName(QStringLiteral("menuOs"));
    struct Registro
    {
        QString rotulo;
        std::function<QCoro::Task<>(QWidget *)> abrir;
    };
    const QList<Registro> registros = {
        {QStringLiteral("Responsável"), showCadastrarResponsavelDialog},
        {QStringLiteral("Serviço"), showCadastrarServicoDialog},
        {QStringLiteral("Fabricante"), showCadastrarFabricanteDialog},
        {QStringLiteral("Modelo"), showCadastrarModelosDialog},
    };
    for (const auto &r : registros) {
        const auto abrir = r.abrir;
        _menu->addAction(Icons::mais(), r.rotulo, this, [this, abrir] { launch(abrir(this)); });
    }
    _menu->addSeparator();
    _menu->addAction(Icons::mais(), QStringLiteral("Equipamento"), this, [this] { launch(objetosDoCliente(this, false)); });
    _menu->addAction(Icons::mais(), QStringLiteral("Veículo"), this, [this] { launch(objetosDoCliente(this, true)); });

    auto *botao = FormKit::iconButton(Icons::icon(Icons::menu, QColor(0x49, 0x45, 0x4f)), QStringLiteral("Menu"), this);
    botao->setObjectName(QStringLiteral("menuOsBotao"));
    botao->setMenu(_menu);
    botao->setPopupMode(QToolButton::InstantPopup);
    botao->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    // A new order, until the order list opens the form from its own "+".
    auto *nova = FormKit::iconButton(Icons::mais(), QStringLiteral("Nova OS"), this);
    nova->setObjectName(QStringLiteral("novaOs"));
    connect(nova, &QToolButton::clicked, this, [this] {
        auto abrir = [](QWidget *pagina) -> QCoro::Task<> { co_await OsForm::show(pagina, std::nullopt); };
        launch(abrir(this));
    });
    auto *barra = new QHBoxLayout();
    barra->setContentsMargins(0, 0, 0, 0);
    barra->addStretch(1);
    barra->addWidget(nova);
    barra->addWidget(botao);
    static_cast<QVBoxLayout *>(layout())->insertLayout(0, barra);
}
