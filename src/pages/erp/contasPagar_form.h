#pragma once

#include "models/contas_pagar.h"
#include "pages/erp/contas_form.h"

#include <QCoro/QCoroTask>
#include <optional>

// The form of an account payable: the account form with a supplier ("Fornecedor").
class _ContasPagarFormState : public ContaFormState
{
    Q_OBJECT
public:
    explicit _ContasPagarFormState(QWidget *parent = nullptr);
};

class ContasPagarForm
{
public:
    using ParcelasContasForm = ParcelaContaForm;

    // Opens the sheet, empty or filled from the account, and finishes when it has closed.
    static QCoro::Task<> show(QWidget *context, std::optional<ContasPagar> conta);
    static QCoro::Task<> abrir(QWidget *context, std::optional<ContaDados> conta);
};
