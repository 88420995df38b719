#pragma once

#include "pages/Balco/caixa_comum.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <optional>

class QPushButton;

// Opens "Abertura de caixa" and finishes with the float typed, or none ("Fechar", the cross,
// Esc, or a text that is not a number).
QCoro::Task<std::optional<double>> showAbrirCaixaModal(QWidget *context);

// The cash register movement of the operator: the page that offers "Abrir caixa" while no
// movement is open, the opening with its float and the closing of an empty coupon's movement.
class MovimentoCaixa : public QWidget
{
    Q_OBJECT
public:
    MovimentoCaixa(EstadoCaixa &estado, QWidget *parent);

    QPushButton *abrirCaixa() const { return _abrirCaixa; }
    // True while an opening or a closing runs (its dialog or question included).
    bool ocupado() const { return _ocupado; }

    QCoro::Task<> abrir();
    // "Fechar Movimento": asks first, then closes.
    QCoro::Task<> confirmarFechar();
    QCoro::Task<> fechar();

Q_SIGNALS:
    // The movement changed: the screen redraws.
    void mudou();
    // The step is over: the focus goes back where the cashier works next.
    void concluido();

private:
    void atualizarOcupado();
    // The closing itself, with the busy mark its caller took.
    QCoro::Task<> fecharOcupado(std::optional<CaixaComum::Ocupado> &ocupado);

    EstadoCaixa &_estado;
    bool _ocupado = false;
    QPushButton *_abrirCaixa = nullptr;
};
