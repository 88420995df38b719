#pragma once

// The address look-ups shared by the person form and the company configuration: the UF,
// city and country tables, the CEP look-up and the CNPJ look-up. Every query is built by
// ApiQuery, so every value in it is percent-encoded.

#include "models/paises.h"
#include "services/api_query.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPair>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace EnderecoServices {

// An id-to-text table in the order of the reply.
using Tabela = QList<QPair<int, QString>>;

// The text of an id in a table, or none.
std::optional<QString> textoDe(const Tabela &tabela, std::optional<int> id);
bool contem(const Tabela &tabela, std::optional<int> id);

// A value as it goes into a query: ApiQuery::encode, for the callers that still build their
// query text by hand (build a query with ApiQuery instead).
inline QString encode(const QString &value) { return ApiQuery::encode(value); }

// GET "pessoas/ListaUfs": "idUf" to "uf".
QCoro::Task<Tabela> listaUfs();
// GET "pessoas/ListaCidades?uf=": "idCidade" to "cidade".
QCoro::Task<Tabela> listaCidades(QString siglaUf);
// GET "pessoas/ListaPais".
QCoro::Task<QList<Paises>> listaPaises();

struct Cep
{
    QString logradouro;
    QString bairro;
    std::optional<int> idUf;
    std::optional<int> idCidade;
};
// GET "pessoas/ConsultaCep?cepInput=" + the text as the field holds it.
QCoro::Task<Cep> consultaCep(QString cep);

// What the CNPJ look-up brings, read in the order in which a form fills itself from it.
struct DadosCnpj
{
    std::optional<QString> razaoSocial;
    bool estabelecimento = false;
    std::optional<QString> nomeFantasia;
    std::optional<QString> endereco; // "tipo_logradouro" + " " + "logradouro"
    std::optional<QString> numero;
    std::optional<QString> complemento; // read only by the strict reading
    std::optional<QString> bairro;
    std::optional<QString> cep;
    std::optional<QString> email;
    std::optional<QString> siglaEstado; // set when "estado" is not null (empty for a null "sigla")
    std::optional<QString> nomeCidade;  // set when "cidade" is not null (empty for a null "nome")
    // Tolerant reading: a "cidade" that is neither null nor an object with a text "nome". The
    // person form reports it only when it comes to set the city, after the cities have loaded.
    bool cidadeIlegivel = false;
    std::optional<QString> inscricaoEstadual; // the last registration for the establishment's state
};
// GET "Filial/ConsultarCNPJ?cnpj=" + the text as the field holds it; the raw reply.
QCoro::Task<nlohmann::json> consultarCnpj(QString cnpj);

// How the establishment is read. Tolerante (the person form): a null text reads as empty,
// a null part of the address line is left out, the complemento is not read. Estrita (the
// company configuration): every text must be there (the complemento too, and the
// address line's two parts); the state counts only once its city is read as well, and a
// state registration is taken only when the establishment has a state.
enum class LeituraCnpj { Tolerante, Estrita };
// Reads the reply into `out` value by value; on a value of the wrong kind it throws
// AppError, leaving in `out` what was read before it.
void lerDadosCnpj(const nlohmann::json &reply, DadosCnpj &out, LeituraCnpj leitura = LeituraCnpj::Tolerante);

} // namespace EnderecoServices
