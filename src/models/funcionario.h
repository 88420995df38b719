/*
 * Holds the login's result: the employee with the organisation and branches that came along, all
 * owned by value.
 */
#pragma once

#include "models/filiais.h"
#include "models/organizacao.h"

#include <QList>
#include <QString>
#include "models/json_read.h"
#include <optional>

// The logged employee, as the login returns it.
struct Funcionario
{
    int idFuncionario = 0;
    std::optional<QString> nomeFuncionario;
    QString login;
    std::optional<QString> ativado;
    // Comes from the employee's own "idOrganizacao" key, not from the nested organizacao object.
    int idOrg = 0;
    std::optional<QString> nomeOrganizacao;
    int idFilialDefault = 0;
    std::optional<QString> status;
    int administrador = 0;
    QString clientKey;
    std::optional<int> cxOperador;
    std::optional<int> idOperador;
    Organizacao organizacao;
    QList<Filiais> filiais;

    static Funcionario fromJson(const JsonRead::Value &json);
};
