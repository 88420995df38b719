#include "screens/home_erp_screen.h"

#include "pages/erp/contasPagar_list.h"
#include "pages/erp/contasReceber_list.h"
#include "pages/erp/empresa_form.h"
#include "pages/erp/estoque_baixa_list.h"
#include "pages/erp/estoque_entrada_list.h"
#include "pages/erp/home.h"
#include "pages/erp/mdfe_list.h"
#include "pages/erp/nfce_list.h"
#include "pages/erp/nfe_list.h"
#include "pages/erp/nfse_list.h"
#include "pages/erp/os_list.h"
#include "pages/erp/pessoas_list.h"
#include "pages/erp/produto_list.h"
#include "providers/tarvico_controller.h"
#include "widgets/app_bar.h"
#include "widgets/btn_alterar_ambiente.h"
#include "widgets/btn_logout.h"

#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QColor kIndigo(0x3f, 0x51, 0xb5);

template<class Page>
ConnectionWrapper::PageFactory pagina()
{
    return [] { return static_cast<QWidget *>(new Page()); };
}
} // namespace

const QList<HomeErpScreen::Entrada> &HomeErpScreen::menu()
{
    static const QList<Entrada> entradas = {
        {QStringLiteral("Home"), Icons::home, QStringLiteral("TARVICO - Home")},
        {QStringLiteral("Configurações"), Icons::settings, QStringLiteral("Configurações")},
        {QStringLiteral("Contas a Pagar"), Icons::money, QStringLiteral("Contas a Pagar"), true},
        {QStringLiteral("Contas a Receber"), Icons::money, QStringLiteral("Contas a Receber")},
        {QStringLiteral("Produtos"), Icons::inventory, QStringLiteral("Produtos"), true},
        {QStringLiteral("Estoque Entrada"), Icons::list, QStringLiteral("Estoque Entrada")},
        {QStringLiteral("Estoque Baixa"), Icons::list, QStringLiteral("Estoque Baixa")},
        {QStringLiteral("Pessoas"), Icons::person, QStringLiteral("Pessoas")},
        {QStringLiteral("OS"), Icons::list, QStringLiteral("Ordem de Serviço")},
        {QStringLiteral("MDFe"), Icons::receipt, QStringLiteral("MDFe"), true},
        {QStringLiteral("NFe Danfe"), Icons::receipt, QStringLiteral("NFe")},
        {QStringLiteral("Cupom Fiscal NFCe"), Icons::receipt, QStringLiteral("Cupom Fiscal")},
        {QStringLiteral("Nota de Serviço"), Icons::receipt, QStringLiteral("Nota de Serviço")},
    };
    return entradas;
}

HomeErpScreen::HomeErpScreen(std::function<void(int)> onNavigatedAmbiente, QWidget *parent)
    : QWidget(parent), _appBar(new AppBar(kIndigo, Qt::white, this))
{
    setObjectName(QStringLiteral("HomeErpScreen"));
    _screens = {
        {QStringLiteral("TARVICO - Home"), pagina<HomePage>()},
        {QStringLiteral("Configurações"), pagina<ConfigTarvicoForm>()},
        {QStringLiteral("Contas a Pagar"), pagina<ContasPagarList>()},
        {QStringLiteral("Contas a Receber"), pagina<ContaReceberList>()},
        {QStringLiteral("Produtos"), pagina<ProdutoList>()},
        {QStringLiteral("Estoque Entrada"), pagina<EstoqueEntradaList>()},
        {QStringLiteral("Estoque Baixa"), pagina<EstoqueBaixaList>()},
        {QStringLiteral("Pessoas"), pagina<PessoasList>()},
        {QStringLiteral("Ordem de Serviço"), pagina<OsList>()},
        {QStringLiteral("MDFe"), pagina<MdfeList>()},
        {QStringLiteral("NFe"), pagina<NfeList>()},
        {QStringLiteral("Cupom Fiscal"), pagina<NfceList>()},
        {QStringLiteral("Nota de Serviço"), pagina<NfseList>()},
    };

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *menuWidget = makeShellMenu(this);
    menuWidget->setObjectName(QStringLiteral("menuErp"));
    for (const auto &entrada : menu()) {
        if (entrada.dividerBefore)
            menuWidget->addSeparator();
        auto *action = menuWidget->addAction(Icons::icon(entrada.icone, kIndigo.darker(130)), entrada.label);
        const QString key = entrada.pageKey;
        connect(action, &QAction::triggered, this, [this, key] { _onNavigated(key); });
    }
    auto *menuButton = makeAppBarButton(Icons::icon(Icons::menu, Qt::white), QStringLiteral("Menu"), this, menuWidget);
    menuButton->setObjectName(QStringLiteral("menuButton"));
    _appBar->setLeading(menuButton);
    _titulo = qobject_cast<QLabel *>(_appBar->makeTitle(_pagina));
    _appBar->setTitle(_titulo);
    _appBar->addAction(new BtnAlterarAmbiente(std::move(onNavigatedAmbiente), Qt::white, _appBar));
    _appBar->addAction(new BtnLogout(Qt::white, _appBar));
    layout->addWidget(_appBar);

    _guard = new ConnectionWrapper(_screens.value(_pagina), this);
    layout->addWidget(_guard, 1);

    connect(&TarvicoController::instance(), &TarvicoController::changed, this, &HomeErpScreen::rebuild);
}

void HomeErpScreen::_onNavigated(const QString &pageKey)
{
    if (pageKey == _pagina || !_screens.contains(pageKey))
        return;
    _pagina = pageKey;
    _guard->setPage(_screens.value(_pagina));
    rebuild();
}

void HomeErpScreen::rebuild() { _titulo->setText(_pagina); }
