#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QPair>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// The look-ups of the branch data: states (UF), their cities, the address of a CEP and the
// public record of a CNPJ. Each throws AppError with the request's failure or the first
// value of the reply that breaks its reading.
namespace FilialLookup {

// (id, text) pairs in the order of the reply.
using Lista = QList<QPair<int, QString>>;

// GET "pessoas/ListaUfs": (idUf, uf).
QCoro::Task<Lista> listaUfs();
// GET "pessoas/ListaCidades?uf=": (idCidade, cidade).
QCoro::Task<Lista> listaCidades(QString uf);

struct Cep
{
    QString logradouro;
    QString bairro;
    std::optional<int> idUf;
    std::optional<int> idCidade;
};
// GET "pessoas/ConsultaCep?cepInput=" with the text as typed (mask signs included).
QCoro::Task<Cep> consultaCep(QString cep);

// GET "Filial/ConsultarCNPJ?cnpj=" with the text as typed; the reply's content as it came,
// read by the caller step by step.
QCoro::Task<nlohmann::json> consultaCnpj(QString cnpj);

// A query value, percent-encoded.
QString emQuery(const QString &value);

} // namespace FilialLookup
