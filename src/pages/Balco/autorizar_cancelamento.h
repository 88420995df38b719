#pragma once

#include <QCoro/QCoroTask>

class QWidget;

// The access check before a sale is cancelled, the open coupon or a finished one: only an
// operator allowed to cancel sales, and only after typing the sale-cancelling password. A
// refusal is told in an error dialog (awaited); true only when the cancellation may go on.
// The password is compared in constant time and never written anywhere.
QCoro::Task<bool> autorizarCancelamentoVenda(QWidget *context);
