/*
 * Turns what the user picks and types in the NFS-e form into the JSON body of a save, and a listed
 * note back into form values. Editing runs in two steps: preencher takes the note's id, branch,
 * taker, price, date and texts, then escolherCodigosDaNota picks the tax codes once the branch's
 * lists have arrived. Choosing a branch drops the codes picked before, so a code does not outlive
 * the branch it was chosen for. On a save, primeiraFalha comes first and corpo after it, both
 * reading the price through lerPreco.
 */
#include "pages/erp/nfse_form_state.h"

#include "core/centavos.h"
#include "services/api_query.h"
#include "widgets/form_checks.h"

#include <cmath>

namespace {

// An absent text becomes JSON null, while a present but empty one stays "", so the two remain
// distinct in the body.
nlohmann::ordered_json texto(const std::optional<QString> &t)
{
    return t ? nlohmann::ordered_json(t->toStdString()) : nlohmann::ordered_json(nullptr);
}

// The first row whose code text equals the note's; none when the note has none or no row does.
template<class R>
std::optional<R> comCodigo(const QList<R> &linhas, std::optional<QString> R::*campo, const std::optional<QString> &codigo)
{
    // Two empty optionals compare equal, so without this test a note lacking a code would pick the
    // first row that lacks one too.
    if (!codigo)
        return std::nullopt;
    for (const auto &r : linhas)
        if (r.*campo == codigo)
            return r;
    return std::nullopt;
}

} // namespace

_NFSeFormState::Codigos _NFSeFormState::codigosDoProvedor(const std::optional<int> &provedorNfse)
{
    // An empty optional equals neither 1 nor 2, so a branch with no provider falls through to
    // nenhum.
    if (provedorNfse == 1)
        return Codigos::issqnCnae;
    if (provedorNfse == 2)
        return Codigos::nbsCodTrib;
    return Codigos::nenhum;
}

_NFSeFormState::Codigos _NFSeFormState::codigos() const
{
    return filialSelecionada ? codigosDoProvedor(filialSelecionada->provedorNfse) : Codigos::nenhum;
}

void _NFSeFormState::escolherFilial(std::optional<qint64> idFilial)
{
    // Reset first, so that an id missing from filiais leaves no branch chosen rather than the
    // previous one.
    filialSelecionada.reset();
    if (idFilial)
        for (const auto &f : filiais)
            if (f.idFilial == *idFilial) {
                // A copy of the row: replacing filiais later does not change the chosen branch.
                filialSelecionada = f;
                break;
            }
    limparCodigos();
}

void _NFSeFormState::limparCodigos()
{
    issqn.reset();
    cnae.reset();
    nbs.reset();
    codTribNac.reset();
}

// filiais must be filled before this call, or the note's branch is not found. The codes are left
// empty by escolherFilial.
void _NFSeFormState::preencher(const NFSe &nota)
{
    idNfse = nota.idNfse;
    escolherFilial(nota.idFilial);
    pessoa = Pessoas(int(nota.idClienteTomador.value_or(0)), nota.documentoClienteTomador, nota.nomeClienteTomador,
                     nota.clienteEndLogradouro, nota.clienteEndNumero, nota.clienteEndMunicipioIbge,
                     nota.clienteEndEmitenteCep, nota.clienteEndBairro);
    const auto valor = nota.valorTotal ? Centavos::fromReais(*nota.valorTotal) : std::optional<Centavos>(Centavos());
    preco = valor ? valor->texto() : QStringLiteral("0,00");
    // Converted to local time because corpo posts only the day: 01:00 UTC on the 2nd is still the
    // 1st at UTC-3.
    dataInicioServico = nota.dataInicioServico ? nota.dataInicioServico->toLocalTime() : QDateTime::currentDateTime();
    descricaoServicos = nota.descricaoServicos.value_or(QString());
    informacoesComplementares = nota.xInfComp.value_or(QString());
}

