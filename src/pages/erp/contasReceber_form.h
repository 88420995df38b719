#pragma once

#include "models/contas_receber.h"
#include "pages/erp/contas_form.h"

#include <QCoro/QCoroTask>
#include <optional>

// The form of an account receivable: the account form with a customer ("Cliente").
class _ContaReceberFormState : public ContaFormState
{
    Q_OBJECT
public:
    explicit _ContaReceberFormState(QWidget *parent = nullptr);
};

class ContaReceberForm
{
public:
    using ParcelasContasForm = ParcelaContaForm;

    // Opens the sheet, empty or filled from the account, and finishes when it has closed.
    static QCoro::Task<> show(QWidget *context, std::optional<ContaReceber> conta);
    static QCoro::Task<> abrir(QWidget *context, std::optional<ContaDados> conta);
};
