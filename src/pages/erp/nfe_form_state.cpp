/*
 * Applies the form's rules to an NfeFormState without touching widgets: it checks typed text,
 * builds items, volumes and payments, keeps the totals, and converts between the state and a
 * request body or a kept note. Builders that can refuse return a variant of refusal text or
 * finished value. Totals are stored, so recalcularTotais() must follow a change of items, payments
 * or note-level amounts before novoPagamento() is asked. For sending, distribuirValores() has to
 * spread those amounts over the items before pagamentosConferem() and corpoNFe() read them.
 */
#include "pages/erp/nfe_form_state.h"

#include "models/json_write.h"
#include "core/centavos.h"
#include "core/money.h"
#include "core/origem_documento.h"
#include "pages/erp/nfe_textos.h"
#include "services/api_query.h"
#include "widgets/form_checks.h"

#include <QRegularExpression>

namespace NfeRegras {

// The order of this list is the order in which abaVizinha() steps through the tabs.
const QList<QString> &abas()
{
    static const QList<QString> lista = {NfeTextos::abaDadosBasicos(), NfeTextos::abaDestinatario(),
                                         NfeTextos::abaFrete(),        NfeTextos::abaItens(),
                                         NfeTextos::abaPagamentos(),   NfeTextos::abaTotais()};
    return lista;
}

// Wraps at both ends. With six tabs, back from the first is (0 + 5) % 6 = 5, the last, and forward
// from the last is (5 + 1) % 6 = 0. Adding n - 1 instead of subtracting 1 keeps the sum from going
// negative. An unknown name counts as the first tab.
QString abaVizinha(const QString &aba, bool proxima)
{
    const auto &lista = abas();
    const qsizetype n = lista.size();
    const qsizetype i = qMax<qsizetype>(0, lista.indexOf(aba));
    return lista.at((i + (proxima ? 1 : n - 1)) % n);
}

// Compares the two state codes as text, case included. When both are missing the result is true;
// when just one is missing it is false.
bool operacaoEstadual(const std::optional<Pessoas> &destinatario, const std::optional<Filiais> &filial)
{
    const QString *ufDestino = destinatario && destinatario->siglaUf ? &*destinatario->siglaUf : nullptr;
    const QString *ufFilial = filial && filial->endUf ? &*filial->endUf : nullptr;
    if (!ufDestino || !ufFilial)
        return !ufDestino && !ufFilial;
    return *ufDestino == *ufFilial;
}

namespace {

// Serves the entry tables, whose code and label may be missing. A row without a code is dropped
// and a missing label becomes blank.
template<class Rows>
QList<OpcaoCfop> opcoesOpcionais(const Rows &rows)
{
    QList<OpcaoCfop> out;
    for (const auto &r : rows)
        if (r.codigo)
            out.append({*r.codigo, r.cfop.value_or(QString())});
    return out;
}

template<class Rows>
QList<OpcaoCfop> opcoes(const Rows &rows)
{
    QList<OpcaoCfop> out;
    for (const auto &r : rows)
        out.append({r.codigo, r.cfop});
    return out;
}

} // namespace

// Type 0 reads the entry tables and type 1 the exit tables, split by whether the two states match.
// An unset or other type gives no list, which is not the same as an empty one. The answer depends
// on recipient, branch and type, so a list fetched earlier goes stale when one of them changes.
std::optional<QList<OpcaoCfop>> listaCfop(const NfeFormState &estado)
{
    const bool estadual = operacaoEstadual(estado.destinatario, estado.filialSelecionada);
    const auto &t = estado.impostos;
    if (estado.tpNF == 0)
        return estadual ? opcoesOpcionais(t.cfopEntradaEstadual) : opcoesOpcionais(t.cfopEntradaInterestadual);
    if (estado.tpNF == 1)
        return estadual ? opcoes(t.cfopSaidaEstadual) : opcoes(t.cfopSaidaInterestadual);
    return std::nullopt;
}

// Without a branch, or without a price for it, 0.0 is suggested, which novoItem() would accept as
// a price.
double precoSugerido(const Produto &produto, const std::optional<Filiais> &filial)
{
    if (!filial)
        return 0.0;
    return produto.precoPdv(*filial).value_or(0.0);
}

std::optional<double> lerNumero(const QString &texto) { return Money::parseDecimal(texto); }

// The checks run in a fixed order and the first refusal is returned. Recipient and type are
// required because the CFOP choice below depends on them.
std::variant<QString, ProdutosNfeForm> novoItem(const NfeFormState &estado, const QString &quantidadeTexto,
                                                const QString &precoTexto)
{
    if (!estado.destinatario)
        return NfeTextos::destinatarioNaoSelecionado();
    if (!estado.tpNF)
        return NfeTextos::tipoNaoSelecionado();
    // Any number that reads is taken, zero and negative ones included; the server judges them.
    const auto quantidade = lerNumero(quantidadeTexto);
    if (!quantidade)
        return NfeTextos::quantidadeInvalida();
    const auto preco = lerNumero(precoTexto);
    if (!preco)
        return NfeTextos::precoInvalido();
    if (!estado.produtoSelecionado)
        return NfeTextos::produto();

    // The item takes copies of the product's values, so later edits of its row leave the product
    // alone.
    const Produto &p = *estado.produtoSelecionado;
    ProdutosNfeForm item;
    item.idProduto = p.idProduto;
    item.nomeProduto = p.nomeProduto.value_or(QString());
    item.quantidade = *quantidade;
    item.preco = *preco;

    const bool estadual = operacaoEstadual(estado.destinatario, estado.filialSelecionada);
    const std::optional<QString> cfopProduto = estadual ? p.cfopEstadual : p.cfopInterEstadual;
    // The product's CFOP is taken over just when the list for this operation offers it. Otherwise
    // item.cfop stays unset and the choice is left to the row's drop-down, as when a note of type
    // 0 gets a product whose code is absent from the entry table.
    if (cfopProduto)
        if (const auto lista = listaCfop(estado))
            for (const auto &opcao : *lista)
                if (opcao.codigo == *cfopProduto) {
                    item.cfop = opcao.codigo;
                    break;
                }

    item.aliquotaIcms = p.valorAliquotaICMS;
    item.aliquotaIva = p.iva;
    // The product holds an id, while the item needs the code from the tax table. An id not found
    // there leaves csosn unset.
    if (p.idCSOSN)
        for (const auto &row : estado.impostos.csons)
            if (row.idCsosn == *p.idCSOSN) {
                item.csosn = row.csosn;
                break;
            }
    item.idOrigemIcms = p.idOrigemICMS;
    item.unidadeVenda = p.nomeUnidadeVenda;
    item.idIPI = p.idIPI;
    item.aliquotaIpi = p.aliquotaIPI;
    item.idPis = p.idPis;
    item.aliquotaPis = p.aliquotaPIS;
    item.idCofins = p.idCofins;
    item.aliquotaCofins = p.aliquotaCOFINS;
    item.ncm = p.ncm;
    item.eans = p.eans;
    return item;
}

// The weights are tested before the count and the texts, and the first refusal ends the work. The
// text limits count UTF-16 units and are inclusive: 60 passes, 61 is refused.
std::variant<QString, VolumesNfeForm> novoVolume(const EntradaVolume &e)
{
    const auto pesoL = Money::parseDecimal(e.pesoL);
    if (!pesoL)
        return NfeTextos::pesoLiquidoInvalido();
    const auto pesoB = Money::parseDecimal(e.pesoB);
    if (!pesoB)
        return NfeTextos::pesoBrutoInvalido();
    if (!Money::isWholeNumber(e.qVol))
        return NfeTextos::quantidadeVolumesInvalida();
    if (e.esp.size() > 60)
        return NfeTextos::especieLonga();
    if (e.marca.size() > 60)
        return NfeTextos::marcaLonga();
    if (e.nVol.size() > 60)
        return NfeTextos::numeracaoLonga();
    VolumesNfeForm v;
    // Relies on the isWholeNumber() test above, since toLongLong() gives 0 for text it cannot
    // read.
    v.qVol = e.qVol.trimmed().toLongLong();
    v.esp = e.esp;
    v.marca = e.marca;
    v.nVol = e.nVol;
    v.pesoL = *pesoL;
    v.pesoB = *pesoB;
    return v;
}


// Goes through Centavos, so the text shows an amount in cents, while numero() formats the double
// itself.
QString dinheiro(double reais) { return Centavos::fromReaisOr(reais).texto(); }

// Unreadable text counts as 0.0, so novoPagamento() answers it with the same refusal as a zero
// amount.
double lerValor(const QString &texto) { return Money::parseDecimal(texto).value_or(0.0); }

// Empty text means no freight, 0.0, while unreadable text gives no value. Points are taken as
// thousands separators and removed before the parse: "1.234,56" is read as "1234,56", and "10.50"
// as "1050".
std::optional<double> lerFrete(const QString &texto)
{
    if (texto.trimmed().isEmpty())
        return 0.0;
    QString limpo = texto;
    limpo.remove(u'.');
    return Money::parseDecimal(limpo);
}

// Tries the text as it stands first, so points are stripped only when that parse fails. Text that
// neither way can read becomes 0.0.
double lerFreteDigitado(const QString &texto)
{
    if (const auto valor = Money::parseDecimal(texto))
        return *valor;
    return lerFrete(texto).value_or(0.0);
}

// Keeps the allowed start of the text and drops the rest: "12,345" becomes "12,34", "12.5" becomes
// "12", and ",5" becomes empty because a digit must come first.
QString filtrarValor(const QString &texto)
{
    static const QRegularExpression permitido(QStringLiteral("^\\d+,?\\d{0,2}"));
    const auto m = permitido.match(texto);
    return m.hasMatch() ? m.captured(0) : QString();
}

// An unset formaPagamento is what marks "SEM PAGAMENTO"; a payment with an empty name does not
// count.
bool temSemPagamento(const NfeFormState &estado)
{
    return std::any_of(estado.pagamentos.begin(), estado.pagamentos.end(),
                       [](const FormaPagamentoNfeForm &p) { return !p.formaPagamento; });
}

std::variant<QString, FormaPagamentoNfeForm> novoPagamento(const NfeFormState &estado, const QString &valorTexto)
{
    const Centavos valor = Centavos::fromReaisOr(lerValor(valorTexto));
    if (valor <= Centavos())
        return NfeTextos::pagamentoNaoPositivo();
    // Compared in cents, so paying exactly the rest passes: with a note of 100.00 and 60.00
    // already paid, 40.00 is accepted and 40.01 refused. The stored totals have to be current for
    // this to hold.
    if (Centavos::fromReaisOr(estado.totalPagamentos) + valor > Centavos::fromReaisOr(estado.totalNota))
        return NfeTextos::pagamentoAcimaDoRestante();
    if (temSemPagamento(estado))
        return NfeTextos::pagamentoComSemPagamento();
    FormaPagamentoNfeForm pagamento;
    // A missing name becomes an empty string and not an unset optional, so this payment is not
    // mistaken for "SEM PAGAMENTO".
    pagamento.formaPagamento = estado.formaPagamentoSelecionada
                                   ? estado.formaPagamentoSelecionada->formaPagamento.value_or(QString())
                                   : QString();
    pagamento.valor = valor.reais();
    pagamento.dataPagamento = estado.dataPagamentoSelecionada;
    return pagamento;
}

// Leaves formaPagamento unset on purpose: that is the marker temSemPagamento() and corpoNFe() look
// for.
FormaPagamentoNfeForm semPagamento(const NfeFormState &estado)
{
    FormaPagamentoNfeForm pagamento;
    pagamento.dataPagamento = estado.dataPagamentoSelecionada;
    return pagamento;
}

// A product line is turned into cents before it is added, so the total equals the sum of the
// converted lines. Products of 30.00, discount 5.00, freight 10.00, insurance 1.00 and other costs
// 2.00 make a note of 38.00; with 20.00 paid, 18.00 remains. The remainder goes negative when
// payments exceed the note.
void recalcularTotais(NfeFormState &estado)
{
    Centavos produtos;
    for (const auto &item : estado.itens)
        produtos += Centavos::fromReaisOr(item.quantidade * item.preco);
    Centavos pagos;
    for (const auto &pagamento : estado.pagamentos)
        pagos += Centavos::fromReaisOr(pagamento.valor);
    const Centavos nota =
        produtos - Centavos::fromReaisOr(estado.valorDesconto) + Centavos::fromReaisOr(estado.valorFrete) + Centavos::fromReaisOr(estado.valorSeguro)
        + Centavos::fromReaisOr(estado.valorOutros);
    estado.totalProdutos = produtos.reais();
    estado.totalPagamentos = pagos.reais();
    estado.totalNota = nota.reais();
    estado.valorRestante = (nota - pagos).reais();
}

// --- Registration -------------------------------------------------------------------------

std::optional<QString> primeiraFalha(const NfeFormState &e, const TextosNota &t)
{
    namespace T = NfeTextos;
    // The order of the checks decides which failure is reported when several apply. Lengths count
    // UTF-16 units and the limits are inclusive; the plate may be empty but otherwise needs
    // exactly 7. A code of 0 passes, since has_value() looks at presence and not at the number.
    // Whether the payments match the items is left to pagamentosConferem().
    return FormKit::Checks()
        .require([&] { return e.filialSelecionada.has_value(); }, T::selecioneFilial())
        .require([&] { return !t.natOp.isEmpty(); }, T::informeNatOp())
        .require([&] { return t.natOp.size() <= 60; }, T::natOpLonga())
        .require([&] { return t.infCpl.size() <= 5000; }, T::infCplLonga())
        .require([&] { return e.tpNF.has_value(); }, T::selecioneTipo())
        .require([&] { return e.finNFe.has_value(); }, T::selecioneFinalidade())
        .require([&] { return e.indFinal.has_value(); }, T::selecioneConsumidor())
        .require([&] { return e.indPres.has_value(); }, T::selecionePresenca())
        .require([&] { return e.modFrete.has_value(); }, T::selecioneModFrete())
        .require([&] { return t.placa.isEmpty() || t.placa.size() == 7; }, T::placaTamanho())
        .require([&] { return t.antt.size() <= 20; }, T::anttLonga())
        .require([&] { return t.vagao.size() <= 20; }, T::vagaoLongo())
        .require([&] { return t.balsa.size() <= 20; }, T::balsaLonga())
        .require([&] { return e.destinatario.has_value(); }, T::selecioneDestinatario())
        .require([&] { return !e.itens.isEmpty(); }, T::selecioneProduto())
        .require([&] { return !e.pagamentos.isEmpty(); }, T::selecionePagamento())
        .firstFailure();
}

// The amount is split as Centavos and not as a double, so the shares are amounts in cents.
QList<double> espalhar(double valor, int n)
{
    QList<double> partes;
    for (const Centavos &parte : Centavos::fromReaisOr(valor).dividir(n, Centavos::Resto::primeira, 100))
        partes.append(parte.reais());
    return partes;
}

void limparPartes(NfeFormState &estado)
{
    for (auto &item : estado.itens) {
        item.deconto.reset();
        item.vFrete.reset();
        item.vOutros.reset();
        item.vSeg.reset();
    }
}

// Starts from cleared shares, so it can run again after items or amounts change without leaving
// old ones behind.
void distribuirValores(NfeFormState &estado)
{
    limparPartes(estado);
    const int n = int(estado.itens.size());
    // Pairs an amount of the note with the item field that takes its shares, so one loop serves
    // the four of them.
    const std::pair<double, std::optional<double> ProdutosNfeForm::*> valores[] = {
        {estado.valorDesconto, &ProdutosNfeForm::deconto},
        {estado.valorFrete, &ProdutosNfeForm::vFrete},
        {estado.valorOutros, &ProdutosNfeForm::vOutros},
        {estado.valorSeguro, &ProdutosNfeForm::vSeg},
    };
    for (const auto &[valor, campo] : valores) {
        // Written as a negated test so that NaN is skipped along with zero and negative amounts;
        // the items then keep that field unset.
        if (!(valor > 0.0))
            continue;
        const QList<double> partes = espalhar(valor, n);
        // The loop follows the shares, so espalhar() must not give more of them than there are
        // items.
        for (int i = 0; i < partes.size(); ++i)
            estado.itens[i].*campo = partes.at(i);
    }
}

// Rebuilds the note's total from the items and their shares, where recalcularTotais() uses the
// note-level amounts. An item of 2 x 10.00 with a discount of 1.00 and freight of 3.00 counts
// 22.00.
Centavos totalItens(const NfeFormState &estado)
{
    Centavos total;
    for (const auto &item : estado.itens) {
        total += Centavos::fromReaisOr(item.preco * item.quantidade);
        total -= Centavos::fromReaisOr(item.deconto.value_or(0.0));
        total += Centavos::fromReaisOr(item.vFrete.value_or(0.0));
        total += Centavos::fromReaisOr(item.vSeg.value_or(0.0));
        total += Centavos::fromReaisOr(item.vOutros.value_or(0.0));
    }
    return total;
}

// Compares in cents with no tolerance. The shares must be distributed first, or freight and
// discount would be absent from the items' side. A note marked "SEM PAGAMENTO" has nothing to
// compare and passes.
bool pagamentosConferem(const NfeFormState &estado)
{
    if (temSemPagamento(estado))
        return true;
    Centavos pagos;
    for (const auto &pagamento : estado.pagamentos)
        pagos += Centavos::fromReaisOr(pagamento.valor);
    return pagos == totalItens(estado);
}

// The id is there for a note loaded by carregarNota(). An unset and an empty id both leave the
// bare path.
QString caminhoRegistro(const NfeFormState &estado)
{
    ApiQuery caminho(QStringLiteral("Fiscal/NFe"));
    if (estado.uuidNfeLocal && !estado.uuidNfeLocal->isEmpty())
        caminho.add("uuidNfeLocal", *estado.uuidNfeLocal);
    return caminho.toString();
}

// The text carries no zone or offset, just the clock time the QDateTime holds.
QString isoLocal(const QDateTime &quando) { return quando.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")); }

namespace {

using OJson = nlohmann::ordered_json;

OJson momento(const std::optional<QDateTime> &quando) { return quando ? OJson(isoLocal(*quando).toStdString()) : OJson(nullptr); }

// A person's value, or null when there is no person.
OJson dePessoa(const std::optional<Pessoas> &p, std::optional<QString> Pessoas::*campo)
{
    // The pointer to member lets one helper read whichever text field the caller names.
    return p ? JsonWrite::orNull((*p).*campo) : OJson(nullptr);
}

// Without a recipient the same keys are written with null values, so the object keeps its shape.
OJson corpoDestinatario(const std::optional<Pessoas> &d)
{
    OJson o = OJson::object();
    o["documentoDestinatario"] = dePessoa(d, &Pessoas::documento);
    o["nomeDestinatario"] = dePessoa(d, &Pessoas::nome);
    o["logradouroDestinatario"] = dePessoa(d, &Pessoas::logradouro);
    o["numeroDestinatario"] = dePessoa(d, &Pessoas::numero);
    o["bairroDestinatario"] = dePessoa(d, &Pessoas::bairro);
    o["cMunicipioDestinatario"] = dePessoa(d, &Pessoas::codCidadeIbge);
    o["nomeMunicipioDestinatario"] = dePessoa(d, &Pessoas::nomeCidade);
    o["ufDestinatario"] = dePessoa(d, &Pessoas::siglaUf);
    o["cepDestinatario"] = dePessoa(d, &Pessoas::cep);
    o["ieDestinatario"] = dePessoa(d, &Pessoas::ie);
    o["codigoIbgePais"] = dePessoa(d, &Pessoas::codigoPaisIbge);
    return o;
}

OJson corpoFrete(const NfeFormState &e, const TextosNota &t)
{
    const auto &c = e.transportadora;
    OJson o = OJson::object();
    o["modFrete"] = JsonWrite::orNull(e.modFrete);
    o["documentoTransportadora"] = dePessoa(c, &Pessoas::documento);
    o["xNome"] = dePessoa(c, &Pessoas::nome);
    o["ie"] = dePessoa(c, &Pessoas::ie);
    o["xEnder"] = dePessoa(c, &Pessoas::logradouro);
    o["xMun"] = dePessoa(c, &Pessoas::nomeCidade);
    o["uf"] = dePessoa(c, &Pessoas::siglaUf);
    o["placaVeiculoFrete"] = JsonWrite::value(t.placa);
    o["codANTTVeiculoFrete"] = JsonWrite::value(t.antt);
    std::optional<QString> siglaUf;
    // The state keeps the id of the vehicle's state, while the body needs its letters. Without an
    // id, or with one not found in ufs, siglaUf stays unset.
    if (e.idUfVeiculo)
        for (const auto &[id, sigla] : e.ufs)
            if (id == *e.idUfVeiculo) {
                siglaUf = sigla;
                break;
            }
    o["siglaUfVeiculoFrete"] = JsonWrite::orNull(siglaUf);
    o["vagao"] = JsonWrite::textOrNull(t.vagao);
    o["balsa"] = JsonWrite::textOrNull(t.balsa);
    // Having no volumes is sent as null and not as an empty array.
    if (e.volumesFrete.isEmpty()) {
        o["volumesFrete"] = nullptr;
    } else {
        OJson volumes = OJson::array();
        for (const auto &v : e.volumesFrete) {
            OJson vol = OJson::object();
            vol["qVol"] = JsonWrite::orNull(v.qVol);
            vol["esp"] = JsonWrite::orNull(v.esp);
            vol["marca"] = JsonWrite::orNull(v.marca);
            vol["nVol"] = JsonWrite::orNull(v.nVol);
            vol["pesoL"] = JsonWrite::orNull(v.pesoL);
            vol["pesoB"] = JsonWrite::orNull(v.pesoB);
            volumes.push_back(std::move(vol));
        }
        o["volumesFrete"] = std::move(volumes);
    }
    return o;
}

OJson corpoItem(const ProdutosNfeForm &i)
{
    OJson o = OJson::object();
    o["idProduto"] = i.idProduto;
    o["quantidade"] = i.quantidade;
    o["preco"] = i.preco;
    o["nomeProduto"] = JsonWrite::value(i.nomeProduto);
    // Just the first code is sent, even when the item has several.
    o["ean"] = i.eans.isEmpty() ? OJson(nullptr) : JsonWrite::value(i.eans.first());
    o["deconto"] = JsonWrite::orNull(i.deconto);
    o["vOutros"] = JsonWrite::orNull(i.vOutros);
    o["vFrete"] = JsonWrite::orNull(i.vFrete);
    o["vSeg"] = JsonWrite::orNull(i.vSeg);
    o["cfop"] = JsonWrite::orNull(i.cfop);
    o["aliquotaIcms"] = JsonWrite::orNull(i.aliquotaIcms);
    o["aliquotaIva"] = JsonWrite::orNull(i.aliquotaIva);
    o["csosn"] = JsonWrite::orNull(i.csosn);
    o["idOrigemIcms"] = JsonWrite::orNull(i.idOrigemIcms);
    o["unidadeVenda"] = JsonWrite::orNull(i.unidadeVenda);
    o["idIPI"] = JsonWrite::orNull(i.idIPI);
    o["aliquotaIpi"] = JsonWrite::orNull(i.aliquotaIpi);
    o["cEnqIpi"] = JsonWrite::orNull(i.cEnqIpi);
    o["idPis"] = JsonWrite::orNull(i.idPis);
    o["aliquotaPis"] = JsonWrite::orNull(i.aliquotaPis);
    o["idCofins"] = JsonWrite::orNull(i.idCofins);
    o["aliquotaCofins"] = JsonWrite::orNull(i.aliquotaCofins);
    o["ncm"] = JsonWrite::orNull(i.ncm);
    o["cbsCst"] = JsonWrite::orNull(i.cbsCst);
    o["cbsClassificacao"] = JsonWrite::orNull(i.cbsClassificacao);
    o["cbsAliquota"] = JsonWrite::orNull(i.cbsAliquota);
    o["ibsEstadualAliquota"] = JsonWrite::orNull(i.ibsEstadualAliquota);
    o["ibsMunicipalAliquota"] = JsonWrite::orNull(i.ibsMunicipalAliquota);
    o["pDevol"] = JsonWrite::orNull(i.pDevol);
    o["vIPIDevol"] = JsonWrite::orNull(i.vIPIDevol);
    return o;
}

} // namespace

// ordered_json keeps the keys in the order they are added. Nothing is checked here, so
// primeiraFalha() has to be asked before. The items' shares are written as they stand, so
// distribuirValores() has to run first or they go out unset or from an earlier run.
nlohmann::ordered_json corpoNFe(const NfeFormState &e, const TextosNota &t, bool emiteNFe)
{
    OJson nfe = OJson::object();
    nfe["origem"] = JsonWrite::value(origemDocumento());
    nfe["natOp"] = JsonWrite::value(t.natOp);
    nfe["tpNF"] = JsonWrite::orNull(e.tpNF);
    nfe["tpEmis"] = 1;
    nfe["finNFe"] = JsonWrite::orNull(e.finNFe);
    nfe["indFinal"] = JsonWrite::orNull(e.indFinal);
    nfe["indPres"] = JsonWrite::orNull(e.indPres);
    nfe["dhSaiEnt"] = momento(e.dhSaiEnt);
    nfe["dhEmi"] = momento(e.dhEmi);
    nfe["infCpl"] = JsonWrite::textOrNull(t.infCpl);
    nfe["vTroco"] = 0;
    nfe["destinatario"] = corpoDestinatario(e.destinatario);
    nfe["frete"] = corpoFrete(e, t);
    OJson itens = OJson::array();
    for (const auto &item : e.itens)
        itens.push_back(corpoItem(item));
    nfe["itens"] = std::move(itens);
    OJson formas = OJson::array();
    for (const auto &p : e.pagamentos) {
        // A note whose one payment is this entry goes out with an empty array.
        if (!p.formaPagamento)
            continue; // "SEM PAGAMENTO"
        OJson forma = OJson::object();
        forma["formaPagamento"] = JsonWrite::value(*p.formaPagamento);
        forma["valor"] = p.valor;
        forma["dataPagamento"] = momento(p.dataPagamento);
        formas.push_back(std::move(forma));
    }
    nfe["formas_pagamentos"] = std::move(formas);

    OJson corpo = OJson::object();
    corpo["idFilial"] = e.filialSelecionada ? OJson(e.filialSelecionada->idFilial) : OJson(nullptr);
    corpo["emiteNFe"] = emiteNFe;
    corpo["nfe"] = std::move(nfe);
    return corpo;
}

// --- A kept note -------------------------------------------------------------------------

std::optional<int> idUf(const NfeFormState &estado, const std::optional<QString> &sigla)
{
    // The reverse of the lookup in corpoFrete(), from letters to id. It finds nothing until ufs is
    // filled.
    if (!sigla)
        return std::nullopt;
    for (const auto &[id, uf] : estado.ufs)
        if (uf == *sigla)
            return id;
    return std::nullopt;
}

namespace {

// Narrows the note's 64-bit ids to the int that items use; an absent id stays absent.
std::optional<int> inteiro(const std::optional<qint64> &v)
{
    return v ? std::optional<int>(int(*v)) : std::nullopt;
}

ProdutosNfeForm itemDaNota(const NFeItem &n)
{
    ProdutosNfeForm i;
    bool ok = false;
    const int id = n.cProd.toInt(&ok);
    // The note keeps the product id as text, and text that does not read as an int, such as "A12",
    // gives 0.
    i.idProduto = ok ? id : 0;
    i.nomeProduto = n.xProd;
    i.quantidade = n.quant;
    i.preco = n.valor;
    i.deconto = n.vDesc;
    i.vOutros = n.vOutro;
    i.vFrete = n.vFrete;
    i.vSeg = n.vSeg;
    i.cfop = n.cfop;
    i.aliquotaIcms = n.aliquotaIcms;
    i.aliquotaIva = n.aliquotaIva;
    i.csosn = n.csosn;
    i.idOrigemIcms = inteiro(n.idOrigemIcms);
    i.unidadeVenda = n.unidadeVenda;
    i.idIPI = inteiro(n.idIpi);
    i.aliquotaIpi = n.aliquotaIpi;
    i.cEnqIpi = n.cEnqIpi;
    i.idPis = inteiro(n.idPis);
    i.aliquotaPis = n.aliquotaPis;
    i.idCofins = inteiro(n.idCofins);
    i.aliquotaCofins = n.aliquotaCofins;
    i.ncm = n.ncm;
    i.cbsCst = n.cbsCst;
    i.cbsClassificacao = n.cbsClassificacao;
    i.cbsAliquota = n.cbsAliquota;
    i.ibsEstadualAliquota = n.ibsEstadualAliquota;
    i.ibsMunicipalAliquota = n.ibsMunicipalAliquota;
    i.pDevol = n.pDevol;
    i.vIPIDevol = n.vIpidevol;
    // The note holds one code at most, which corpoItem() then sends again as the first of the
    // list.
    if (n.cEan)
        i.eans = {*n.cEan};
    return i;
}

double somaDasPartes(const QList<ProdutosNfeForm> &itens, std::optional<double> ProdutosNfeForm::*campo)
{
    Centavos soma;
    for (const auto &item : itens)
        soma += Centavos::fromReaisOr((item.*campo).value_or(0.0));
    return soma.reais();
}

} // namespace

// Needs e.filiais filled beforehand, because the branch is looked up there by id. With no match it
// stays unset, and primeiraFalha() then refuses the note.
void carregarNota(NfeFormState &e, const NFe &nota)
{
    // With this id in the state, caminhoRegistro() adds it to the path.
    e.uuidNfeLocal = nota.uuidNfeLocal;
    e.filialSelecionada.reset();
    for (const auto &f : e.filiais)
        if (f.idFilial == nota.idFilial) {
            e.filialSelecionada = f;
            break;
        }
    e.tpNF = int(nota.tpNf);
    e.finNFe = int(nota.finNfe);
    e.indFinal = int(nota.indFinal);
    e.indPres = int(nota.indPres);
    // A missing time leaves the one the state already holds.
    if (nota.dhSaiEnt)
        e.dhSaiEnt = nota.dhSaiEnt;
    if (nota.dhEmi)
        e.dhEmi = nota.dhEmi;
    e.destinatario = nota.destinatario;
    e.transportadora = nota.transportadora;
    e.modFrete = int(nota.modFrete);

    e.volumesFrete.clear();
    for (const auto &v : nota.volumes.value_or(QList<NFeVolume>()))
        e.volumesFrete.append({v.qVol, v.esp, v.marca, v.nVol, v.pesoL, v.pesoB});

    e.itens.clear();
    for (const auto &item : nota.itens.value_or(QList<NFeItem>()))
        e.itens.append(itemDaNota(item));

    e.pagamentos.clear();
    for (const auto &p : nota.pagamentos.value_or(QList<NFePagamento>())) {
        FormaPagamentoNfeForm pagamento;
        // A listed payment always had a method; one listed without its name keeps the
        // empty name rather than turning into "SEM PAGAMENTO".
        pagamento.formaPagamento = p.formaPagamento.value_or(QString());
        pagamento.valor = p.vPag.value_or(0.0);
        e.pagamentos.append(pagamento);
    }
    // corpoNFe() leaves the "SEM PAGAMENTO" entry out of the array, so an empty list is read back
    // as that entry.
    if (e.pagamentos.isEmpty())
        e.pagamentos.append(FormaPagamentoNfeForm{});

    // The note-level amounts are recovered from the items' shares, so this has to follow the item
    // loop. The totals come last because they use these amounts, the items and the payments.
    e.valorDesconto = somaDasPartes(e.itens, &ProdutosNfeForm::deconto);
    e.valorOutros = somaDasPartes(e.itens, &ProdutosNfeForm::vOutros);
    e.valorFrete = somaDasPartes(e.itens, &ProdutosNfeForm::vFrete);
    e.valorSeguro = somaDasPartes(e.itens, &ProdutosNfeForm::vSeg);
    recalcularTotais(e);
}

QString numero(double valor) { return Money::formatDecimal(valor); }

QString data(const QDateTime &quando) { return quando.toString(QStringLiteral("dd/MM/yyyy")); }

QString dataHora(const QDateTime &quando) { return quando.toString(QStringLiteral("dd/MM/yyyy HH:mm")); }

QString nomePessoa(const std::optional<Pessoas> &pessoa)
{
    if (!pessoa)
        return QString();
    // The second name is a fallback for an unset nome; one that is set but empty is returned as it
    // is.
    if (pessoa->nome)
        return *pessoa->nome;
    return pessoa->nomeFantasia.value_or(QString());
}

} // namespace NfeRegras
