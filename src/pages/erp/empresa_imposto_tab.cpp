/*
 * Shows the organisation's default tax codes and rates as a form and sends them back to the server
 * in one PUT. The constructor builds the fields and fills them from the organisation in
 * AppController; carregarImpostos later brings the tables behind the drop-downs and fills these
 * again. Choices live in optional members that the drop-downs write to, whereas rates live only as
 * text in their line edits and are parsed on saving. After a successful save a GET on the same
 * path refreshes the organisation in memory, not the form.
 */
#include "pages/erp/empresa_imposto_tab.h"

#include "pages/erp/empresa_form_parts.h"
#include "models/json_read.h"
#include "models/json_write.h"
#include "providers/app_controller.h"
#include "core/app_error.h"
#include "services/error_guard.h"
#include "pages/form_save.h"
#include "services/api_query.h"
#include "services/http_services.h"
#include "widgets/form_kit.h"
#include "widgets/icons.h"
#include "widgets/modais.h"

#include <QComboBox>
#include <QDebug>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include "widgets/combos_impostos.h"

#include <cmath>

using namespace EmpresaForm;
using namespace JsonRead;
using CampoOpcoes = ConfigTarvicoForm::CampoOpcoes;

namespace {

// The eight rate fields of the taxes tab.
const char *const kAliqCbs = "Aliquota Cbs";
const char *const kAliqIbsEst = "Aliquota Ibs Estadual";
const char *const kAliqIbsMun = "Aliquota Ibs Municipal";
const char *const kAliqIcms = "Aliquota de ICMS %";
const char *const kIva = "IVA %";
const char *const kAliqIpi = "Alíquota de IPI (%)";
const char *const kAliqPis = "Alíquota de PIS (%)";
const char *const kAliqCofins = "Alíquota de COFINS (%)";

// The ten choices of the taxes tab.
const char *const kCstCbs = "CST CBS";
const char *const kCbsClass = "CBS Classificação";
const char *const kCfopEst = "CFOP Estadual";
const char *const kCfopInter = "CFOP Interestadual";
const char *const kCsosn = "CSOSN";
const char *const kCstIcms = "CST ICMS";
const char *const kOrigemIcms = "Origem do ICMS";
const char *const kSitIpi = "Situação Tributária do IPI";
const char *const kSitPis = "Situação Tributária do PIS";
const char *const kSitCofins = "Situação Tributária do COFINS";

QString duasCasas(const std::optional<double> &valor)
{
    return QString::number(valor.value_or(0.0), 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}

// "0" among the organisation's defaults stands for none.
std::optional<QString> zeroENenhum(const std::optional<QString> &v)
{
    if (v && *v == QStringLiteral("0"))
        return std::nullopt;
    return v;
}

} // namespace

ConfigImpostoTab::ConfigImpostoTab(QWidget *parent) : QWidget(parent)
{
    auto *v = new QVBoxLayout(this);
    // Here box and valor are references to members of this tab. The inner callback keeps valor by
    // reference after the constructor has ended, which holds only because the member lives as long
    // as the tab; passing a local variable here would leave the callback with a dangling
    // reference.
    const auto texto = [this, v](const char *label, QComboBox *&box, std::optional<QString> &valor) {
        box = escolha(L(label), this);
        // An entry without its code stands for none.
        FormKit::onChosen<QString>(box, this, [&valor](QString codigo) {
            valor = codigo.isEmpty() ? std::nullopt : std::optional<QString>(codigo);
        });
        v->addWidget(comRotulo(L(label), box, this));
    };
    // The same for choices with a numeric code. There is no empty code to translate here, so the
    // chosen id is stored as it comes.
    const auto numero = [this, v](const char *label, QComboBox *&box, std::optional<int> &valor) {
        box = escolha(L(label), this);
        FormKit::onChosen<int>(box, this, [&valor](int id) { valor = id; });
        v->addWidget(comRotulo(L(label), box, this));
    };
    // Returns the field instead of adding it to the layout, unlike the two helpers above, so that
    // the ICMS and IVA rates can share one row.
    const auto taxa = [this](const char *label, QLineEdit *&campo, Qt::InputMethodHints teclado) {
        return campoTexto(label, campo, this, {QString(), teclado});
    };
    const auto titulo = [this, v](const QString &t) {
        auto *l = new QLabel(t, this);
        QFont f = l->font();
        f.setBold(true);
        f.setPixelSize(15);
        l->setFont(f);
        v->addWidget(l);
    };
    // The order of these calls is the order on screen, as each helper appends to the same vertical
    // layout.
    texto(kCstCbs, _cstCbsBox, _cstCbs);
    texto(kCbsClass, _cbsClassBox, _cbsClass);
    v->addWidget(taxa(kAliqCbs, _aliqCbs, Qt::ImhFormattedNumbersOnly));
    v->addWidget(taxa(kAliqIbsEst, _aliqIbsEst, Qt::ImhFormattedNumbersOnly));
    v->addWidget(taxa(kAliqIbsMun, _aliqIbsMun, Qt::ImhFormattedNumbersOnly));
    auto *h = new QHBoxLayout();
    h->addWidget(taxa(kAliqIcms, _aliqIcms, Qt::ImhDigitsOnly));
    h->addWidget(taxa(kIva, _iva, Qt::ImhDigitsOnly));
    v->addLayout(h);
    texto(kCfopEst, _cfopEstBox, _cfopEst);
    texto(kCfopInter, _cfopInterBox, _cfopInter);
    numero(kCsosn, _csosnBox, _csosn);
    numero(kCstIcms, _cstIcmsBox, _cstIcms);
    numero(kOrigemIcms, _origemIcmsBox, _origemIcms);
    titulo(QStringLiteral("IPI"));
    numero(kSitIpi, _sitIpiBox, _sitIpi);
    v->addWidget(taxa(kAliqIpi, _aliqIpi, Qt::ImhNone));
    titulo(QStringLiteral("PIS / COFINS"));
    numero(kSitPis, _sitPisBox, _sitPis);
    v->addWidget(taxa(kAliqPis, _aliqPis, Qt::ImhNone));
    numero(kSitCofins, _sitCofinsBox, _sitCofins);
    v->addWidget(taxa(kAliqCofins, _aliqCofins, Qt::ImhNone));
    auto *salvar = botao(QStringLiteral("Salvar"), Icons::save, this);
    salvar->setObjectName(QStringLiteral("salvarImpostos"));
    connect(salvar, &QPushButton::clicked, this, [this] { launch(salvarImpostos()); });
    v->addWidget(salvar);
    v->addStretch();
    // Must stay after the last field is built: it writes to the rate edits and fills the
    // drop-downs, whose pointers are null until then.
    copiarPadroesImposto();
}

// Copies the defaults from memory into the form, overwriting whatever was typed or chosen. The
// rates go straight into the line edits, the codes into the optional members, and
// mostrarEntradasImposto then brings the drop-downs in line with those members.
void ConfigImpostoTab::copiarPadroesImposto()
{
    const auto &app = AppController::instance();
    // A copy, so nothing done in the form touches the shared organisation. With no employee logged
    // an empty Organizacao takes its place and the same code runs.
    const Organizacao org = app.funcionario ? app.funcionario->organizacao : Organizacao{};
    _aliqCbs->setText(duasCasas(org.padraoCbsibsaliquotaCbs));
    _aliqIbsEst->setText(duasCasas(org.padraoCbsibsaliquotaIbsestadual));
    _aliqIbsMun->setText(duasCasas(org.padraoCbsibsaliquotaIbsmunicipal));
    _aliqIcms->setText(duasCasas(org.padraoImpostoValorAliquotaIcms));
    _iva->setText(duasCasas(org.padraoImpostoIva));
    _aliqIpi->setText(duasCasas(org.padraoImpostoAliquotaIpi));
    _aliqPis->setText(duasCasas(org.padraoAliquotaPis));
    _aliqCofins->setText(duasCasas(org.padraoAliquotaCofins));
    // Only the CBS code and its classification treat "0" as none; the other codes are copied as
    // they are, so a numeric 0 remains a choice.
    _cstCbs = zeroENenhum(org.padraoCbsibscst);
    _cbsClass = zeroENenhum(org.padraoCbsibsclassificacao);
    _cfopEst = org.padraoCfopestadual;
    _cfopInter = org.padraoCfopinterEstadual;
    _csosn = org.padraoImpostoCsosn;
    _cstIcms = org.padraoImpostoCst;
    _origemIcms = org.padraoImpostoOrigemIcms;
    _sitIpi = org.padraoImpostoIpi;
    _sitPis = org.padraoImpostoPis;
    _sitCofins = org.padraoImpostoCofins;
    mostrarEntradasImposto();
}

QCoro::Task<> ConfigImpostoTab::carregarImpostos()
{
    // The tab may be destroyed while the tables load, so the pointer is tested after the wait
    // before any member is touched.
    QPointer<ConfigImpostoTab> self(this);
    bool falhou = false;
    try {
        auto impostos = co_await Impostos::load();
        if (!self)
            co_return;
        // The choices copied by the constructor are still in the members, so filling again with
        // the new tables can select them.
        _impostos = std::move(impostos);
        mostrarEntradasImposto();
    } catch (const std::exception &e) {
        qDebug().noquote() << errorText(e);
        // The message waits until after the handler because C++ does not allow co_await inside a
        // catch block.
        falhou = true;
    }
    if (self && falhou)
        co_await showErrorModal(this, QStringLiteral("Ocorreu um erro ao buscar os impostos"));
}

// Rebuilds the entries of the drop-downs from _impostos and passes the current choice along with
// each. It runs once from the constructor, before carregarImpostos has stored its tables, and
// again when they arrive, so it has to cope with empty tables.
void ConfigImpostoTab::mostrarEntradasImposto()
{
    const FormKit::FillOptions dicas{true};
    const QString semDescricao = QStringLiteral("Sem Descricao");
    // Each entry pairs the text shown with the value stored. A row without a description still
    // appears, as "Sem Descricao", and a row without a code gets an empty value, which the
    // callback set in the constructor turns into none.
    FormKit::Choices<QString> e;
    for (const auto &r : _impostos.cbsCts)
        e.append({r.descricaoCst.value_or(semDescricao), r.codigoCst.value_or(QString())});
    FormKit::fill(_cstCbsBox, e, _cstCbs, dicas);
    e.clear();
    for (const auto &r : _impostos.cbsClassTrib)
        e.append({r.descricaoClassificacao.value_or(semDescricao), r.codigoClassificacao.value_or(QString())});
    FormKit::fill(_cbsClassBox, e, _cbsClass, dicas);
    // The boxes here and the values in the next call are matched by position, from CFOP to COFINS.
    // A change of order in one list has to be made in the other, or a code would be offered to the
    // wrong drop-down.
    const CombosImpostos::Combos combos{_cfopEstBox, _cfopInterBox, _csosnBox, _cstIcmsBox,
                                        _origemIcmsBox, _sitIpiBox, _sitPisBox, _sitCofinsBox};
    CombosImpostos::preencher(combos, _impostos, {_cfopEst, _cfopInter, _csosn, _cstIcms, _origemIcms, _sitIpi, _sitPis, _sitCofins},
                              dicas);
}

QCoro::Task<> ConfigImpostoTab::salvarImpostos()
{
    // A rate is typed with a decimal comma. An empty field clears the default (null); any
    // other text that is no number is refused rather than sent as null, which would wipe
    // the saved rate without the user meaning to.
    std::optional<QString> invalido;
    // Turns the text of one field into a JSON number or null. "12,5" gives 12.5 and " 7 " gives 7,
    // while "1.234,50" becomes "1.234.50" and is refused, since no thousands separator is
    // understood. A field holding only spaces is not empty, so it is refused too.
    const auto taxa = [&invalido](const QLineEdit *campo) -> nlohmann::ordered_json {
        const QString t = campo->text();
        if (t.isEmpty())
            return nullptr;
        QString normal = t;
        normal.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        const double v = normal.trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(v)) {
            // Only the first refused field is remembered, in the order in which the body below is
            // built, so the ICMS rate is reported before the IVA. The null returned next never
            // leaves, because a refused field stops the save.
            if (!invalido)
                invalido = campo->accessibleName();
            return nullptr;
        }
        return v;
    };

