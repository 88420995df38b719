/*
 * Refuses on the operator's permission flag and on a missing password before anything is typed,
 * then compares the typed password; each way out but the last gives false.
 */
#include "pages/Balco/autorizar_cancelamento.h"

#include "providers/balco_controller.h"
#include "widgets/modais.h"

#include <QPointer>
#include <QWidget>

QCoro::Task<bool> autorizarCancelamentoVenda(QWidget *context)
{
    QPointer<QWidget> self(context);
    // Taken by value: the password compared after the dialog is that of the operator who started
    // the cancellation.
    const std::optional<Operador> operador = BalcoController::instance().operador;
    if (!operador || !operador->permiteExclusaoCupomBalco || *operador->permiteExclusaoCupomBalco == 0) {
        co_await showErrorModal(context, QStringLiteral(u"Operador sem permiss\u00e3o para cancelar vendas!"));
        co_return false;
    }
    // Without a password of its own nobody could prove the right to cancel: refused.
    if (!operador->senhaExclusaoVenda || operador->senhaExclusaoVenda->isEmpty()) {
        co_await showErrorModal(context, QStringLiteral(u"Operador sem senha de cancelamento de venda cadastrada!"));
        co_return false;
    }
    const auto senha = co_await showSenhaModal(context, QStringLiteral("Senha de cancelamento de venda"));
    // The screen may be gone once the dialog closes, so self is tested before context is used
    // again. A dialog left without a password ends quietly.
    if (!self || !senha)
        co_return false;
    if (!operador->confereSenhaExclusaoVenda(*senha)) {
        co_await showErrorModal(context, QStringLiteral("Senha de cancelamento de venda incorreta!"));
        co_return false;
    }
    co_return true;
}
