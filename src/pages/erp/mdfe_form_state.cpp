/*
 * Turns what the user chose and typed into a checked registration request. A state begins in novo;
 * carregar then lays a kept manifest over it, which needs the branches to be in the state already.
 * The small editing functions write single choices, keeping a value and its shown text in step.
 * primeiraFalha must pass before corpo is used, because corpo fills gaps with zeros, empty text or
 * null instead of refusing. Typed numbers stay text in the state and are read by the same
 * lerNumero and lerTara in the checks and in the body, so both judge them alike.
 */
#include "pages/erp/mdfe_form_state.h"

#include "core/money.h"
#include "core/origem_documento.h"
#include "services/api_query.h"

#include <QHash>

namespace MdfeRegras {

namespace {

using OJson = nlohmann::ordered_json;

// toStdString gives UTF-8, the encoding the JSON library expects of its strings, so accents
// survive.
OJson texto(const QString &valor) { return valor.toStdString(); }

OJson textos(const QList<QString> &lista)
{
    // Made an array explicitly: a default JSON value is null, and a city without keys must be sent
    // as [].
    OJson out = OJson::array();
    for (const auto &t : lista)
        out.push_back(texto(t));
    return out;
}

} // namespace

const QList<QPair<QString, qint64>> &modais()
{
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    // The other row tables work the same way.
    static const QList<QPair<QString, qint64>> m = {{QStringLiteral("Rodoviário"), 1}};
    return m;
}

const Choices &tiposVeiculo()
{
    // The codes are text, since the leading zero is part of what is stored in tpRod and sent.
    static const Choices c = {{QStringLiteral("Truck"), QStringLiteral("01")},
                              {QStringLiteral("Toco"), QStringLiteral("02")},
                              {QStringLiteral("Cavalo Mecânico"), QStringLiteral("03")},
                              {QStringLiteral("VAN"), QStringLiteral("04")},
                              {QStringLiteral("Utilitário"), QStringLiteral("05")},
                              {QStringLiteral("Outros"), QStringLiteral("06")}};
    return c;
}

const Choices &tiposCarroceria()
{
    static const Choices c = {{QStringLiteral("Não aplicável"), QStringLiteral("00")},
                              {QStringLiteral("Aberta"), QStringLiteral("01")},
                              {QStringLiteral("Fechada/Baú"), QStringLiteral("02")},
                              {QStringLiteral("Granelera"), QStringLiteral("03")},
                              {QStringLiteral("Porta Container"), QStringLiteral("04")},
                              {QStringLiteral("Sider"), QStringLiteral("05")}};
    return c;
}

const QList<QPair<QString, qint64>> &unidades()
{
    static const QList<QPair<QString, qint64>> u = {{QStringLiteral("KG"), 1}, {QStringLiteral("TON"), 2}};
    return u;
}

// Capital MM is the month; mm would print minutes.
QString data(const QDateTime &quando) { return quando.toString(QStringLiteral("dd/MM/yyyy")); }

MdfeFormState novo(QList<Filiais> filiais, const QDateTime &agora)
{
    MdfeFormState e;
    e.filiais = std::move(filiais);
    e.dhEmi = agora;
    e.dataEmissaoTexto = data(agora);
    return e;
}

void carregar(MdfeFormState &e, const Mdfe &m)
{
    // Cleared first, so a manifest whose branch is not among those offered ends with none chosen
    // and primeiraFalha asks for one.
    e.filialSelecionada.reset();
    for (const auto &f : e.filiais)
        if (f.idFilial == m.idFilial) {
            e.filialSelecionada = f;
            break;
        }
    e.modal = m.modal;
    e.ufIni = m.ufIni;
    e.ufFim = m.ufFim;
    e.municipiosCarrega = m.municipioCarrega;
    e.municipiosDescarrega = m.municipioDescarrega;
    // The record holds the unit as text, the state as a number: "2" becomes 2, the row TON. Text
    // that is not a whole number leaves the unit unset, and the check for it then fails.
    e.unidadeCarga.reset();
    if (m.totCUnid && Money::isWholeNumber(*m.totCUnid))
        e.unidadeCarga = m.totCUnid->trimmed().toLongLong();
    // A kept manifest issues on the day it holds: without one the user is asked to pick it,
    // never given the moment the form happened to open.
    e.dhEmi = m.dataEmissao;
    e.dataEmissaoTexto = m.dataEmissao ? data(*m.dataEmissao) : QString();
    // A missing total becomes empty text, replacing the "0.00" a new state starts with, so an
    // absent value is not shown as zero.
    e.valorTotalTexto = m.totVCarga ? Money::formatDecimal(*m.totVCarga) : QString();
    e.pesoBrutoTexto = m.totQCarga ? Money::formatDecimal(*m.totQCarga) : QString();
    e.placaTexto = m.infModalRodoPlaca.value_or(QString());
    e.taraTexto = m.infModalRodoTara ? QString::number(*m.infModalRodoTara) : QString();
    e.tpRod = m.infModalRodoTpRod;
    e.tpCar = m.infModalRodoTpCar;
    e.condutores = m.condutores;
    // Carried over so that caminhoRegistro names this kept manifest in the next registration.
    e.uuidMdfeLocal = m.uuidMdfeLocal;
}

void escolherData(MdfeFormState &e, QDate dia)
{
    // The time of day of an earlier value is dropped, and the shown text is derived from the new
    // value so the two cannot differ.
    e.dhEmi = QDateTime(dia, QTime(0, 0));
    e.dataEmissaoTexto = data(*e.dhEmi);
}

void escolherUfIni(MdfeFormState &e, const QString &sigla) { e.ufIni = sigla; }

void escolherUfFim(MdfeFormState &e, const QString &sigla) { e.ufFim = sigla; }

void confirmarCidadesFim(MdfeFormState &e, const QList<qint64> &ids)
{
    // Copies of the current cities by id, the first one winning if an id repeats. With 10 and 20
    // chosen and ids 30, 10 confirmed, the result is 30 with empty lists, then 10 with its keys;
    // 20 and its keys are gone.
    QHash<qint64, MdfeMunicipioDescarrega> antes;
    for (const auto &m : e.municipiosDescarrega)
        if (!antes.contains(m.idCidade))
            antes.insert(m.idCidade, m);
    QList<MdfeMunicipioDescarrega> novos;
    for (const qint64 id : ids)
        novos.append(antes.value(id, MdfeMunicipioDescarrega(id, {}, {}, {})));
    e.municipiosDescarrega = std::move(novos);
}

bool adicionarCondutor(MdfeFormState &e)
{
    const QString nome = e.nomeCondutorTexto.trimmed();
    const QString cpf = e.cpfCondutorTexto.trimmed();
    // Tested after trimming, so a text of blanks counts as missing. On this return both texts stay
    // as typed.
    if (nome.isEmpty() || cpf.isEmpty())
        return false;
    e.condutores.append(MdfeRodoCondutor(nome, cpf));
    e.nomeCondutorTexto.clear();
    e.cpfCondutorTexto.clear();
    return true;
}

std::optional<double> lerNumero(const QString &t) { return Money::parseDecimal(t); }

std::optional<qint64> lerTara(const QString &t)
{
    QString lido = t;
    // Done on a copy, so the typed text is untouched. "12,5" is read as 12.5, which is not whole,
    // and gives none.
    lido.replace(u',', u'.');
    if (!Money::isWholeNumber(lido))
        return std::nullopt;
    return lido.trimmed().toLongLong();
}

std::optional<QString> primeiraFalha(const MdfeFormState &e)
{
    // An empty modal compares unequal to 1, so the road checks do not fail without one; the check
    // for the modal itself reports that case.
    const bool rodo = e.modal == 1;
    // The order decides which message the user sees first. Every condition is evaluated while the
    // list is built, even after one has failed, so none may dereference an optional that can be
    // empty.
    const QList<QPair<bool, QString>> checks = {
        {!e.filialSelecionada, QStringLiteral("Selecione uma filial")},
        {!e.ufIni, QStringLiteral("Selecione uma UF de origem")},
        {!e.ufFim, QStringLiteral("Selecione uma UF de destino")},
        {e.municipiosCarrega.isEmpty(), QStringLiteral("Selecione uma cidade de origem")},
        {e.municipiosDescarrega.isEmpty(), QStringLiteral("Selecione uma cidade de destino")},
        {!e.unidadeCarga, QStringLiteral("Selecione uma unidade de carga")},
        {!e.modal, QStringLiteral("Selecione um modal")},
        // "emissão" with the letter a and a combining tilde, as the server's clients write it.
        {!e.dhEmi, QStringLiteral("Selecione uma data de emissa\u0303o")},
        {!lerNumero(e.valorTotalTexto), QStringLiteral("Selecione um valor total de carga")},
        {!lerNumero(e.pesoBrutoTexto), QStringLiteral("Selecione um peso total de carga")},
        {rodo && e.placaTexto.isEmpty(), QStringLiteral("Selecione uma placa")},
        {rodo && !lerTara(e.taraTexto), QStringLiteral("Selecione uma tara")},
        {rodo && !e.tpRod, QStringLiteral("Selecione um tipo de veiculo")},
        {rodo && !e.tpCar, QStringLiteral("Selecione um tipo de carroceria")},
        {rodo && e.condutores.isEmpty(), QStringLiteral("Selecione um condutor")},
    };
    for (const auto &[falha, texto] : checks)
        if (falha)
            return texto;
    return std::nullopt;
}

QString caminhoRegistro(const MdfeFormState &e, bool emite)
{
    // The server's documented form of this path: it always ends its path with "?", and
    // "emiteMDFe" always follows an "&", also as the only key. The kept id is percent-encoded.
    QString caminho = QStringLiteral("Fiscal/MDFe?");
    // An empty id counts as none. With id a1, issuing gives
    // "Fiscal/MDFe?uuidNfeLocal=a1&emiteMDFe=true"; a new manifest gives
    // "Fiscal/MDFe?&emiteMDFe=true", or just "Fiscal/MDFe?" when kept for later.
    if (e.uuidMdfeLocal && !e.uuidMdfeLocal->isEmpty())
        caminho += QStringLiteral("uuidNfeLocal=") + ApiQuery::encode(*e.uuidMdfeLocal);
    if (emite)
        caminho += QStringLiteral("&emiteMDFe=true");
    return caminho;
}

OJson corpo(const MdfeFormState &e)
{
    // The ordered JSON type keeps keys in the order they are assigned, so moving a line below
    // changes the order in which they are sent.
    OJson c = OJson::object();
    c["origem"] = texto(origemDocumento());
    c["idFilial"] = e.filialSelecionada ? e.filialSelecionada->idFilial : 0;
    c["ufIni"] = texto(e.ufIni.value_or(QString()));
    OJson carrega = OJson::array();
    for (const qint64 id : e.municipiosCarrega)
        carrega.push_back(id);
    c["municipiosCarrega"] = std::move(carrega);
    c["ufFim"] = texto(e.ufFim.value_or(QString()));
    OJson descarrega = OJson::array();
    for (const auto &m : e.municipiosDescarrega) {
        OJson d = OJson::object();
        d["idMunicipio"] = m.idCidade;
        d["chCTes"] = textos(m.chCtes);
        d["chNFes"] = textos(m.chNFes);
        d["chMDFes"] = textos(m.chMDFes);
        descarrega.push_back(std::move(d));
    }
    c["municipiosDescarrega"] = std::move(descarrega);
    c["unidadeCarga"] = e.unidadeCarga.value_or(0);
    c["modal"] = e.modal.value_or(0);
    // The quoted T is literal and zzz is three digits of milliseconds: a day picked as 5 March
    // 2024 is sent as 2024-03-05T00:00:00.000, with no time zone offset.
    c["dhEmi"] = e.dhEmi ? texto(e.dhEmi->toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"))) : OJson(nullptr);
    // Sent as numbers, not as the typed text: "1500,5" goes out as 1500.5.
    c["valorTotalcarga"] = lerNumero(e.valorTotalTexto).value_or(0.0);
    c["quantidadeTotalCarga"] = lerNumero(e.pesoBrutoTexto).value_or(0.0);
    // The same condition that switches on the road checks in primeiraFalha, so the fields read
    // here have been checked. The key "rodo" is present in either case, as null for another modal.
    if (e.modal == 1) {
        OJson rodo = OJson::object();
        rodo["placa"] = texto(e.placaTexto);
        rodo["tara"] = lerTara(e.taraTexto).value_or(0);
        rodo["tpRod"] = texto(e.tpRod.value_or(QString()));
        rodo["tpCar"] = texto(e.tpCar.value_or(QString()));
        OJson condutores = OJson::array();
        for (const auto &cd : e.condutores) {
            OJson o = OJson::object();
            o["xNome"] = texto(cd.nome);
            o["CPF"] = texto(cd.cpf);
            condutores.push_back(std::move(o));
        }
        rodo["condutores"] = std::move(condutores);
        c["rodo"] = std::move(rodo);
    } else {
        c["rodo"] = nullptr;
    }
    return c;
}

} // namespace MdfeRegras
