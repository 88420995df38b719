/*
 * Holds the arithmetic and the rules of an NFC-e apart from its widgets. Quantities, prices and
 * discounts are kept as typed text and turned into numbers when needed, so unfinished typing never
 * stops a calculation. The operations that change items or payments end by recalculating, and both
 * the payment rules and the final check depend on those totals being current. Call primeiraFalha
 * before corpoNfce: the body is built from whatever is there, with unreadable text sent as 0.
 */
#include "pages/erp/nfce_form_state.h"

#include "core/app_error.h"
#include "core/money.h"
#include "core/origem_documento.h"
#include "models/json_write.h"
#include "widgets/form_checks.h"


// --- Amounts ---------------------------------------------------------------------------

namespace NFCeCalculo {

// Tells apart what numero merges: "abc" and an empty field both count as 0, but only the empty one
// is acceptable.
bool legivel(const QString &texto) { return texto.trimmed().isEmpty() || Money::parseDecimal(texto).has_value(); }

double numero(const QString &texto) { return Money::parseDecimal(texto).value_or(0.0); }

// Any name containing "dinheiro" counts as cash, in upper or lower case. A method without a name
// throws, since adding a payment depends on the answer; calcular uses the variant below, which
// takes it as not cash, so totals can still be worked out.
bool ehDinheiro(const FormasPagamentos &forma)
{
    if (!forma.formaPagamento)
        throw AppError(QStringLiteral("a forma de pagamento não tem nome"));
    return forma.formaPagamento->contains(QStringLiteral("dinheiro"), Qt::CaseInsensitive);
}

bool ehDinheiroOuNao(const FormasPagamentos &forma)
{
    return forma.formaPagamento && forma.formaPagamento->contains(QStringLiteral("dinheiro"), Qt::CaseInsensitive);
}

// Without a branch, or without a price for it, the item starts at 0 and the price is left to be
// typed.
double precoNaFilial(const Produto &produto, const std::optional<Filiais> &filial)
{
    return filial ? produto.precoPdv(*filial).value_or(0.0) : 0.0;
}

// Two units at 10.00 with a discount of 1.00, paid with 25.00 in cash: subtotal 20.00, total
// 19.00, remaining -6.00, which becomes change 6.00 and remaining 0. Without cash the remaining
// amount stays at -6.00, and primeiraFalha refuses the receipt.
Totais calcular(const QList<NFCeItem> &itens, const QList<NFCEFormaPagamento> &pagamentos)
{
    // Each row and each payment counts as its amount rounded to the centavo, as it is shown.
    Centavos s, d, p;
    for (const auto &item : itens) {
        s += Centavos::fromReaisOr(numero(item.preco) * numero(item.quantidade));
        d += Centavos::fromReaisOr(numero(item.desconto));
    }
    bool temDinheiro = false;
    for (const auto &pg : pagamentos) {
        const Centavos valor = Centavos::fromReaisOr(pg.valor);
        p += valor;
        temDinheiro = temDinheiro || ehDinheiroOuNao(pg.formaPagamento);
    }
    const Centavos t = s - d;
    Centavos r = t - p;
    Centavos c;
    // With cash on the receipt, everything paid beyond the total is change, whatever the
    // method that went over it.
    if (r < Centavos() && temDinheiro) {
        c = -r;
        r = Centavos();
    }
    return {s, d, t, p, r, c};
}

} // namespace NFCeCalculo

// --- The state ---------------------------------------------------------------------------

void NfceFormDados::adicionarItem(const Produto &produto)
{
    NFCeItem item;
    item.produto = produto;
    item.preco = Money::formatDecimal(NFCeCalculo::precoNaFilial(produto, filialSelecionada));
    itens.append(item);
    recalcular();
}

