#include "services/endereco_services.h"

#include "models/json_read.h"
#include "services/http_services.h"

#include <QUrl>

namespace EnderecoServices {

using namespace JsonRead;

std::optional<QString> textoDe(const Tabela &tabela, std::optional<int> id)
{
    if (id)
        for (const auto &[chave, texto] : tabela)
            if (chave == *id)
                return texto;
    return std::nullopt;
}

bool contem(const Tabela &tabela, std::optional<int> id) { return textoDe(tabela, id).has_value(); }

QString encode(const QString &value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }

namespace {

Tabela lerTabela(const Json &reply, const char *what, const char *chave, const char *texto)
{
    const auto pares = readList<QPair<int, QString>>(reply, what, [&](const Json &o) {
        const int id = reqInt(o, chave);
        return qMakePair(id, reqText(o, texto));
    });
    return Tabela(pares.begin(), pares.end());
}

// A text of the establishment: null gives an empty text, anything but text fails.
QString textoOuVazio(const Json &o, const char *key)
{
    return optText(o, key).value_or(QString());
}

std::optional<QString> siglaDe(const Json &o)
{
    const Json *estado = optObject(o, "estado");
    if (!estado)
        return std::nullopt;
    return textoOuVazio(*estado, "sigla");
}

} // namespace

QCoro::Task<Tabela> listaUfs()
{
    const auto reply = co_await HttpService().get(QStringLiteral("pessoas/ListaUfs"));
    co_return lerTabela(reply, "ufs", "idUf", "uf");
}

QCoro::Task<Tabela> listaCidades(QString siglaUf)
{
    const auto reply = co_await HttpService().get(QStringLiteral("pessoas/ListaCidades?uf=") + encode(siglaUf));
    co_return lerTabela(reply, "cidades", "idCidade", "cidade");
}

QCoro::Task<QList<Paises>> listaPaises()
{
    const auto reply = co_await HttpService().get(QStringLiteral("pessoas/ListaPais"));
    co_return readList<Paises>(reply, "paises", &Paises::fromJson);
}

QCoro::Task<Cep> consultaCep(QString cep)
{
    const auto reply = co_await HttpService().get(QStringLiteral("pessoas/ConsultaCep?cepInput=") + encode(cep));
    const Json &o = object(reply, "cep");
    Cep out;
    out.logradouro = reqText(o, "logradouro");
    out.bairro = reqText(o, "bairro");
    out.idUf = optInt(o, "idUf");
    out.idCidade = optInt(o, "idCidade");
    co_return out;
}

QCoro::Task<nlohmann::json> consultarCnpj(QString cnpj)
{
    co_return co_await HttpService().get(QStringLiteral("Filial/ConsultarCNPJ?cnpj=") + encode(cnpj));
}

void lerDadosCnpj(const nlohmann::json &reply, DadosCnpj &out, bool lerComplemento)
{
    const Json &o = object(reply, "cnpj");
    out.razaoSocial = reqText(o, "razao_social");
    const Json *e = optObject(o, "estabelecimento");
    if (!e)
        return;
    out.estabelecimento = true;
    out.nomeFantasia = textoOuVazio(*e, "nome_fantasia");
    // A part of the address line that is null is left out rather than written as "null".
    QStringList linha;
    for (const char *key : {"tipo_logradouro", "logradouro"})
        if (const auto parte = optText(*e, key))
            linha << *parte;
    out.endereco = linha.join(QLatin1Char(' '));
    out.numero = textoOuVazio(*e, "numero");
    if (lerComplemento)
        out.complemento = textoOuVazio(*e, "complemento");
    out.bairro = textoOuVazio(*e, "bairro");
    out.cep = textoOuVazio(*e, "cep");
    out.email = textoOuVazio(*e, "email");
    out.siglaEstado = siglaDe(*e);
    if (const Json *cidade = optObject(*e, "cidade"))
        out.nomeCidade = textoOuVazio(*cidade, "nome");
    if (has(*e, "inscricoes_estaduais")) {
        const auto &lista = e->at("inscricoes_estaduais");
        if (!lista.is_array())
            throw AppError(QStringLiteral("Campo \"inscricoes_estaduais\": esperado lista"));
        for (const auto &ie : lista) {
            if (!ie.is_object())
                throw AppError(QStringLiteral("Campo \"inscricoes_estaduais\": esperado lista de objetos"));
            if (!ie.contains("estado"))
                continue;
            if (siglaDe(ie) == out.siglaEstado)
                out.inscricaoEstadual = textoOuVazio(ie, "inscricao_estadual");
        }
    }
}

} // namespace EnderecoServices
