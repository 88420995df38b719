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

// The same dialog with "now" given: the proposed due dates and the days the date picker
// offers are counted from it.
QCoro::Task<std::optional<QList<PagamentoFidelidadeBalco>>> showAdicionarParcelasModal(QWidget *context, double valor,
                                                                                         int qtdParcelamentoMaximo,
                                                                                         int numParcelas, QDateTime agora);

namespace ParcelasFidelidade {

// One proposed instalment: its amount in centavos and its due day.
struct Proposta
{
    qint64 centavos = 0;
    QDate vencimento;
};

// The proposed split of valor in `parcelas` instalments (none below one): whole reais in each,
// the rest of the division (cents included) in the first; due on the 5th of each following
// month, counted from hoje's month. 100.50 in 3 on 14/12/2026: 34,50 on 05/01/2027, 33,00 on
// 05/02/2027, 33,00 on 05/03/2027.
QList<Proposta> propor(double valor, int parcelas, const QDate &hoje);

// Why the instalments cannot be registered, or none when they can: every amount field must
// read as a number; its sign and the sum are not checked.
std::optional<QString> recusa(const QList<PagamentoFidelidadeBalco> &parcelas);

} // namespace ParcelasFidelidade
