#pragma once

// The loyalty instalments dialog: splits a loyalty payment into instalments, each with an
// amount and a due date, proposing an even split due on the 5th of the following months.
// It sends nothing itself: the payments pane posts the instalments with the payment.

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <optional>

class QWidget;

// One loyalty instalment: its amount (none when the typed text was no number) and due date
// (local midnight).
struct PagamentoFidelidadeBalco
{
    std::optional<double> valor;
    QDateTime dataPagamento;
};

// Opens "Adicionar parcelas fidelidade" over context and finishes when it closes: the
// instalments in order after "Registrar", none after "Cancelar" or a click outside.
// valor is already rounded to the centavo.
QCoro::Task<std::optional<QList<PagamentoFidelidadeBalco>>> showAdicionarParcelasModal(QWidget *context, double valor,
                                                                                         int qtdParcelamentoMaximo,
                                                                                         int numParcelas);
