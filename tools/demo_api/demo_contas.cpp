// Accounts payable and receivable of the demo, kept in memory for the run: the fixtures'
// accounts (launched today, so the first search shows them), each account saved by the form
// (new, or in place of the one edited, its instalments' payments kept) and each payment, so the
// list shows what the user did.
// The searches answer every account whatever the filters.
#include "demo_fixtures.h"
#include "fake_api.h"

#include <QDateTime>
#include <memory>

namespace {

using Json = nlohmann::json;

std::string agora() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")).toStdString(); }

// What differs between the two account modules: the route and the JSON keys, which change between
// stored records, saved bodies and payment bodies. The keys are plain pointers that the handlers
// keep, so they must outlive the API, as string literals do.
struct Modulo
{
    QString caminho;
    const char *chaveId;      // of the records
    const char *chaveIdCorpo; // of the saved body
    const char *chavePessoa;  // of the records
    const char *chavePessoaCorpo;
    const char *chaveValor;
    const char *chaveIdPagamento;
};

// Adds the GET, POST and PUT routes of one module. The handlers share one Estado through the
// shared pointer and hold their own copy of m, since the caller passes a temporary.
void registrar(FakeApi &api, const Modulo &m)
{
    struct Estado
    {
        Json contas = Json::array();
        // Both counters only go up: new accounts get 900, 901 and so on, new instalments 9000,
        // 9001 and so on.
        int proximoId = 900;
        int proximaParcela = 9000;
    };
    auto estado = std::make_shared<Estado>();
    estado->contas = fixture(m.caminho, "GET").value_or(Json::array());
    for (auto &c : estado->contas)
        c["dataLancamento"] = agora();

    api.on("GET", m.caminho, [estado](const FakeApi::Request &) { return FakeApi::Reply::ok(estado->contas); });

    api.on("POST", m.caminho, [estado, m](const FakeApi::Request &r) {
        const auto body = r.json();
        if (!body.is_object())
            return FakeApi::Reply::fail(QStringLiteral("Corpo inválido"));
        // Points into the stored array, so it is valid only until that array grows; the insert
        // below runs only when it is null.
        Json *antiga = nullptr;
        // Two missing ids would compare equal, so the loop also checks that the body has one;
        // without it the account is new.
        const auto idEditada = inteiro(body, m.chaveIdCorpo);
        for (auto &c : estado->contas)
            if (idEditada && inteiro(c, m.chaveId) == idEditada)
                antiga = &c;
        // An id that matches no account is not kept: the account is saved as new under the next
        // number.
        const int id = antiga ? (*antiga)[m.chaveId].get<int>() : estado->proximoId++;
        // The form sends an edited account's instalments by their numbers alone: one that
        // keeps its number keeps its id and its payment.
        const auto anterior = [antiga](const Json &numero) -> Json {
            // A JSON null equals another null, so without the integer check an instalment sent
            // without a number could match a stored one that has none.
            if (antiga && numero.is_number_integer())
                for (const auto &p : listaDe(*antiga, "parcelas"))
                    if (campo(p, "numeroParcela") == numero)
                        return p;
            return nullptr;
        };
        Json parcelas = Json::array();
        // Starts false for an empty list, otherwise an account with no instalments would come out
        // as paid.
        bool todasPagas = !listaDe(body, "parcelas").empty();
        for (const auto &p : listaDe(body, "parcelas")) {
            // Refusing here leaves the stored accounts as they were, because nothing is written to
            // them until the whole body has been read.
            if (!p.is_object())
                return FakeApi::Reply::fail(QStringLiteral("Parcela inválida"));
            const Json numero = inteiroOuNulo(p, "numeroParcela");
            const Json antes = anterior(numero);
            // Paid on either side is enough, so a save can mark an instalment as paid but cannot
            // undo its payment.
            const bool paga = campo(p, "parcelaPaga") == Json(true) || campo(antes, "parcelaPaga") == Json(true);
            todasPagas = todasPagas && paga;
            const auto idParcela = inteiro(p, "idContaParcelamento");
            const auto idAntes = inteiro(antes, "idContaParcelamento");
            // The id is the one sent, else that of the earlier instalment with the same number,
            // else the next from the counter. A paid instalment takes the payment date sent, or
            // the earlier one if no text came; an unpaid one has null.
            parcelas.push_back({{"idContaParcelamento", idParcela ? *idParcela : idAntes ? *idAntes : estado->proximaParcela++},
                                {"idConta", id},
                                {"numeroParcela", numero},
                                {"valorParcela", numeroOuNulo(p, "valor")},
                                {"dataVencimento", textoOuNulo(p, "dataVencimento")},
                                {"dataPagamento", paga ? (textoOuNulo(p, "dataPagamento").is_string() ? textoOuNulo(p, "dataPagamento")
                                                                                                     : textoOuNulo(antes, "dataPagamento"))
                                                       : Json()},
                                {"parcelaPaga", paga}});
        }
        // An edit does not take back a payment of the whole account.
        const bool paga = todasPagas || (antiga && campo(*antiga, "contaPaga") == Json(true));
        // The record is built anew, so on an edit a stored field not listed here is dropped. The
        // launch date and the account's payment date must be read from the old record before it is
        // overwritten.
        Json conta = {{m.chaveId, id},
                      {"idFilial", inteiro(body, "idFilial").value_or(0)},
                      {m.chavePessoa, pessoaDaDemo(campo(body, m.chavePessoaCorpo))},
                      {m.chaveValor, numeroOuNulo(body, "valor")},
                      {"descricao", textoOuNulo(body, "descricao")},
                      {"dataVencimento", textoOuNulo(body, "dataVencimento")},
                      {"dataLancamento", antiga ? (*antiga)["dataLancamento"] : Json(agora())},
                      {"qtdParcelamento", int(parcelas.size())},
                      {"parcelas", parcelas},
                      {"contaPaga", paga},
                      {"dataPagamento", antiga && paga ? campo(*antiga, "dataPagamento") : Json()}};
        // An edited account keeps its place in the list, while a new one goes to the front.
        if (antiga)
            *antiga = conta;
        else
            estado->contas.insert(estado->contas.begin(), conta);
        return FakeApi::Reply::ok(true);
    });

    // A payment: one instalment (the account is paid with its last), or the whole account.
    api.on("PUT", m.caminho, [estado, m](const FakeApi::Request &r) {
        const auto body = r.json();
        if (!body.is_object())
            return FakeApi::Reply::fail(QStringLiteral("Corpo inválido"));
        const auto idConta = inteiro(body, m.chaveIdPagamento);
        for (auto &c : estado->contas) {
            // Without an id in the body every account is skipped and the answer is the failure
            // after the loop.
            if (!idConta || inteiro(c, m.chaveId) != idConta)
                continue;
            // The presence of the key decides, not its value. Paying the whole account leaves the
            // flags of its instalments as they are.
            if (!body.contains("idParcela")) {
                c["contaPaga"] = true;
                c["dataPagamento"] = textoOuNulo(body, "dataPagamento");
                return FakeApi::Reply::ok(true);
            }
            const auto idParcela = inteiro(body, "idParcela");
            // The loop has no early exit, because todas needs every instalment: with 1 and 2 of
            // three already paid, paying 3 leaves it true; with only 1 paid, it turns false at 2.
            bool todas = true, achou = false;
            // Indexing a missing key creates it as null; as an empty array it gives the loop
            // nothing to visit, and the payment is refused below.
            if (!c["parcelas"].is_array())
                c["parcelas"] = Json::array();
            for (auto &p : c["parcelas"]) {
                if (idParcela && inteiro(p, "idContaParcelamento") == idParcela) {
                    p["parcelaPaga"] = true;
                    p["dataPagamento"] = textoOuNulo(body, "dataPagamento");
                    achou = true;
                }
                todas = todas && campo(p, "parcelaPaga") == Json(true);
            }
            // Must come before contaPaga is set: with no instalments todas is still true, and the
            // account would be marked as paid.
            if (!achou)
                return FakeApi::Reply::fail(QStringLiteral("Parcela não encontrada"));
            c["contaPaga"] = todas;
            return FakeApi::Reply::ok(true);
        }
        return FakeApi::Reply::fail(QStringLiteral("Conta não encontrada"));
    });
}

} // namespace

void registrarContas(FakeApi &api)
{
    // Payables use idContaPagar in records and saved bodies, but idContasPagar in payments.
    registrar(api, {QStringLiteral("financeiro/ContasPagar"), "idContaPagar", "idContaPagar", "fornecedor", "idFornecedor", "valor",
                    "idContasPagar"});
    // Receivables are the other way round: the saved body has idContasReceber, while records and
    // payments use idContaReceber. The stored total is valorTotal, though the body sends valor in
    // both modules.
    registrar(api, {QStringLiteral("financeiro/ContasReceber"), "idContaReceber", "idContasReceber", "cliente", "idCliente",
                    "valorTotal", "idContaReceber"});
}
