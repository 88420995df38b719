// Accounts payable and receivable of the demo, kept in memory for the run: the fixtures'
// accounts (launched today, so the first search shows them), each account saved by the form
// (new, or in place of the one edited) and each payment, so the list shows what the user did.
// The searches answer every account whatever the filters.
#include "demo_fixtures.h"
#include "fake_api.h"

#include <QDateTime>
#include <memory>

namespace {

using Json = nlohmann::json;

std::string agora() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")).toStdString(); }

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

void registrar(FakeApi &api, const Modulo &m)
{
    struct Estado
    {
        Json contas = Json::array();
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
        Json *antiga = nullptr;
        for (auto &c : estado->contas)
            if (body.value(m.chaveIdCorpo, Json()).is_number_integer() && c.value(m.chaveId, 0) == body[m.chaveIdCorpo].get<int>())
                antiga = &c;
        const int id = antiga ? (*antiga)[m.chaveId].get<int>() : estado->proximoId++;
        Json parcelas = Json::array();
        bool todasPagas = !body.value("parcelas", Json::array()).empty();
        for (const auto &p : body.value("parcelas", Json::array())) {
            const bool paga = p.value("parcelaPaga", Json()).is_boolean() && p["parcelaPaga"].get<bool>();
            todasPagas = todasPagas && paga;
            parcelas.push_back({{"idContaParcelamento", p.value("idContaParcelamento", Json()).is_number_integer()
                                                            ? p["idContaParcelamento"].get<int>()
                                                            : estado->proximaParcela++},
                                {"idConta", id},
                                {"numeroParcela", p.value("numeroParcela", 0)},
                                {"valorParcela", p.value("valor", 0.0)},
                                {"dataVencimento", p.value("dataVencimento", Json())},
                                {"dataPagamento", p.value("dataPagamento", Json())},
                                {"parcelaPaga", paga}});
        }
        Json conta = {{m.chaveId, id},
                      {"idFilial", body.value("idFilial", 0)},
                      {m.chavePessoa, pessoaDaDemo(body.value(m.chavePessoaCorpo, Json()))},
                      {m.chaveValor, body.value("valor", 0.0)},
                      {"descricao", body.value("descricao", "")},
                      {"dataVencimento", body.value("dataVencimento", Json())},
                      {"dataLancamento", antiga ? (*antiga)["dataLancamento"] : Json(agora())},
                      {"qtdParcelamento", int(parcelas.size())},
                      {"parcelas", parcelas},
                      {"contaPaga", todasPagas},
                      {"dataPagamento", nullptr}};
        if (antiga)
            *antiga = conta;
        else
            estado->contas.insert(estado->contas.begin(), conta);
        return FakeApi::Reply::ok(true);
    });

    // A payment: one instalment (the account is paid with its last), or the whole account.
    api.on("PUT", m.caminho, [estado, m](const FakeApi::Request &r) {
        const auto body = r.json();
        for (auto &c : estado->contas) {
            if (c.value(m.chaveId, -1) != body.value(m.chaveIdPagamento, -2))
                continue;
            if (!body.contains("idParcela")) {
                c["contaPaga"] = true;
                c["dataPagamento"] = body.value("dataPagamento", Json());
                return FakeApi::Reply::ok(true);
            }
            bool todas = true, achou = false;
            for (auto &p : c["parcelas"]) {
                if (p.value("idContaParcelamento", -1) == body.value("idParcela", -2)) {
                    p["parcelaPaga"] = true;
                    p["dataPagamento"] = body.value("dataPagamento", Json());
                    achou = true;
                }
                todas = todas && p.value("parcelaPaga", false);
            }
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
    registrar(api, {QStringLiteral("financeiro/ContasPagar"), "idContaPagar", "idContaPagar", "fornecedor", "idFornecedor", "valor",
                    "idContasPagar"});
    registrar(api, {QStringLiteral("financeiro/ContasReceber"), "idContaReceber", "idContasReceber", "cliente", "idCliente",
                    "valorTotal", "idContaReceber"});
}
