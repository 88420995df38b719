/*
 * Fetches states, cities, countries, postal codes and company records from the web API and turns
 * the replies into typed values. The list calls share lerTabela(), which yields id and text pairs
 * that textoDe() and contem() can then search. Company data takes two steps: consultarCnpj()
 * returns the raw reply, and lerDadosCnpj() reads it strictly or leniently as the caller chooses.
 */
#include "services/endereco_services.h"

#include "models/json_read.h"
#include "services/api_query.h"
#include "services/http_services.h"

namespace EnderecoServices {

using namespace JsonRead;

// Searches from the front, so the first of two rows with the same id wins. No id and an unknown id
// both give nullopt.
std::optional<QString> textoDe(const Tabela &tabela, std::optional<int> id)
{
    if (id)
        for (const auto &[chave, texto] : tabela)
            if (chave == *id)
                return texto;
    return std::nullopt;
}

bool contem(const Tabela &tabela, std::optional<int> id) { return textoDe(tabela, id).has_value(); }

namespace {

Tabela lerTabela(const Json &reply, const char *what, const char *chave, const char *texto)
{
    const auto pares = readList<QPair<int, QString>>(reply, what, [&](const Json &o) {
        // Read in its own statement so the id comes before the text; as two arguments of one call
        // the reads could run in either order.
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

// Keeps two cases apart: no state object gives nullopt, while a state whose sigla is null gives an
// empty text.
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
    const QString path = ApiQuery(QStringLiteral("pessoas/ListaCidades")).add("uf", siglaUf);
    const auto reply = co_await HttpService().get(path);
    co_return lerTabela(reply, "cidades", "idCidade", "cidade");
}

QCoro::Task<QList<Paises>> listaPaises()
{
    const auto reply = co_await HttpService().get(QStringLiteral("pessoas/ListaPais"));
    co_return readList<Paises>(reply, "paises", &Paises::fromJson);
}

QCoro::Task<Cep> consultaCep(QString cep)
{
    const QString path = ApiQuery(QStringLiteral("pessoas/ConsultaCep")).add("cepInput", cep);
    const auto reply = co_await HttpService().get(path);
    // Refers into reply, which must therefore outlive the reads below.
    const Json &o = object(reply, "cep");
    Cep out;
    out.logradouro = reqText(o, "logradouro");
    out.bairro = reqText(o, "bairro");
    // Unlike the street and district, the ids may be absent, and then stay empty in the result.
    out.idUf = optInt(o, "idUf");
    out.idCidade = optInt(o, "idCidade");
    co_return out;
}

QCoro::Task<nlohmann::json> consultarCnpj(QString cnpj)
{
    const QString path = ApiQuery(QStringLiteral("Filial/ConsultarCNPJ")).add("cnpj", cnpj);
    co_return co_await HttpService().get(path);
}

// Fills out field by field, so an exception leaves the fields read before it already set. Start
// from a fresh DadosCnpj: parts absent from the reply are not reset.
void lerDadosCnpj(const nlohmann::json &reply, DadosCnpj &out, LeituraCnpj leitura)
{
    const bool estrita = leitura == LeituraCnpj::Estrita;
    const auto texto = [estrita](const Json &o, const char *key) { return estrita ? reqText(o, key) : textoOuVazio(o, key); };
    const Json &o = object(reply, "cnpj");
    out.razaoSocial = reqText(o, "razao_social");
    const Json *e = optObject(o, "estabelecimento");
    // Without an establishment only razaoSocial has been filled, and the estabelecimento flag is
    // left as it was.
    if (!e)
        return;
    out.estabelecimento = true;
    out.nomeFantasia = texto(*e, "nome_fantasia");
    {
        // Neither part of the address line is required, in either reading; a part that is
        // missing or null is left out rather than written as "null".
        QStringList linha;
        for (const char *key : {"tipo_logradouro", "logradouro"})
            if (const auto parte = optText(*e, key))
                linha << *parte;
        // Joining only the parts found avoids a stray blank: "Rua" and "das Flores" give "Rua das
        // Flores", and a missing type gives just "das Flores".
        out.endereco = linha.join(QLatin1Char(' '));
    }
    out.numero = texto(*e, "numero");
    // The lenient reading leaves complemento untouched.
    if (estrita)
        out.complemento = reqText(*e, "complemento");
    out.bairro = texto(*e, "bairro");
    out.cep = texto(*e, "cep");
    out.email = texto(*e, "email");
    if (!estrita) {
        out.siglaEstado = siglaDe(*e);
        // An unreadable city only raises a flag here, and the reading goes on to the state
        // registrations. The state is read outside the try, so its errors still reach the caller.
        try {
            if (const Json *cidade = optObject(*e, "cidade"))
                out.nomeCidade = textoOuVazio(*cidade, "nome");
        } catch (const AppError &) {
            out.cidadeIlegivel = true;
        }
    } else if (has(*e, "estado")) {
        // The strict reading looks at the city only when there is a state, and stores the sigla
        // after the city was read, so a failing city leaves siglaEstado unset.
        const QString sigla = reqText(reqObject(*e, "estado"), "sigla");
        if (has(*e, "cidade"))
            out.nomeCidade = reqText(reqObject(*e, "cidade"), "nome");
        out.siglaEstado = sigla;
    }
    if (has(*e, "inscricoes_estaduais")) {
        const auto &lista = e->at("inscricoes_estaduais");
        if (!lista.is_array())
            throw AppError(QStringLiteral("Campo \"inscricoes_estaduais\": esperado lista"));
        for (const auto &ie : lista) {
            if (!ie.is_object())
                throw AppError(QStringLiteral("Campo \"inscricoes_estaduais\": esperado lista de objetos"));
            // An entry without the key is skipped before any comparison; in the lenient reading it
            // would otherwise match an establishment that has no state.
            if (!ie.contains("estado"))
                continue;
            // Picks the registration of the establishment's own state: with "SP" stored, an entry
            // for "RJ" is passed over. The loop does not stop at a match, so the last matching
            // entry wins.
            if (estrita) {
                const QString sigla = reqText(reqObject(ie, "estado"), "sigla");
                if (out.siglaEstado && sigla == *out.siglaEstado)
                    out.inscricaoEstadual = reqText(ie, "inscricao_estadual");
            } else if (siglaDe(ie) == out.siglaEstado) {
                // Two empty optionals compare equal, so an entry whose estado is null matches when
                // the establishment has no state either.
                out.inscricaoEstadual = textoOuVazio(ie, "inscricao_estadual");
            }
        }
    }
}

} // namespace EnderecoServices