// Returns the message of a refusal, or nothing when the payment was added or no method is chosen;
// callers that must tell these two apart check the choice first.
std::optional<QString> NfceFormDados::adicionarPagamento(double v)
{
    if (!formaPagamentoSelecionada)
        return std::nullopt;
    const auto restante = totais.valorRestante;
    const auto valor = Centavos::fromReais(v);
    // Written as !(v > 0) so that NaN is refused too. An amount such as 0.004 is positive but
    // rounds to zero centavos, and is refused as well.
    if (!(v > 0) || !valor || valor->isZero())
        return QStringLiteral("O valor da forma de pagamento deve ser maior que zero");
    const bool dinheiro = NFCeCalculo::ehDinheiro(*formaPagamentoSelecionada);
    int linhaDinheiro = -1;
    for (int i = 0; i < pagamentos.size() && linhaDinheiro < 0; ++i)
        if (NFCeCalculo::ehDinheiro(pagamentos.at(i).formaPagamento))
            linhaDinheiro = i;
    // Going over the remaining amount needs cash on the receipt, which is what gives change. With
    // 50.00 remaining, 60.00 by card is refused, but accepted if a cash line already exists or if
    // the 60.00 is itself cash.
    if (*valor > restante && !dinheiro && linhaDinheiro < 0)
        return QStringLiteral("O valor da forma de pagamento nao pode ser maior que o restante faltando");
    // Cash is kept on one line: 10.00 and then 5.00 give a single line of 15.00, added up in
    // centavos to avoid floating-point residue.
    if (dinheiro && linhaDinheiro >= 0)
        pagamentos[linhaDinheiro].valor = (Centavos::fromReaisOr(pagamentos.at(linhaDinheiro).valor) + *valor).reais();
    else
        pagamentos.append({*formaPagamentoSelecionada, v});
    formaPagamentoSelecionada.reset();
    recalcular();
    return std::nullopt;
}

bool NfceFormDados::removerPagamento(int indice)
{
    if (indice < 0 || indice >= pagamentos.size())
        return false;
    pagamentos.removeAt(indice);
    recalcular();
    return true;
}

void NfceFormDados::esvaziar()
{
    formaPagamentoSelecionada.reset();
    itens.clear();
    pagamentos.clear();
    recalcular();
}

// The last check works for both cases of overpayment: calcular has already moved a cash surplus
// into change, leaving zero, while a surplus without cash leaves a negative amount and fails like
// a shortfall.
std::optional<QString> NfceFormDados::primeiraFalha() const
{
    return FormKit::Checks()
        .require([&] { return filialSelecionada.has_value(); }, QStringLiteral("A filial deve ser selecionada!"))
        .require([&] { return !itens.isEmpty(); }, QStringLiteral("Nenhum item foi adicionado!"))
        // A typed text that is not a number would go to the tax authority as 0; any number
        // that reads is sent as typed, and an empty field, which holds no value, counts as 0
        // (an empty discount is no discount), as the totals on screen count it.
        .add([&]() -> std::optional<QString> {
            for (int i = 0; i < itens.size(); ++i) {
                const auto &item = itens.at(i);
                const QString n = QString::number(i + 1);
                if (!NFCeCalculo::legivel(item.quantidade))
                    return QStringLiteral("A quantidade do item ") + n + QStringLiteral(" deve ser um número válido!");
                if (!NFCeCalculo::legivel(item.preco))
                    return QStringLiteral("O preço do item ") + n + QStringLiteral(" deve ser um número válido!");
                if (!NFCeCalculo::legivel(item.desconto))
                    return QStringLiteral("O desconto do item ") + n + QStringLiteral(" deve ser um número válido!");
            }
            return std::nullopt;
        })
        .require([&] { return !pagamentos.isEmpty(); }, QStringLiteral("Nenhuma forma de pagamento foi selecionada!"))
        .require([&] { return totais.valorRestante.isZero(); },
                 QStringLiteral(u"O valor total dos pagamentos e\u0301 diferente que o total da compra!"))
        .firstFailure();
}

nlohmann::ordered_json NfceFormDados::corpoNfce(const QString &documentoCliente) const
{
    using oj = nlohmann::ordered_json;
    oj listaItens = oj::array();
    for (const auto &item : itens) {
        oj linha = oj::object();
        linha["idProduto"] = item.produto.idProduto;
        linha["quantidade"] = NFCeCalculo::numero(item.quantidade);
        linha["preco"] = NFCeCalculo::numero(item.preco);
        linha["ean"] = item.produto.eans.isEmpty() ? oj(nullptr) : oj(item.produto.eans.first().toStdString());
        linha["deconto"] = NFCeCalculo::numero(item.desconto); // the server's spelling
        listaItens.push_back(std::move(linha));
    }
    oj listaPagamentos = oj::array();
    for (const auto &pg : pagamentos) {
        oj linha = oj::object();
        linha["formaPagamento"] = JsonWrite::orNull(pg.formaPagamento.formaPagamento);
        linha["valor"] = pg.valor;
        listaPagamentos.push_back(std::move(linha));
    }
    oj corpo = oj::object();
    corpo["idFilial"] = filialSelecionada ? filialSelecionada->idFilial : 0;
    corpo["documentoCliente"] = documentoCliente.toStdString();
    corpo["itens"] = std::move(listaItens);
    corpo["formasPagamentos"] = std::move(listaPagamentos);
    corpo["origem"] = origemDocumento().toStdString();
    return corpo;
}