// Run it after preencher, which clears these choices, and after the lists are loaded. A code that
// its list does not offer leaves that choice empty.
void _NFSeFormState::escolherCodigosDaNota(const NFSe &nota)
{
    issqn = comCodigo(issqns, &Issqn::codIssqn, nota.codigoIssqn);
    cnae = comCodigo(cnaes, &Cnae::codigo, nota.codigoCnae);
    nbs = comCodigo(nbss, &Nbs::codigo, nota.codigoNbs);
    codTribNac = comCodigo(codTribNacs, &CodTribNac::codTributacao, nota.codigoTribNac);
}

std::optional<double> _NFSeFormState::lerPreco(const QString &t)
{
    QString s = t;
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double valor = s.trimmed().toDouble(&ok);
    // "nan" and "inf" read as numbers but are no price (and no JSON number).
    if (!ok || !std::isfinite(valor))
        return std::nullopt;
    return valor;
}

// The order decides which message the user sees when several things are missing. The tax codes are
// not checked here; one not chosen is posted as null.
std::optional<QString> _NFSeFormState::primeiraFalha() const
{
    return FormKit::Checks()
        .require([this] { return filialSelecionada.has_value(); }, QStringLiteral("Selecione uma filial!"))
        .require([this] { return pessoa.has_value(); }, QStringLiteral("Selecione uma pessoa!"))
        .require([this] { return lerPreco(preco).has_value(); }, QStringLiteral("Informe um preço valido!"))
        .require([this] { return !descricaoServicos.isEmpty(); }, QStringLiteral("Informe uma descrição!"))
        .firstFailure();
}

QString _NFSeFormState::caminho(bool emitir)
{
    return ApiQuery(QStringLiteral("Fiscal/NFSe")).add("emitir", emitir).toString();
}

nlohmann::ordered_json _NFSeFormState::corpo() const
{
    nlohmann::ordered_json c;
    c["idNFSe"] = idNfse ? nlohmann::ordered_json(*idNfse) : nlohmann::ordered_json(nullptr);
    c["idFilial"] = filialSelecionada ? filialSelecionada->idFilial : 0;
    c["valorTotal"] = lerPreco(preco).value_or(0.0);
    // No row chosen and a chosen row without a code both end as null. The other three code keys
    // follow the same rule.
    c["codIssqn"] = texto(issqn ? issqn->codIssqn : std::nullopt);
    c["descricaoServico"] = descricaoServicos.toStdString();
    c["documentoClienteTomador"] = texto(pessoa ? pessoa->documento : std::nullopt);
    c["nomeClienteTomador"] = texto(pessoa ? pessoa->nome : std::nullopt);
    c["codigoCnae"] = texto(cnae ? cnae->codigo : std::nullopt);
    c["codigoNbs"] = texto(nbs ? nbs->codigo : std::nullopt);
    c["codigoNacionalTributacao"] = texto(codTribNac ? codTribNac->codTributacao : std::nullopt);
    c["clienteEndMunicipio"] = texto(pessoa ? pessoa->codCidadeIbge : std::nullopt);
    c["clienteEndEmitCep"] = texto(pessoa ? pessoa->cep : std::nullopt);
    c["clienteEndLogradouro"] = texto(pessoa ? pessoa->logradouro : std::nullopt);
    c["clienteEndBairro"] = texto(pessoa ? pessoa->bairro : std::nullopt);
    c["clienteEndNumero"] = texto(pessoa ? pessoa->numero : std::nullopt);
    c["clienteEndComplemento"] = "";
    c["xInfComp"] = informacoesComplementares.isEmpty() ? nlohmann::ordered_json(nullptr)
                                                        : nlohmann::ordered_json(informacoesComplementares.toStdString());
    c["dataInicioServico"] = dataInicioServico.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    c["idClienteTomador"] = pessoa ? pessoa->idPessoa : 0;
    return c;
}
