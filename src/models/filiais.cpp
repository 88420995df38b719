/*
 * Reads a branch from JSON and hashes it for use as a key in Qt's hash containers. The wire calls
 * a branch "empresa", so many keys differ from the fields they fill: "idEmpresa" becomes idFilial
 * and "empresaEndCEP" becomes endCep. Both ids are required, and together they form the branch's
 * identity, in equality and in the hash alike.
 */
#include "models/filiais.h"

#include "models/json_read.h"

#include <QHash>

using namespace JsonRead;

Filiais Filiais::fromJson(const JsonRead::Value &json)
{
    const auto &o = object(json, "empresa");
    Filiais f;
    f.idFilial = reqInt(o, "idEmpresa");
    f.idOrg = reqInt(o, "idOrganizacao");
    // The organisation's name has no field here; only its id is kept.
    dropText(o, "nomeOrganizacao");
    f.razaoSocial = optText(o, "empresaRazaoSocial");
    f.nomeFantasia = optText(o, "empresaFantasia");
    f.nomeIdentificacao = optText(o, "empresaIdentificacao");
    f.cnpj = optText(o, "empresaCNPJ");
    f.inscricaoEstadual = optText(o, "empresaIE");
    f.inscricaoMunicipal = optText(o, "empresaIM");
    f.fone = optText(o, "fone");
    f.celular = optText(o, "celular");
    f.emailDocs = optText(o, "emailDocs");
    f.emailContato = optText(o, "emailContato");
    f.emailContador = optText(o, "emailContador");
    f.docContador = optText(o, "docContador");
    f.website = optText(o, "website");
    f.endComplemento = optText(o, "empresaEndComplemento");
    f.endLogradouro = optText(o, "empresaEndLogradouro");
    f.endNumero = optText(o, "empresaEndNumero");
    f.endBairro = optText(o, "empresaEndBairro");
    f.endUf = optText(o, "empresaEndUF");
    f.endCep = optText(o, "empresaEndCEP");
    f.idMunicipio = optInt(o, "idMunicipio");
    f.idTabelaPrecoPdv = optInt(o, "idTabelaPrecoPdv");
    f.idTabelaPrecoEmissaoPedidos = optInt(o, "idTabelaPrecoEmissaoPedidos");
    f.idTabelaPrecoNfeavulsa = optInt(o, "idTabelaPrecoNfeavulsa");
    f.idTabelaPrecoBalanca = optInt(o, "idTabelaPrecoBalanca");
    f.idTabelaPdvatacado = optInt(o, "idTabelaPdvatacado");
    f.idTabelaLojaVirtual = optInt(o, "idTabelaLojaVirtual");
    f.perfilOs = optText(o, "perfilOs");
    f.obrigaCnae = optBool(o, "obrigaCnae");
    f.provedorNfse = optInt(o, "provedorNfse");
    return f;
}

// Uses exactly the two fields that operator== compares, so equal branches get equal hashes
// whatever their names. Change the two together: hashing a value that equality ignores would make
// lookups miss.
size_t qHash(const Filiais &filial, size_t seed) noexcept
{
    return (::qHash(filial.idFilial, seed) ^ ::qHash(filial.idOrg, seed));
}