    // The keys here are those of the request and differ from the field names read back after the
    // save: "aliquotaIcms" is sent, "padraoImpostoValorAliquotaIcms" is read.
    nlohmann::ordered_json corpo = nlohmann::ordered_json::object();
    corpo["aliquotaIcms"] = taxa(_aliqIcms);
    corpo["iva"] = taxa(_iva);
    corpo["cfopEstadual"] = JsonWrite::orNull(_cfopEst);
    corpo["cfopInterestadual"] = JsonWrite::orNull(_cfopInter);
    corpo["csosn"] = JsonWrite::orNull(_csosn);
    corpo["cstIcms"] = JsonWrite::orNull(_cstIcms);
    corpo["origemIcms"] = JsonWrite::orNull(_origemIcms);
    corpo["sitIpi"] = JsonWrite::orNull(_sitIpi);
    corpo["aliquotaIpi"] = taxa(_aliqIpi);
    corpo["sitPis"] = JsonWrite::orNull(_sitPis);
    corpo["aliquotaPis"] = taxa(_aliqPis);
    corpo["sitCofins"] = JsonWrite::orNull(_sitCofins);
    corpo["aliquotaCofins"] = taxa(_aliqCofins);
    corpo["cstCbs"] = JsonWrite::orNull(_cstCbs);
    corpo["cbsClassTrib"] = JsonWrite::orNull(_cbsClass);
    corpo["cbsAliquota"] = taxa(_aliqCbs);
    corpo["ibsEstadualAliquota"] = taxa(_aliqIbsEst);
    corpo["ibsMunicipalAliquota"] = taxa(_aliqIbsMun);

