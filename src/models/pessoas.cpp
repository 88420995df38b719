/*
 * Builds a person in two ways: from eight given values, or from a JSON object read key by key.
 * Several of the address keys end in "Correspondencia" while the fields they fill do not.
 */
#include "models/pessoas.h"

#include "models/json_read.h"

using namespace JsonRead;

// Seven neighbouring parameters share one type, so swapped arguments still compile; codCidadeIbge
// stands after numero here, though the struct declares it before logradouro.
Pessoas::Pessoas(int idPessoa_, std::optional<QString> documento_, std::optional<QString> nome_,
                 std::optional<QString> logradouro_, std::optional<QString> numero_,
                 std::optional<QString> codCidadeIbge_, std::optional<QString> cep_, std::optional<QString> bairro_)
    : idPessoa(idPessoa_)
    , documento(std::move(documento_))
    , nome(std::move(nome_))
    , codCidadeIbge(std::move(codCidadeIbge_))
    , logradouro(std::move(logradouro_))
    , numero(std::move(numero_))
    , cep(std::move(cep_))
    , bairro(std::move(bairro_))
{
}

Pessoas Pessoas::fromJson(const JsonRead::Value &json)
{
    const auto &o = object(json, "pessoa");
    Pessoas p;
    p.idPessoa = reqInt(o, "idPessoa");
    p.tipoPessoa = optText(o, "tipoPessoa");
    p.documento = optText(o, "documento");
    p.ie = optText(o, "ie");
    p.nome = optText(o, "nome");
    p.nomeFantasia = optText(o, "nomeFantasia");
    p.razaoSocial = optText(o, "razaoSocial");
    p.dataNascimento = optDateText(o, "dataNascimento");
    // The struct has no field for this key, so its value goes no further.
    dropReal(o, "limiteCredito");
    p.email = optText(o, "email");
    p.celular = optText(o, "telefoneCelular");
    p.siglaUf = optText(o, "siglaUfCorrespondia");
    dropText(o, "codIbgeUfCorrespondencia");
    p.idUf = optInt(o, "idUfCorrespondencia");
    p.nomeCidade = optText(o, "nomeCidadeCorrespondencia");
    p.idCidade = optInt(o, "idCidadeCorrespondencia");
    p.codCidadeIbge = optText(o, "codCidadeIbgeCidadeCorrespondencia");
    p.codigoPaisIbge = optText(o, "codigoPaisIbge");
    p.logradouro = optText(o, "logradouroCorrespondencia");
    p.numero = optText(o, "numeroCorrespondencia");
    p.cep = optText(o, "cepCorrespondencia");
    p.bairro = optText(o, "bairroCorrespondencia");
    // The field is a plain list, so a person without classifications shows an empty list, not
    // none.
    p.idsClassificacao = intListOrEmpty(o, "idsClassificacao");
    return p;
}
