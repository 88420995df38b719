/*
 * Builds the two rows that let one pair of account screens serve both payables and receivables:
 * request path, body keys, texts, and the functions that read a record and open the form. Each row
 * is made on the first call and then shared by reference until the program ends.
 */
#include "pages/erp/contas_tipo.h"

#include "models/contas_pagar.h"
#include "models/contas_receber.h"
#include "pages/erp/contasPagar_form.h"
#include "pages/erp/contasReceber_form.h"

// What tells the payable screens from the receivable ones, side by side.

const ContaTipo &tipoContasPagar()
{
    // Filled by position, so the values must follow the field order of ContaTipo: two neighbouring
    // keys swapped would still compile.
    static const ContaTipo tipo{
        QStringLiteral("financeiro/ContasPagar"),
        QStringLiteral("contasPagar"),
        QStringLiteral("Fornecedor"),
        "idContaPagar",
        "idFornecedor",
        QStringLiteral("Conta a pagar cadastrada com sucesso!"),
        QStringLiteral("Ocorreu um erro ao tentar cadastrar a conta a pagar!"),
        "idContasPagar",
        QStringLiteral("Doc fornecedor: "),
        QStringLiteral("Nome fornecedor: "),
        [](const JsonRead::Value &v) -> ContaDados { return ContasPagar::fromJson(v); },
        [](QWidget *context, std::optional<ContaDados> conta) { return ContasPagarForm::abrir(context, std::move(conta)); },
    };
    return tipo;
}

const ContaTipo &tipoContaReceber()
{
    // Singular and plural ids stand the other way round from the payable row: idContasReceber in
    // the form body, idContaReceber in a payment.
    static const ContaTipo tipo{
        QStringLiteral("financeiro/ContasReceber"),
        QStringLiteral("contasReceber"),
        QStringLiteral("Cliente"),
        "idContasReceber",
        "idCliente",
        QStringLiteral("Conta a receber cadastrada com sucesso!"),
        QStringLiteral("Ocorreu um erro ao tentar cadastrar a conta a receber!"),
        "idContaReceber",
        QStringLiteral("Doc cliente: "),
        QStringLiteral("Nome cliente: "),
        [](const JsonRead::Value &v) -> ContaDados { return ContaReceber::fromJson(v); },
        [](QWidget *context, std::optional<ContaDados> conta) { return ContaReceberForm::abrir(context, std::move(conta)); },
    };
    return tipo;
}
