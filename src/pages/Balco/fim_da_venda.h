#pragma once

// The end of a sale at the point of sale: "Finalizar Compra" (the sale, its ticket, the
// question of the NFC-e and the receipt) and "Cancelar Cupom". Each asks first and says
// whether the screen goes on to a fresh sale; otherwise the coupon stays as it was.

#include "pages/Balco/caixa_comum.h"

#include <QCoro/QCoroTask>
#include <functional>

class QWidget;

namespace FimDaVenda {

// The sale of `estado` (the screen's, read only while `tela` lives) with the customer's
// document as the CPF field holds it.
QCoro::Task<bool> finalizar(QWidget *tela, const EstadoCaixa &estado, std::function<QString()> documentoCliente);
QCoro::Task<bool> cancelar(QWidget *tela, const EstadoCaixa &estado);

} // namespace FimDaVenda
