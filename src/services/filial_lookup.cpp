/*
 * Turns branch-data look-ups into GET requests and their JSON replies into plain values. Each call
 * builds its own HttpService, so it uses the base URL and client key current at that moment. Typed
 * text passes through emQuery before joining the path, and the two table look-ups share lerLista.
 */
#include "services/filial_lookup.h"

#include "models/json_read.h"
#include "services/app_error.h"
#include "services/http_services.h"

#include <QUrl>

namespace FilialLookup {

namespace {

// All or nothing: one unreadable row throws and discards the rows before it, while an empty array
// gives an empty list. Duplicate ids are kept.
Lista lerLista(const nlohmann::json &content, const char *idKey, const char *textKey)
{
    if (!content.is_array())
        throw AppError(QStringLiteral("Resposta inesperada: uma lista era esperada"));
    Lista lista;
    for (const auto &item : content) {
        const auto &o = JsonRead::object(item);
        const int id = JsonRead::reqInt(o, idKey);
        lista.append({id, JsonRead::reqText(o, textKey)});
    }
    return lista;
}

} // namespace

// Encodes the UTF-8 bytes, so the result is pure ASCII and fromLatin1 loses nothing: "1/2&ã"
// becomes "1%2F2%26%C3%A3", and a typed "&" cannot start another parameter.
QString emQuery(const QString &value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }

QCoro::Task<Lista> listaUfs()
{
    const auto content = co_await HttpService().get(QStringLiteral("pessoas/ListaUfs"));
    co_return lerLista(content, "idUf", "uf");
}

QCoro::Task<Lista> listaCidades(QString uf)
{
    const auto content = co_await HttpService().get(QStringLiteral("pessoas/ListaCidades?uf=") + emQuery(uf));
    co_return lerLista(content, "idCidade", "cidade");
}

QCoro::Task<Cep> consultaCep(QString cep)
{
    const auto content = co_await HttpService().get(QStringLiteral("pessoas/ConsultaCep?cepInput=") + emQuery(cep));
    const auto &o = JsonRead::object(content);
    Cep r;
    r.logradouro = JsonRead::reqText(o, "logradouro");
    r.bairro = JsonRead::reqText(o, "bairro");
    // The ids are read as optional, unlike the two texts above, so callers must handle an address
    // without them.
    r.idUf = JsonRead::optInt(o, "idUf");
    r.idCidade = JsonRead::optInt(o, "idCidade");
    co_return r;
}

QCoro::Task<nlohmann::json> consultaCnpj(QString cnpj)
{
    co_return co_await HttpService().get(QStringLiteral("Filial/ConsultarCNPJ?cnpj=") + emQuery(cnpj));
}

} // namespace FilialLookup
