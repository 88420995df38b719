// The NF-e form's "Dados Fiscais" dialog: the taxes of one item.

#include "pages/erp/nfe_form.h"
#include "pages/erp/nfe_form_parts.h"

#include "core/app_error.h"
#include "core/centavos.h"
#include "core/money.h"
#include "pages/form_save.h"
#include "pages/erp/nfe_textos.h"
#include "pages/erp/pessoas_form.h"
#include "providers/app_controller.h"
#include "services/api_query.h"
#include "services/endereco_services.h"
#include "services/error_guard.h"
#include "services/http_services.h"
#include "models/json_read.h"
#include "widgets/bottom_sheet.h"
#include "widgets/buscar_produto_modal.h"
#include "widgets/date_picker.h"
#include "widgets/form_kit.h"
#include "widgets/labelled_field.h"
#include "widgets/plain_controls.h"
#include "widgets/icons.h"
#include "widgets/modais.h"
#include "widgets/modal_dialog.h"

#include <QComboBox>
#include <QDebug>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

using namespace NfeFormParts;
namespace T = NfeTextos;

// Opens a modal dialog that edits the tax data of one item. Four local helpers each build a
// labelled field, fill it from a copy of the item and connect it to one member, named by a member
// pointer; a change then goes through noItem into the item in _estado. The choices are built from
// the tax tables and sales units as they stand on opening, so a table that is still empty gives an
// empty list until the dialog is opened again.
QCoro::Task<> NfeForm::showFiscalModal(QWidget *context, int index)
{
    // A position outside the list ends the call without opening anything.
    if (index < 0 || index >= _estado.itens.size())
        co_return;
    QPointer<NfeForm> self(this);
    // Every change goes into the item at once; "Cancelar", "Salvar" and a click outside only
    // close the dialog. The dialog is modal, so the item stays at its position meanwhile.
    const ProdutosNfeForm atual = _estado.itens.at(index);
    // Looks the item up by position at each change instead of holding a reference, which would
    // dangle if the list moved its storage. It also does nothing once the form is gone or the
    // position no longer exists. The handlers copy it, because they run after the code that builds
    // the dialog.
    const auto noItem = [self, index](const auto &mudar) {
        if (self && index < self->_estado.itens.size())
            mudar(self->_estado.itens[index]);
    };
    // A reference into the form's state, usable only while the dialog is being built. After the
    // wait at the end the form may no longer exist.
    const Impostos &imp = _estado.impostos;

    auto *dialog = new ModalDialog(context, true, T::dadosFiscais());
    dialog->setObjectName(QStringLiteral("dadosFiscaisDialog"));
    auto *area = new QScrollArea(dialog->card());
    // Its content takes the focus, not the area itself: a Tab stop without a name.
    area->setFocusPolicy(Qt::NoFocus);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setMinimumSize(520, 420);
    auto *corpo = new QWidget;
    corpo->setStyleSheet(folhaDaNfe());
    auto *v = new QVBoxLayout(corpo);
    v->setContentsMargins(0, 0, 8, 0);
    v->setSpacing(10);
    area->setWidget(corpo);
    // setWidget() switches autoFillBackground on for the widget it receives, so both calls must
    // come after it; made earlier, the one for corpo would be undone.
    area->viewport()->setAutoFillBackground(false);
    corpo->setAutoFillBackground(false);
    dialog->contentLayout()->addWidget(area);

    // The text is set before the signal is connected, so opening the dialog does not write the
    // formatted rate back into the item. After that each keystroke is parsed and stored: typing
    // "18" stores the result for "1" and then for "18". The handler copies noItem and campoItem,
    // while the helper's own captures by reference serve only during the build.
    auto taxaCampo = [&](const QString &rotulo, const char *nome, std::optional<double> ProdutosNfeForm::*campoItem) {
        auto *f = texto(QString::fromLatin1(nome));
        f->setText(taxa(atual.*campoItem));
        QObject::connect(f, &QLineEdit::textChanged, dialog, [noItem, campoItem](const QString &t) {
            noItem([&](ProdutosNfeForm &item) { item.*campoItem = Money::parseDecimal(t); });
        });
        return campo(rotulo, f);
    };
    // A missing text is shown as an empty field and stays missing as long as the field is not
    // edited. Once edited and emptied again, the item holds an empty text instead of none.
    auto textoCampo = [&](const QString &rotulo, const char *nome, std::optional<QString> ProdutosNfeForm::*campoItem) {
        auto *f = texto(QString::fromLatin1(nome));
        f->setText((atual.*campoItem).value_or(QString()));
        QObject::connect(f, &QLineEdit::textChanged, dialog, [noItem, campoItem](const QString &t) {
            noItem([&](ProdutosNfeForm &item) { item.*campoItem = t; });
        });
        return campo(rotulo, f);
    };
    // A choice replaces the item's value; this helper offers no entry that sets it back to none.
    auto listaTexto = [&](const QString &rotulo, const char *nome, const Choices<QString> &opcoes,
                          std::optional<QString> ProdutosNfeForm::*campoItem) {
        auto *c = lista(QString::fromLatin1(nome));
        FormKit::fill(c, opcoes, atual.*campoItem);
        FormKit::onChosen<QString>(c, dialog, [noItem, campoItem](const QString &valor) {
            noItem([&](ProdutosNfeForm &item) { item.*campoItem = valor; });
        });
        return campo(rotulo, c);
    };
    // With comNenhum the list gets an additional entry without a value, so the user can take the
    // id away again. Without it the list can only replace the value.
    auto listaNumero = [&](const QString &rotulo, const char *nome, const Choices<int> &opcoes,
                           std::optional<int> ProdutosNfeForm::*campoItem, bool comNenhum) {
        auto *c = lista(QString::fromLatin1(nome));
        if (comNenhum)
            preencherComNenhum(c, opcoes, atual.*campoItem);
        else
            FormKit::fill(c, opcoes, atual.*campoItem);
        // The activated signal comes only from the user's own choice, so filling the list does not
        // write into the item.
        QObject::connect(c, &QComboBox::activated, dialog, [c, noItem, campoItem, comNenhum](int i) {
            const auto valor = FormKit::valueAt<int>(c, i);
            // An entry without a value means none where that is offered: picking it under IPI
            // clears idIPI. In a list without that entry an empty result is ignored and the item
            // keeps its id.
            if (valor || comNenhum)
                noItem([&](ProdutosNfeForm &item) { item.*campoItem = valor; });
        });
        return campo(rotulo, c);
    };

    // Rows without a code are left out, because the code is what the item stores. A row that lacks
    // only its description stays selectable under a substitute label.
    Choices<QString> csts;
    for (const auto &r : imp.cbsCts)
        if (r.codigoCst)
            csts.append({r.descricaoCst.value_or(T::semDescricao()), *r.codigoCst});
    Choices<QString> classificacoes;
    for (const auto &r : imp.cbsClassTrib)
        if (r.codigoClassificacao)
            classificacoes.append({r.descricaoClassificacao.value_or(T::semDescricao()), *r.codigoClassificacao});
    Choices<QString> csosns;
    // The code serves as both label and stored value here, so the user sees exactly what goes into
    // the item.
    for (const auto &r : imp.csons)
        csosns.append({r.csosn, r.csosn});
    Choices<QString> unidades;
    // The units are raw JSON, so the shape is checked before reading: get<std::string>() throws on
    // another type, and a const object must not be indexed with a missing key. Entries that do not
    // fit are skipped, and the rest stay available.
    for (const auto &u : _estado.undVendas)
        if (u.is_object() && u.contains("unidade") && u["unidade"].is_string()) {
            const QString und = QString::fromStdString(u["unidade"].get<std::string>());
            unidades.append({und, und});
        }

    // Each row is tied to its data only by the member pointer. Many members share a type, so a
    // pointer to the wrong one would still compile and would write into another tax's value.
    v->addWidget(listaTexto(T::cstCbs(), "cbsCst", csts, &ProdutosNfeForm::cbsCst));
    v->addWidget(listaTexto(T::cbsClassificacao(), "cbsClassificacao", classificacoes, &ProdutosNfeForm::cbsClassificacao));
    v->addWidget(taxaCampo(T::aliquotaCbs(), "cbsAliquota", &ProdutosNfeForm::cbsAliquota));
    v->addWidget(taxaCampo(T::aliquotaIbsEstadual(), "ibsEstadualAliquota", &ProdutosNfeForm::ibsEstadualAliquota));
    v->addWidget(taxaCampo(T::aliquotaIbsMunicipal(), "ibsMunicipalAliquota", &ProdutosNfeForm::ibsMunicipalAliquota));
    v->addWidget(textoCampo(T::ncm(), "ncm", &ProdutosNfeForm::ncm));
    v->addWidget(lado({taxaCampo(T::icms(), "aliquotaIcms", &ProdutosNfeForm::aliquotaIcms),
                       taxaCampo(T::iva(), "aliquotaIva", &ProdutosNfeForm::aliquotaIva)}));
    v->addWidget(listaTexto(T::csosn(), "csosn", csosns, &ProdutosNfeForm::csosn));
    // The origin is the one number list here without an entry for none: it can be changed but not
    // cleared in this dialog.
    v->addWidget(listaNumero(T::origem(), "idOrigemIcms",
                             FormKit::choicesFrom(imp.impostosOrigemIcms, &ImpostoOrigemIcms::origem,
                                                  &ImpostoOrigemIcms::idOrigemIcms),
                             &ProdutosNfeForm::idOrigemIcms, false));
    v->addWidget(listaTexto(T::und(), "unidadeVenda", unidades, &ProdutosNfeForm::unidadeVenda));
    // The IPI, PIS and COFINS ids may be none, hence the true. Id and rate are stored separately,
    // so choosing none for the id leaves the rate beside it as it was.
    v->addWidget(lado({listaNumero(T::ipi(), "idIPI", FormKit::choicesFrom(imp.ipi, &Ipi::ipi, &Ipi::idIpi),
                                   &ProdutosNfeForm::idIPI, true),
                       taxaCampo(T::ipiPercentual(), "aliquotaIpi", &ProdutosNfeForm::aliquotaIpi)}));
    v->addWidget(textoCampo(T::enquadramentoIpi(), "cEnqIpi", &ProdutosNfeForm::cEnqIpi));
    v->addWidget(lado({listaNumero(T::pis(), "idPis", FormKit::choicesFrom(imp.pis, &Pis::pis, &Pis::idPis),
                                   &ProdutosNfeForm::idPis, true),
                       taxaCampo(T::pisPercentual(), "aliquotaPis", &ProdutosNfeForm::aliquotaPis)}));
    v->addWidget(lado({listaNumero(T::cofins(), "idCofins",
                                   FormKit::choicesFrom(imp.cofins, &Cofins::cofins, &Cofins::idCofins),
                                   &ProdutosNfeForm::idCofins, true),
                       taxaCampo(T::cofinsPercentual(), "aliquotaCofins", &ProdutosNfeForm::aliquotaCofins)}));
    v->addWidget(lado({taxaCampo(T::devolucaoPercentual(), "pDevol", &ProdutosNfeForm::pDevol),
                       taxaCampo(T::ipiDevolucao(), "vIPIDevol", &ProdutosNfeForm::vIPIDevol)}));
    v->addStretch(1);

    dialog->addAction(T::cancelar(), [dialog] { dialog->finish(ModalDialog::Dismissed); });
    dialog->addAction(T::salvar(), [dialog] { dialog->finish(QDialog::Accepted); });
    // The wait keeps the local copy and self alive until the dialog closes. Code added after it
    // must test self before using the form, and must not use imp without that test.
    co_await ModalDialog::openAndWait(dialog);
}
