// The people of the demo, kept in memory for the run: those of the fixture, then each person
// saved by the person form (new, or in place of the one edited) and answered as it was sent,
// with its id, so every module that picks a person gets the one the user saved. The list
// pages as the register asks, and the look-ups by document, name or id find their person.
#include "demo_fixtures.h"
#include "fake_api.h"

#include <QRegularExpression>
#include <algorithm>
#include <memory>

namespace {

using Json = nlohmann::json;

std::shared_ptr<Json> registro;

QString digitos(QString texto)
{
    texto.remove(QRegularExpression(QStringLiteral("\\D")));
    return texto;
}

QString textoDe(const Json &p, const char *chave)
{
    const auto it = p.find(chave);
    return it != p.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// The abbreviation of a UF id and the name of one of its cities, from the address fixtures.
Json siglaDaUf(const Json &idUf)
{
    for (const auto &uf : fixture(QStringLiteral("pessoas/ListaUfs"), "GET").value_or(Json::array()))
        if (idUf.is_number_integer() && uf.value("idUf", -1) == idUf.get<int>())
            return uf.value("uf", Json());
    return nullptr;
}

Json nomeDaCidade(const Json &sigla, const Json &idCidade)
{
    if (!sigla.is_string() || !idCidade.is_number_integer())
        return nullptr;
    const QString caminho = QStringLiteral("pessoas/ListaCidades[uf=%1]").arg(QString::fromStdString(sigla.get<std::string>()));
    for (const auto &c : fixture(caminho, "GET").value_or(Json::array()))
        if (c.value("idCidade", -1) == idCidade.get<int>())
            return c.value("cidade", Json());
    return nullptr;
}

Json comoTexto(const Json &numero) { return numero.is_number_integer() ? Json(std::to_string(numero.get<int>())) : Json(); }

// The person as the register reads it, from the body the person form sends. An empty text
// is kept as none, as the register keeps a field that was never filled.
Json pessoaDoCorpo(const Json &corpo, int id, const Json &antes)
{
    const auto texto = [&corpo](const char *chave) {
        const Json v = corpo.value(chave, Json());
        return v.is_string() && !v.get<std::string>().empty() ? v : Json();
    };
    const Json idUf = corpo.value("idUf", Json());
    const Json idCidade = corpo.value("idCidadeIBGE", Json());
    const Json sigla = siglaDaUf(idUf);
    const Json nascimento = texto("dataNascimento");
    return Json{{"idPessoa", id},
                {"tipoPessoa", corpo.value("TipoPessoa", Json())},
                {"documento", texto("documento")},
                {"ie", texto("inscricaoEstadual")},
                {"nome", texto("nomeCliente")},
                {"nomeFantasia", texto("nomeFantasia")},
                {"razaoSocial", texto("razaoSocial")},
                {"dataNascimento", nascimento.is_string() ? Json(nascimento.get<std::string>() + "T00:00:00") : Json()},
                {"limiteCredito", antes.is_object() ? antes.value("limiteCredito", 0.0) : 0.0},
                {"email", texto("email")},
                {"telefoneCelular", texto("celular")},
                {"siglaUfCorrespondia", sigla},
                {"codIbgeUfCorrespondencia", comoTexto(idUf)},
                {"idUfCorrespondencia", idUf},
                {"nomeCidadeCorrespondencia", nomeDaCidade(sigla, idCidade)},
                {"idCidadeCorrespondencia", idCidade},
                {"codCidadeIbgeCidadeCorrespondencia", comoTexto(idCidade)},
                {"codigoPaisIbge", texto("codPaisIbge")},
                {"logradouroCorrespondencia", texto("endereco")},
                {"numeroCorrespondencia", texto("enderecoNumero")},
                {"cepCorrespondencia", texto("enderecoCep")},
                {"bairroCorrespondencia", texto("enderecoBairro")},
                {"idsClassificacao", corpo.value("idClassificacao", Json::array())}};
}

// Whether a person answers the look-ups of the request: "idCliente", "cpfCnpj" (its digits
// against the document's) and "nomeCliente" (a part of a name, in any letter case); with
// "verificaNomeDocumentoJunto" either of the last two is enough.
bool atende(const Json &p, const FakeApi::Request &r)
{
    const QString idCliente = r.queryValue(QStringLiteral("idCliente"));
    if (!idCliente.isEmpty() && QString::number(p.value("idPessoa", -1)) != idCliente)
        return false;
    const QString documento = digitos(r.queryValue(QStringLiteral("cpfCnpj")));
    const QString nome = r.queryValue(QStringLiteral("nomeCliente"));
    const bool porDocumento = !documento.isEmpty() && digitos(textoDe(p, "documento")) == documento;
    bool porNome = false;
    for (const char *chave : {"nome", "nomeFantasia", "razaoSocial"})
        porNome = porNome || (!nome.isEmpty() && textoDe(p, chave).contains(nome, Qt::CaseInsensitive));
    if (r.queryValue(QStringLiteral("verificaNomeDocumentoJunto")) == QStringLiteral("true") && (!documento.isEmpty() || !nome.isEmpty()))
        return porDocumento || porNome;
    return (documento.isEmpty() || porDocumento) && (nome.isEmpty() || porNome);
}

} // namespace

namespace {

Json pessoasAgora()
{
    return registro ? *registro : fixture(QStringLiteral("pessoas/Pessoas"), "GET").value_or(Json::array());
}

} // namespace

Json pessoaDaDemo(const Json &id)
{
    if (!id.is_number_integer())
        return nullptr;
    for (const auto &p : pessoasAgora())
        if (p.value("idPessoa", -1) == id.get<int>())
            return p;
    return nullptr;
}

Json pessoaDaDemoPorDocumento(const QString &documento)
{
    const QString procurado = digitos(documento);
    if (procurado.isEmpty())
        return nullptr;
    for (const auto &p : pessoasAgora())
        if (digitos(textoDe(p, "documento")) == procurado)
            return p;
    return nullptr;
}

void registrarPessoas(FakeApi &api)
{
    registro = std::make_shared<Json>(fixture(QStringLiteral("pessoas/Pessoas"), "GET").value_or(Json::array()));
    auto lista = registro;
    const QString caminho = QStringLiteral("pessoas/Pessoas");

    api.on("GET", caminho, [lista](const FakeApi::Request &r) {
        Json achadas = Json::array();
        for (const auto &p : *lista)
            if (atende(p, r))
                achadas.push_back(p);
        // A page of the register when one is asked for; every match otherwise.
        bool temPagina = false, temTamanho = false;
        const int pagina = r.queryValue(QStringLiteral("pagina")).toInt(&temPagina);
        const int porPagina = r.queryValue(QStringLiteral("numeroPorPagina")).toInt(&temTamanho);
        if (!temPagina || !temTamanho || pagina < 1 || porPagina < 1)
            return FakeApi::Reply::ok(achadas);
        Json pedaco = Json::array();
        for (qsizetype i = qsizetype(pagina - 1) * porPagina; i < qsizetype(achadas.size()) && i < qsizetype(pagina) * porPagina; ++i)
            pedaco.push_back(achadas[size_t(i)]);
        return FakeApi::Reply::ok(pedaco);
    });

    api.on("POST", caminho, [lista](const FakeApi::Request &r) {
        int id = 105;
        for (const auto &p : *lista)
            id = std::max(id, p.value("idPessoa", 0));
        const Json salva = pessoaDoCorpo(r.json(), id + 1, Json());
        lista->push_back(salva);
        return FakeApi::Reply::ok(salva);
    });

    api.on("PUT", caminho, [lista](const FakeApi::Request &r) {
        const Json corpo = r.json();
        for (auto &p : *lista)
            if (corpo.value("idPessoa", Json()).is_number_integer() && p.value("idPessoa", -1) == corpo["idPessoa"].get<int>()) {
                p = pessoaDoCorpo(corpo, corpo["idPessoa"].get<int>(), p);
                return FakeApi::Reply::ok(p);
            }
        // A person the register does not hold yet (one of a note, say) joins it.
        if (!corpo.value("idPessoa", Json()).is_number_integer())
            return FakeApi::Reply::fail(QStringLiteral("Pessoa sem idPessoa"));
        lista->push_back(pessoaDoCorpo(corpo, corpo["idPessoa"].get<int>(), Json()));
        return FakeApi::Reply::ok(lista->back());
    });

    api.on("DELETE", caminho, [lista](const FakeApi::Request &r) {
        const QString id = r.queryValue(QStringLiteral("idPessoa"));
        for (auto it = lista->begin(); it != lista->end(); ++it)
            if (QString::number(it->value("idPessoa", -1)) == id) {
                lista->erase(it);
                return FakeApi::Reply::ok(true);
            }
        return FakeApi::Reply::fail(QStringLiteral("Pessoa não encontrada"));
    });
}
