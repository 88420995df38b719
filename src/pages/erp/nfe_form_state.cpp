#include "pages/erp/nfe_form_state.h"

#include "core/centavos.h"
#include "core/money.h"
#include "pages/erp/nfe_textos.h"

namespace NfeRegras {

const QList<QString> &abas()
{
    static const QList<QString> lista = {NfeTextos::abaDadosBasicos(), NfeTextos::abaDestinatario(),
                                         NfeTextos::abaFrete(),        NfeTextos::abaItens(),
                                         NfeTextos::abaPagamentos(),   NfeTextos::abaTotais()};
    return lista;
}

QString abaVizinha(const QString &aba, bool proxima)
{
    const auto &lista = abas();
    const qsizetype n = lista.size();
    const qsizetype i = qMax<qsizetype>(0, lista.indexOf(aba));
    return lista.at((i + (proxima ? 1 : n - 1)) % n);
}

bool operacaoEstadual(const std::optional<Pessoas> &destinatario, const std::optional<Filiais> &filial)
{
    const QString *ufDestino = destinatario && destinatario->siglaUf ? &*destinatario->siglaUf : nullptr;
    const QString *ufFilial = filial && filial->endUf ? &*filial->endUf : nullptr;
    if (!ufDestino || !ufFilial)
        return !ufDestino && !ufFilial;
    return *ufDestino == *ufFilial;
}

namespace {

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

double precoSugerido(const Produto &produto, const std::optional<Filiais> &filial)
{
    if (!filial)
        return 0.0;
    return produto.precoPdv(*filial).value_or(0.0);
}

std::optional<double> lerNumero(const QString &texto) { return Money::parseDecimal(texto); }

std::variant<QString, ProdutosNfeForm> novoItem(const NfeFormState &estado, const QString &quantidadeTexto,
                                                const QString &precoTexto)
{
    if (!estado.destinatario)
        return NfeTextos::destinatarioNaoSelecionado();
    if (!estado.tpNF)
        return NfeTextos::tipoNaoSelecionado();
    // A line of no goods or of a negative price would reach the tax authority as a
    // malformed note: refused here with the same texts as an unreadable entry.
    const auto quantidade = lerNumero(quantidadeTexto);
    if (!quantidade || *quantidade <= 0.0)
        return NfeTextos::quantidadeInvalida();
    const auto preco = lerNumero(precoTexto);
    if (!preco || *preco < 0.0)
        return NfeTextos::precoInvalido();
    if (!estado.produtoSelecionado)
        return NfeTextos::produto();

    const Produto &p = *estado.produtoSelecionado;
    ProdutosNfeForm item;
    item.idProduto = p.idProduto;
    item.nomeProduto = p.nomeProduto.value_or(QString());
    item.quantidade = *quantidade;
    item.preco = *preco;

    const bool estadual = operacaoEstadual(estado.destinatario, estado.filialSelecionada);
    const std::optional<QString> cfopProduto = estadual ? p.cfopEstadual : p.cfopInterEstadual;
    if (cfopProduto)
        if (const auto lista = listaCfop(estado))
            for (const auto &opcao : *lista)
                if (opcao.codigo == *cfopProduto) {
                    item.cfop = opcao.codigo;
                    break;
                }

    item.aliquotaIcms = p.valorAliquotaICMS;
    item.aliquotaIva = p.iva;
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
    v.qVol = e.qVol.trimmed().toLongLong();
    v.esp = e.esp;
    v.marca = e.marca;
    v.nVol = e.nVol;
    v.pesoL = *pesoL;
    v.pesoB = *pesoB;
    return v;
}

namespace {
Centavos centavos(double reais) { return Centavos::fromReais(reais).value_or(Centavos()); }
} // namespace

void recalcularTotais(NfeFormState &estado)
{
    Centavos produtos;
    for (const auto &item : estado.itens)
        produtos += centavos(item.quantidade * item.preco);
    Centavos pagos;
    for (const auto &pagamento : estado.pagamentos)
        pagos += centavos(pagamento.valor);
    const Centavos nota =
        produtos - centavos(estado.valorDesconto) + centavos(estado.valorFrete) + centavos(estado.valorSeguro)
        + centavos(estado.valorOutros);
    estado.totalProdutos = produtos.reais();
    estado.totalPagamentos = pagos.reais();
    estado.totalNota = nota.reais();
    estado.valorRestante = (nota - pagos).reais();
}

QString numero(double valor) { return Money::formatDecimal(valor); }

QString data(const QDateTime &quando) { return quando.toString(QStringLiteral("dd/MM/yyyy")); }

QString dataHora(const QDateTime &quando) { return quando.toString(QStringLiteral("dd/MM/yyyy HH:mm")); }

QString nomePessoa(const std::optional<Pessoas> &pessoa)
{
    if (!pessoa)
        return QString();
    if (pessoa->nome)
        return *pessoa->nome;
    return pessoa->nomeFantasia.value_or(QString());
}

} // namespace NfeRegras