    QPointer<ConfigImpostoTab> self(this);
    // This test can only come after the last call of taxa, as each call may set invalido. It comes
    // before the question, so the user is not asked to confirm something that cannot be sent.
    if (invalido) {
        co_await showErrorModal(this, QStringLiteral("O campo '") + *invalido + QStringLiteral("' não contém um número válido"));
        co_return;
    }
    const bool confirmado =
        co_await askConfirm(this, QStringLiteral("Deseja realmente salvar as configurac\u0327o\u0303es de imposto padra\u0303o?"));
    // The tab is tested before the answer because the dialog may have outlived it; a refusal
    // leaves the form as typed.
    if (!self || !confirmado)
        co_return;

    const QString caminho = QStringLiteral("Organizacao/OrganizacaoPadraoImposto");
    FormSave::Request pedido(FormSave::Method::put, caminho, std::move(corpo),
                             QStringLiteral("Ocorreu um erro ao salvar as configurac\u0327o\u0303es de imposto padra\u0303o"));
    const auto salvo = co_await FormSave::save(this, std::move(pedido));
    // FormSave was given the error text, so a failed save ends here without a second message.
    if (!self || !salvo)
        co_return;

    // The save is done; the refresh only brings the defaults the server keeps back into memory.
    bool refreshFalhou = false;
    // A failure from here on must not be reported as a failed save, so it has its own flag and its
    // own text, which tells the user that the values are already stored.
    try {
        const auto reply = co_await HttpService().get(caminho);
        if (!self)
            co_return;
        const auto &o = object(reply);
        auto &app = AppController::instance();
        // Looked up again after the waits, since the employee may have gone from AppController in
        // the meantime; the reply is then dropped and the save still counts as done.
        if (app.funcionario) {
            auto &org = app.funcionario->organizacao;
            org.padraoImpostoValorAliquotaIcms = optReal(o, "padraoImpostoValorAliquotaIcms");
            org.padraoImpostoIva = optReal(o, "padraoImpostoIva");
            org.padraoCfopestadual = optText(o, "padraoCfopestadual");
            org.padraoCfopinterEstadual = optText(o, "padraoCfopinterEstadual");
            org.padraoImpostoCsosn = optInt(o, "padraoImpostoCsosn");
            org.padraoImpostoCst = optInt(o, "padraoImpostoCst");
            org.padraoImpostoOrigemIcms = optInt(o, "padraoImpostoOrigemIcms");
            org.padraoImpostoIpi = optInt(o, "padraoImpostoIpi");
            org.padraoImpostoAliquotaIpi = optReal(o, "padraoImpostoAliquotaIpi");
            org.padraoImpostoPis = optInt(o, "padraoImpostoPis");
            org.padraoAliquotaPis = optReal(o, "padraoAliquotaPis");
            org.padraoImpostoCofins = optInt(o, "padraoImpostoCofins");
            org.padraoAliquotaCofins = optReal(o, "padraoAliquotaCofins");
        }
    } catch (const std::exception &e) {
        qDebug().noquote() << errorText(e);
        refreshFalhou = true;
    }
    // Covers the path through the catch block, where the tab may have been destroyed before the
    // request failed.
    if (!self)
        co_return;
    if (refreshFalhou) {
        co_await showErrorModal(this, QStringLiteral("As configurações de imposto padrão foram salvas, mas ocorreu um erro ao "
                                                     "recarregá-las. Abra a página novamente para ver os valores salvos."));
        co_return;
    }
    showSuccessModal(this, QStringLiteral("Configurac\u0327o\u0303es salvas com sucesso!"));
}
