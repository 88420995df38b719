#pragma once

// Accounts payable and accounts receivable are one pair of screens (a form and a list with its
// payment dialog) told apart by this table: their wire names, labels and texts. Each twin
// reads its own record (a ContaDados under its names) and hands the screens its row of the table.

#include "models/contas_comum.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

struct ContaTipo
{
    // Both the form and the list.
    QString caminho;          // "financeiro/ContasPagar": the POST of the form, the GET and PUTs of the list
    QString prefixo;          // object names of the sheet, the list and the dialog ("contasPagar")

    // The form.
    QString rotuloPessoa;     // "Fornecedor"
    const char *chaveIdConta; // "idContaPagar": the account id in the saved body
    const char *chavePessoa;  // "idFornecedor"
    QString textoSucesso;
    QString textoFalha;

    // The list and its payment dialog.
    const char *chaveIdPagamento; // "idContasPagar": the account id in a payment body
    QString rotuloDoc;            // "Doc fornecedor: "
    QString rotuloNome;           // "Nome fornecedor: "
    std::function<ContaDados(const JsonRead::Value &)> ler;
    // Opens the twin's form over the context and finishes when its sheet closes.
    std::function<QCoro::Task<>(QWidget *context, std::optional<ContaDados> conta)> abrirForm;
};

// The two rows of the table (contas_tipo.cpp).
const ContaTipo &tipoContasPagar();
const ContaTipo &tipoContaReceber();
