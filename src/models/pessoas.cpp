#include "models/pessoas.h"

#include "models/json_read.h"

using namespace JsonRead;

Pessoas::Pessoas(int idPessoa_, std::optional<QString> documento_, std::optional<QString> nome_,
                 std::optional<QString> logradouro_, std::optional<QString> numero_,
                 std::optional<QString> codCidadeIbge_, std::optional<QString> cep_, std::optional<QString> bairro_,
                 Opcionais o)
    : idPessoa(idPessoa_)
    , tipoPessoa(std::move(o.tipoPessoa))
    , documento(std::move(documento_))
    , ie(std::move(o.ie))
    , nome(std::move(nome_))
    , nomeFantasia(std::move(o.nomeFantasia))
    , razaoSocial(std::move(o.razaoSocial))
    , dataNascimento(std::move(o.dataNascimento))
    , email(std::move(o.email))
    , celular(std::move(o.celular))
    , siglaUf(std::move(o.siglaUf))
    , idUf(o.idUf)
    , nomeCidade(std::move(o.nomeCidade))
    , idCidade(o.idCidade)
    , codCidadeIbge(std::move(codCidadeIbge_))
    , codigoPaisIbge(std::move(o.codigoPaisIbge))
    , logradouro(std::move(logradouro_))
    , numero(std::move(numero_))
    , cep(std::move(cep_))
    , bairro(std::move(bairro_))
    , idsClassificacao(std::move(o.idsClassificacao))
{
}

Pessoas Pessoas::fromJson(const nlohmann::json &json)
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
    p.idsClassificacao = intListOrEmpty(o, "idsClassificacao");
    return p;
}
