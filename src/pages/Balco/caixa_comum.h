#pragma once

// What the sale screen and its panes share: the login their requests are made for, the
// machine's facts, the buttons of the screen, the busy flag of a step and where the focus goes.

#include "pages/Balco/cupom_aberto.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <functional>

class QBoxLayout;
class QFrame;
class QIcon;
class QPushButton;
class QToolButton;
class QWidget;

namespace CaixaComum {

// The point-of-sale login as the controller holds it now.
LoginBalco loginAtual();

// Which request the machine's facts are for: each reads them in its own order, one after the
// other. An item: the device description, the Wi-Fi address, the access point. A finished
// sale: the public address, the device description, the access point. A cancelled coupon:
// the public address, the access point, the device description.
enum class ParaPedido { item, venda, cancelamento };
QCoro::Task<FatosDispositivo> fatosDispositivo(ParaPedido pedido);

// An amount with two decimals, as the screen shows it.
QString duasCasas(double valor);

// A coloured action button of the screen.
QPushButton *botaoCor(const QString &texto, const QString &cor, QWidget *parent);
// An icon button of the screen, reachable by Tab like every other control: the cashier
// works from the keyboard.
QToolButton *botaoDaTela(const QIcon &icone, const QString &nome, const QString &objectName, QWidget *parent,
                         int tamanho = 24);
QFrame *divisor(QWidget *parent);

// Takes the rows from `manter` on out of a list, its closing stretch left. The rows go at once
// from the layout and from name look-ups; the widgets themselves are deleted later, after the
// events under way.
void esvaziarLista(QBoxLayout *lista, int manter = 0);

// Puts the focus into `campo` (its text selected) and gives the keyboard back to the window
// once a dialog that just closed has gone.
void focar(QWidget *tela, QWidget *campo);

// Raises a busy flag for as long as it lives, `mudou` run both times; a widget gone by the end
// is left alone.
class Ocupado
{
public:
    Ocupado(QWidget *dono, bool &flag, std::function<void()> mudou) : _dono(dono), _flag(&flag), _mudou(std::move(mudou))
    {
        *_flag = true;
        _mudou();
    }
    ~Ocupado()
    {
        if (_dono) {
            *_flag = false;
            _mudou();
        }
    }
    Ocupado(const Ocupado &) = delete;
    Ocupado &operator=(const Ocupado &) = delete;

private:
    QPointer<QWidget> _dono;
    bool *_flag;
    std::function<void()> _mudou;
};

} // namespace CaixaComum

// The sale screen's state: the open coupon and what the cashier has chosen on it.
struct EstadoCaixa : CupomAberto
{
    std::optional<Produto> produtoSelecionado;
    std::optional<FormasPagamentos> formaPagamentoSelecionada;
    int abaAtual = 0;
    int numParcelas = 1;
    bool carregando = true;
    // False while the coupon on show may disagree with the server's (its lookup or one of its
    // lines or payments failed): nothing is sold on it until it is loaded again.
    bool cupomConfere = false;
};
