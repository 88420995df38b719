/*
 * Rebuilds an open coupon from the server's content, computes its totals and line numbers, and
 * writes the paths and JSON bodies of its requests. restaurar fills the number, the items, the
 * customer and the payments in that order, fetching the product of each item line and reporting
 * through the observer. The totals and the body builders then read those same members, together
 * with the login passed in. The builders send nothing themselves; a caller builds a body and posts
 * it. Body is an ordered_json, so keys go out in the order they are written here.
 */
#include "pages/Balco/cupom_aberto.h"

#include "core/app_error.h"
#include "models/json_read.h"
#include "models/json_write.h"
#include "services/api_query.h"
#include "services/http_services.h"

#include <algorithm>

namespace {

using Json = nlohmann::json;
using Body = nlohmann::ordered_json;
using JsonWrite::orNull;

// Throwing here stops a body from being built without a register. The builders that need one call
// this first; corpoNfce does not use it and falls back to 0.
int caixaDe(const LoginBalco &login)
{
    if (!login.caixa)
        throw AppError(QStringLiteral("sem caixa"));
    return *login.caixa;
}

// Same rule for the coupon number: an unset one throws instead of going out as null.
int cupomDe(const std::optional<int> &numCupom)
{
    if (!numCupom)
        throw AppError(QStringLiteral("sem cupom"));
    return *numCupom;
}

// Text cut to its first n characters, never in the middle of a surrogate pair.
QString primeiros(const QString &texto, int n)
{
    if (texto.size() <= n)
        return texto;
    // If the last unit kept is a high surrogate, its other half would be cut off, so the text ends
    // one unit earlier: with n = 250 and a pair at indexes 249 and 250, 249 units remain.
    int corte = n;
    if (texto.at(corte - 1).isHighSurrogate())
        --corte;
    return texto.left(corte);
}

// A due date as the web API reads it: local time without a zone designator.
Body dataOuNull(const QDateTime &data, bool comMilissegundos)
{
    // An invalid date becomes null, as its text would otherwise be empty.
    if (!data.isValid())
        return nullptr;
    return data.toLocalTime()
        .toString(comMilissegundos ? QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz") : QStringLiteral("yyyy-MM-ddTHH:mm:ss"))
        .toStdString();
}

// An empty list gives an empty array, not null.
Body parcelasDoCorpo(const QList<PagamentoFidelidadeBalco> &parcelas, bool comMilissegundos)
{
    Body lista = Body::array();
    for (const auto &p : parcelas) {
        Body o = Body::object();
        o["valor"] = orNull(p.valor);
        o["dataPagamento"] = dataOuNull(p.dataPagamento, comMilissegundos);
        lista.push_back(std::move(o));
    }
    return lista;
}

// A product without any EAN sends null; with several, the first one stands for it.
Body primeiroEan(const Produto &produto)
{
    return produto.eans.isEmpty() ? Body(nullptr) : Body(produto.eans.first().toStdString());
}

} // namespace

// buscaEan is left out of the query when false, not sent as false.
QString CupomAberto::caminhoProduto(const QString &ean, bool buscaEan)
{
    ApiQuery q(QStringLiteral("produtos/Produtos"));
    q.add("unico", true).add("eanProdutos", ean);
    if (buscaEan)
        q.add("buscaEan", true);
    return q.toString();
}

QString CupomAberto::caminhoBuscarMovimento(const LoginBalco &login)
{
    return ApiQuery(caminhoMovimento()).add("idFilial", login.idFilial).add("idOperador", login.idOperador).toString();
}

QString CupomAberto::caminhoBuscarCupom(const LoginBalco &login)
{
    return ApiQuery(caminhoCupom()).add("idFilial", login.idFilial).add("numeroCaixa", login.caixa).toString();
}

QString CupomAberto::caminhoFormasPagamento(const LoginBalco &login)
{
    return ApiQuery(QStringLiteral("FormasPagamentos/FormasPagamentos")).add("idFilial", login.idFilial).toString();
}

// Null is the normal answer for no open movement. Anything else that is not an integer, even a
// number sent as text, throws, so a malformed reply cannot pass for a closed register.
std::optional<qint64> CupomAberto::lerMovimento(const nlohmann::json &content)
{
    if (content.is_null())
        return std::nullopt;
    if (content.is_number_integer())
        return content.get<qint64>();
    throw AppError(QStringLiteral("a abertura de caixa não é um número"));
}

// ---------------------------------------------------------------------------------------------
// The restore rule

QCoro::Task<bool> CupomAberto::restaurar(nlohmann::json content, Restauro observador)
{
    // Failures come in two grades. A bad item or payment goes to falhaElemento, clears this flag
    // and the restore carries on; a bad coupon structure goes to falhaCupom and ends it. What was
    // filled in before such an end stays in the members.
    bool confere = true;
    auto falhaElemento = [&](const std::exception &e) {
        confere = false;
        observador.falhaElemento(e);
    };

    if (!content.is_object() || !content.contains("numCupom") || !content.at("numCupom").is_number_integer()) {
        observador.falhaCupom(QStringLiteral("numCupom ausente"));
        co_return false;
    }
    // The number is set and announced before the first product request, so it can be shown while
    // the lines are still loading.
    numCupom = content.at("numCupom").get<int>();
    observador.mudou();

    if (!content.contains("itensCupons") || !content.at("itensCupons").is_array()) {
        observador.falhaCupom(QStringLiteral("itensCupons ausente"));
        co_return false;
    }
    // itens is replaced by this list as lines succeed, so the coupon grows on show in the server's
    // order and a failed line is simply absent.
    QList<ItemCupomBalco> restaurados;
    const Json elementos = content.at("itensCupons");
    for (const auto &elemento : elementos) {
        try {
            const QString ean = JsonRead::reqText(JsonRead::object(elemento, "itensCupons"), "ean");
            const Json produto = co_await HttpService().get(caminhoProduto(ean, false));
            // Another load may have taken over during the await; this one then leaves before it
            // touches the coupon.
            if (!observador.vigente())
                co_return false;
            if (produto.is_null())
                throw AppError(QStringLiteral(u"Produto do cupom n\u00e3o encontrado n\u00e3o encontrado"));
            // Filled as a local and appended after its required fields were read, so a line with a
            // missing price or quantity never enters half made.
            ItemCupomBalco item;
            item.produto = Produto::fromJson(JsonRead::object(produto, "produto"));
            item.sequencia = JsonRead::reqInt(elemento, "sequenciaItem");
            item.preco = JsonRead::reqReal(elemento, "preco");
            item.qtd = JsonRead::reqReal(elemento, "qtd");
            restaurados.append(item);
            observador.documentoCliente(JsonRead::optText(elemento, "documentoCliente").value_or(QString()));
            itens = restaurados;
            observador.mudou();
        } catch (const std::exception &e) {
            // An error of a load that was replaced is dropped without a report, as it no longer
            // concerns the coupon on show.
            if (!observador.vigente())
                co_return false;
            falhaElemento(e);
        }
    }

    // A missing, null or empty customer is valid and leaves cliente untouched; any other value
    // that is not an object ends the restore before the payments are read.
    if (content.contains("cliente") && !content.at("cliente").is_null()) {
        const Json &dados = content.at("cliente");
        if (!dados.is_object()) {
            observador.falhaCupom(QStringLiteral("cliente não é um objeto"));
            co_return false;
        }
        if (!dados.empty()) {
            try {
                cliente = Pessoas::fromJson(dados);
            } catch (const std::exception &e) {
                observador.falhaCupom(errorText(e));
                co_return false;
            }
        }
    }

    if (!content.contains("pagamentos") || !content.at("pagamentos").is_array()) {
        observador.falhaCupom(QStringLiteral("pagamentos ausente"));
        co_return false;
    }
    // Payments are appended to what the list already holds, so pagamentos has to be empty when a
    // restore starts.
    for (const auto &elemento : content.at("pagamentos")) {
        try {
            const auto &o = JsonRead::object(elemento, "pagamentos");
            const FormasPagamentos metodo = FormasPagamentos::fromJson(JsonRead::reqObject(o, "pagamento"));
            // Cash is kept as one line. Cash of 10.00 with number 1 followed by 5.50 with number 3
            // gives a line of 15.50 with sequencia 1 and registered numbers 1 and 3, and the next
            // payment gets 4.
            auto *existente = ehDinheiro(metodo) ? linhaDinheiro() : nullptr;
            if (existente) {
                // Merged by its amount alone: a number of its own, when it has one, is kept
                // so that the next payment's number stays above it.
                const double valor = JsonRead::reqReal(o, "valor");
                const auto sequencia = JsonRead::optInt(o, "sequencia");
                // Added in cents because doubles drift: 0.1 + 0.2 is not exactly 0.3, while 10 +
                // 20 cents is 30.
                existente->valor = (Centavos::fromReaisOr(existente->valor) + Centavos::fromReaisOr(valor)).reais();
                if (sequencia)
                    existente->sequenciasRegistradas.append(*sequencia);
                continue;
            }
            PagamentoCupomBalco p;
            p.pagamento = metodo;
            p.sequencia = JsonRead::reqInt(o, "sequencia");
            p.valor = JsonRead::reqReal(o, "valor");
            p.numParcelas = JsonRead::optInt(o, "numParcelas");
            p.sequenciasRegistradas = {p.sequencia};
            pagamentos.append(p);
        } catch (const std::exception &e) {
            falhaElemento(e);
        }
    }
    // One notice covers the customer and all payments, since nothing is awaited between them.
    observador.mudou();
    co_return confere;
}

// ---------------------------------------------------------------------------------------------
// Totals and lines

Centavos CupomAberto::centavosItens() const
{
    // Lines are rounded before they are added, so the total equals the sum of the amounts on show.
    // Three lines of 0.333 at 1.00 count 0.33 each and give 0.99, where rounding at the end would
    // give 1.00.
    Centavos total;
    for (const auto &item : itens)
        total += Centavos::fromReaisOr(item.qtd * item.preco);
    return total;
}

Centavos CupomAberto::centavosPagos() const
{
    Centavos total;
    for (const auto &p : pagamentos)
        total += Centavos::fromReaisOr(p.valor);
    return total;
}

Centavos CupomAberto::centavosTroco() const
{
    // Paying 50.00 for items of 42.30 leaves 7.70; paying 40.00 would give a negative difference,
    // which is returned as zero.
    const Centavos diferenca = centavosPagos() - centavosItens();
    return diferenca > Centavos() ? diferenca : Centavos();
}

int CupomAberto::proximaSequenciaItem() const
{
    int maior = 0;
    for (const auto &item : itens)
        maior = std::max(maior, item.sequencia);
    return maior + 1;
}

int CupomAberto::proximaSequenciaPagamento() const
{
    int maior = 0;
    for (const auto &p : pagamentos) {
        maior = std::max(maior, p.sequencia);
        // Numbers merged into a cash line are in use too, though sequencia shows just one of them.
        for (int s : p.sequenciasRegistradas)
            maior = std::max(maior, s);
    }
    return maior + 1;
}

// The pointer leads into pagamentos, so it is to be used before the list is next changed.
PagamentoCupomBalco *CupomAberto::linhaDinheiro()
{
    for (auto &p : pagamentos)
        if (ehDinheiro(p.pagamento))
            return &p;
    return nullptr;
}

bool CupomAberto::temFidelidade() const
{
    return std::any_of(pagamentos.begin(), pagamentos.end(), [](const PagamentoCupomBalco &p) { return ehFidelidade(p.pagamento); });
}

// Looks the line up by its number, which stays the same when other lines are removed, unlike its
// index. False means that no line has it and nothing changed.
bool CupomAberto::retirarItem(int sequencia)
{
    for (int i = 0; i < itens.size(); ++i) {
        if (itens.at(i).sequencia == sequencia) {
            itens.removeAt(i);
            return true;
        }
    }
    return false;
}

// Compares the line's own sequencia alone; a number held just in sequenciasRegistradas finds
// nothing.
bool CupomAberto::retirarPagamento(int sequencia)
{
    for (int i = 0; i < pagamentos.size(); ++i) {
        if (pagamentos.at(i).sequencia == sequencia) {
            pagamentos.removeAt(i);
            return true;
        }
    }
    return false;
}

// Cash added to an existing line keeps that line's number; the first cash gets a new one, taken
// before the line joins the list. Neither path writes sequenciasRegistradas.
void CupomAberto::adicionarDinheiro(const FormasPagamentos &forma, Centavos valor)
{
    if (auto *existente = linhaDinheiro()) {
        existente->valor = (Centavos::fromReaisOr(existente->valor) + valor).reais();
        return;
    }
    PagamentoCupomBalco p;
    p.pagamento = forma;
    p.valor = valor.reais();
    p.sequencia = proximaSequenciaPagamento();
    pagamentos.append(p);
}

void CupomAberto::esvaziar()
{
    itens.clear();
    pagamentos.clear();
    cliente.reset();
    // The number becomes 1 and not unset, so cupomDe accepts an emptied coupon. The movement's id
    // is cleared as well and has to be set again before corpoFecharMovimento can name a movement.
    numCupom = 1;
    idAberturaFechamentoCaixa.reset();
}

bool CupomAberto::ehFidelidade(const FormasPagamentos &forma)
{
    // Compares the whole name without regard to case: "Fidelidade" matches, a longer name
    // containing it does not. A form without a name counts as empty text and matches neither this
    // nor cash.
    return forma.formaPagamento.value_or(QString()).toUpper() == QLatin1String("FIDELIDADE");
}

bool CupomAberto::ehDinheiro(const FormasPagamentos &forma)
{
    return forma.formaPagamento.value_or(QString()).toUpper() == QLatin1String("DINHEIRO");
}

double CupomAberto::precoTabela(const Produto &produto, const std::optional<Filiais> &filial, std::optional<int> tabela)
{
    if (!filial || !tabela)
        return 0.0;
    // The first block of the branch decides. If it lacks the table, the result is 0.0 and later
    // blocks are not searched, so a caller cannot tell a missing price from a price of zero.
    for (const auto &bloco : produto.tabelasPreco) {
        if (bloco.idEmpresa != filial->idFilial)
            continue;
        for (const auto &t : bloco.tabelasPrecos)
            if (t.idTabelaPreco == *tabela)
                return t.preco;
        return 0.0;
    }
    return 0.0;
}

// ---------------------------------------------------------------------------------------------
// Bodies

nlohmann::ordered_json CupomAberto::corpoAbrirMovimento(const LoginBalco &login, double valorSuprimento)
{
    // orNull keeps the key in the body with null when the login lacks the value; the register, by
    // contrast, must be present.
    Body corpo = Body::object();
    corpo["idFilial"] = orNull(login.idFilial);
    corpo["idOperador"] = orNull(login.idOperador);
    corpo["numCaixa"] = caixaDe(login);
    corpo["valorSuprimento"] = valorSuprimento;
    return corpo;
}

nlohmann::ordered_json CupomAberto::corpoFecharMovimento() const
{
    Body corpo = Body::object();
    corpo["idAberturaFechamentoCaixa"] = orNull(idAberturaFechamentoCaixa);
    return corpo;
}

nlohmann::ordered_json CupomAberto::corpoVendaItem(const LoginBalco &login, const Produto &produto, double qtd, double preco,
                                                   int sequencia, const QString &cpf, const FatosDispositivo &fatos) const
{
    // The same register goes out under two keys, idPdv and numeroCaixa. Reading it first means a
    // login without one throws before anything is built.
    const int caixa = caixaDe(login);
    Body corpo = Body::object();
    corpo["idFilial"] = orNull(login.idFilial);
    corpo["idPdv"] = caixa;
    corpo["idOperador"] = orNull(login.idOperador);
    corpo["numCupom"] = cupomDe(numCupom);
    corpo["codigoBarras"] = primeiroEan(produto);
    corpo["qtdDoItem"] = qtd;
    corpo["precoDoItem"] = preco;
    corpo["valorAliquota"] = orNull(produto.valorAliquotaICMS);
    corpo["tipoDaAliquota"] = orNull(produto.tipoAliquotaICMS);
    // The number comes from the caller, so the line kept on the coupon can carry the same one as
    // the line posted.
    corpo["sequencia"] = sequencia;
    corpo["codigoProdutoRetaguarda"] = produto.idProduto;
    corpo["numeroCaixa"] = caixa;
    corpo["tipoCupom"] = "NF";
    corpo["pNCM"] = orNull(produto.ncm);
    corpo["AliquotaNCMFederal"] = 0;
    corpo["AliquotaNCMEstadual"] = 0;
    corpo["sequenciaVariacaoPacote"] = 0;
    corpo["qtdUnidadePacote"] = 0;
    corpo["qtdAtacado"] = produto.qtdParaPrecoAtacado.value_or(0.0);
    // Without a branch there is no table either, and precoTabela then gives 0.0; an unset
    // wholesale quantity is sent as 0 too.
    corpo["precoAtacado"] = precoTabela(produto, login.filial, login.filial ? login.filial->idTabelaPdvatacado : std::nullopt);
    corpo["origemCanalVenda"] = "TARVICO";
    corpo["cpfcnpj"] = cpf.toStdString();
    // Without a customer the three keys are still sent, as null.
    corpo["idClientePontuacao"] = cliente ? Body(cliente->idPessoa) : Body(nullptr);
    corpo["docClientePontuacao"] = cliente ? orNull(cliente->documento) : Body(nullptr);
    corpo["nomeClientePontuacao"] = cliente ? orNull(cliente->nome) : Body(nullptr);
    corpo["pontuacaoUtilizada"] = 0;
    // This body cuts the device description to 250 units; corpoFinalizar and corpoCancelar send it
    // whole.
    corpo["pcOrigem"] = primeiros(fatos.pcOrigem, 250).toStdString();
    corpo["ipOrigem"] = orNull(fatos.ip);
    corpo["macAdressOrigem"] = orNull(fatos.mac);
    corpo["configAtual"] = "";
    return corpo;
}

nlohmann::ordered_json CupomAberto::corpoRemoverItem(const LoginBalco &login, const ItemCupomBalco &linha,
                                                     const QDateTime &agora) const
{
    const int caixa = caixaDe(login);
    Body corpo = Body::object();
    corpo["idFilial"] = orNull(login.idFilial);
    // The coupon's number travels as idCupom here, while the item sale calls it numCupom and the
    // payments numeroCupom.
    corpo["idCupom"] = cupomDe(numCupom);
    corpo["sequencia"] = linha.sequencia;
    corpo["numeroCaixa"] = caixa;
    corpo["tipoCupom"] = "NF";
    corpo["idOperador"] = orNull(login.idOperador);
    corpo["ean"] = primeiroEan(linha.produto);
    corpo["sku"] = linha.produto.idProduto;
    // The time is written as given, with no conversion and no zone, so the caller decides which
    // clock it is in.
    corpo["dataVenda"] = agora.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString();
    corpo["quantidade"] = linha.qtd;
    corpo["qtdVariacao"] = 0;
    return corpo;
}

nlohmann::ordered_json CupomAberto::corpoPagamento(const LoginBalco &login, const FormasPagamentos &forma, Centavos valor,
                                                   int numParcelas, const QList<PagamentoFidelidadeBalco> &parcelas,
                                                   int sequencia) const
{
    const int caixa = caixaDe(login);
    Body corpo = Body::object();
    corpo["idFilial"] = orNull(login.idFilial);
    corpo["idOperador"] = orNull(login.idOperador);
    corpo["numeroCaixa"] = caixa;
    corpo["numeroCupom"] = cupomDe(numCupom);
    corpo["idFormaPagamento"] = forma.idFormaPagamento;
    corpo["idFormaPagamentoFilial"] = forma.idFormaPagamentoFilal;
    corpo["valor"] = valor.reais();
    corpo["numParcelas"] = numParcelas;
    // Due dates go without milliseconds here and with them in corpoFinalizar: T00:00:00 against
    // T00:00:00.000.
    corpo["parcelasFidelidade"] = parcelasDoCorpo(parcelas, false);
    corpo["sequencia"] = sequencia;
    return corpo;
}

nlohmann::ordered_json CupomAberto::corpoRemoverPagamento(const LoginBalco &login, const PagamentoCupomBalco &pagamento,
                                                          int sequencia) const
{
    const int caixa = caixaDe(login);
    Body corpo = Body::object();
    corpo["idFilial"] = orNull(login.idFilial);
    corpo["numeroCaixa"] = caixa;
    corpo["numeroCupom"] = cupomDe(numCupom);
    corpo["idFormaPagamento"] = pagamento.pagamento.idFormaPagamento;
    corpo["idFormaPagamentoFilial"] = pagamento.pagamento.idFormaPagamentoFilal;
    // Passed apart from the line because a merged cash line can stand for several registered
    // numbers, while this body names one.
    corpo["sequencia"] = sequencia;
    return corpo;
}

nlohmann::ordered_json CupomAberto::corpoFinalizar(const LoginBalco &login, int idCliente, const FatosDispositivo &fatos) const
{
    const int caixa = caixaDe(login);
    Body formas = Body::array();
    // One entry per line on the coupon, so merged cash goes as a single entry with the line's own
    // number and its full sum.
    for (const auto &p : pagamentos) {
        Body o = Body::object();
        o["formaPagamento"] = orNull(p.pagamento.formaPagamento);
        o["idFormaPagamento"] = p.pagamento.idFormaPagamento;
        o["idFormaPagamentoFilial"] = p.pagamento.idFormaPagamentoFilal;
        o["sequencia"] = p.sequencia;
        o["valor"] = p.valor;
        // A payment without a number of instalments counts as paid in one.
        o["numParcelas"] = p.numParcelas.value_or(1);
        o["codigoBandeira"] = 0;
        o["numeroAutorizacao"] = "";
        o["parcelasFidelidade"] = parcelasDoCorpo(p.parcelasFidelidade.value_or(QList<PagamentoFidelidadeBalco>()), true);
        formas.push_back(std::move(o));
    }
    Body corpo = Body::object();
    corpo["idFilial"] = orNull(login.idFilial);
    corpo["numCaixa"] = caixa;
    corpo["numCupom"] = cupomDe(numCupom);
    corpo["idCliente"] = idCliente;
    corpo["idOperador"] = orNull(login.idOperador);
    corpo["totalDesconto"] = 0;
    // The payment entries keep the amount handed over; the change is told apart. Items of 42.30
    // paid with 50.00 in cash give totalCupom 42.3, totalTroco 7.7 and an entry of 50.
    corpo["totalCupom"] = centavosItens().reais();
    corpo["totalTroco"] = centavosTroco().reais();
    corpo["tipoCupom"] = "NF";
    corpo["idVendedor"] = 0;
    corpo["ipOrigem"] = orNull(fatos.ip);
    corpo["pcOrigem"] = fatos.pcOrigem.toStdString();
    // The key has this spelling here and in corpoCancelar, but corpoVendaItem uses
    // macAdressOrigem; renaming one changes what the server receives.
    corpo["macAdresss"] = orNull(fatos.mac);
    corpo["origemCanalVenda"] = "TARVICO";
    corpo["formasPagamentos"] = std::move(formas);
    return corpo;
}

nlohmann::ordered_json CupomAberto::corpoNfce(const LoginBalco &login, const QString &documentoCliente, const QString &origem) const
{
    Body corpo = Body::object();
    corpo["idFilial"] = orNull(login.idFilial);
    corpo["documentoCliente"] = documentoCliente.toStdString();
    Body lista = Body::array();
    // Items go with quantity and unit price, not with the rounded line amount used in the totals.
    for (const auto &item : itens) {
        Body o = Body::object();
        o["idProduto"] = item.produto.idProduto;
        o["quantidade"] = item.qtd;
        o["preco"] = item.preco;
        o["ean"] = primeiroEan(item.produto);
        o["deconto"] = 0;
        lista.push_back(std::move(o));
    }
    corpo["itens"] = std::move(lista);
    Body formas = Body::array();
    for (const auto &p : pagamentos) {
        Body o = Body::object();
        o["formaPagamento"] = orNull(p.pagamento.formaPagamento);
        o["valor"] = p.valor;
        formas.push_back(std::move(o));
    }
    corpo["formasPagamentos"] = std::move(formas);
    // The coupon number is still required and throws when unset, although a missing register is
    // sent as 0 on the next line.
    corpo["numeroCupom"] = cupomDe(numCupom);
    corpo["numeroCaixa"] = login.caixa.value_or(0);
    corpo["idOperador"] = orNull(login.idOperador);
    corpo["nomeOperador"] = orNull(login.nomeOperador);
    corpo["origem"] = origem.toStdString();
    return corpo;
}

nlohmann::ordered_json CupomAberto::corpoCancelar(const LoginBalco &login, const FatosDispositivo &fatos) const
{
    const int caixa = caixaDe(login);
    Body corpo = Body::object();
    corpo["idFilial"] = orNull(login.idFilial);
    // Taken from the coupon as it stands, so the body has to be built before esvaziar resets the
    // number to 1.
    corpo["numCupom"] = cupomDe(numCupom);
    corpo["caixa"] = caixa;
    corpo["tipoCupom"] = "NF";
    corpo["ipOrigem"] = orNull(fatos.ip);
    corpo["macAdresss"] = orNull(fatos.mac);
    corpo["pcOrigem"] = fatos.pcOrigem.toStdString();
    corpo["idOperador"] = orNull(login.idOperador);
    return corpo;
}
