/*
 * Builds a modal dialog that creates a product or edits an existing one, with one tab for name,
 * bar codes and prices and another for taxes. Choices made in combos are stored in members such as
 * idUndVenda and cbsCst; redrawCombos pushes those members back into the widgets whenever a list
 * arrives from the server. The constructor seeds the members, builds both tabs and then starts
 * three independent loads. Saving runs the local checks, asks the server about the NCM and then
 * posts or puts one JSON body. Coroutines hold a QPointer to the form, because it may be closed
 * while they wait.
 */
#include "pages/erp/produto_form.h"

#include "models/json_write.h"
#include "models/json_read.h"
#include "providers/app_controller.h"
#include "core/app_error.h"
#include "services/error_guard.h"
#include "services/http_services.h"
#include "core/money.h"
#include "pages/form_save.h"
#include "services/api_query.h"
#include "widgets/combos_impostos.h"
#include "widgets/form_checks.h"
#include "widgets/form_kit.h"
#include "widgets/labelled_field.h"
#include "widgets/plain_controls.h"
#include "widgets/icons.h"

#include <QComboBox>
#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QLabel *heading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("heading"));
    QFont f = label->font();
    f.setPixelSize(16);
    f.setBold(true);
    label->setFont(f);
    return label;
}

// The wrapper becomes the parent of the input. Other code relies on that: parentWidget() of a
// field is the box to place in a layout, to search for the caption label, or to delete together
// with the field.
QWidget *labelled(const QString &caption, QWidget *input, QWidget *parent)
{
    return new FormKit::LabelledField(caption, input, parent, 4);
}

// Created without a parent; the field gets one when labelled() wraps it. That lets valoresIniciais
// make the fields before the tabs exist.
QLineEdit *textField(const QString &objectName)
{
    auto *field = new QLineEdit;
    field->setObjectName(objectName);
    field->setMinimumHeight(34);
    return field;
}

QComboBox *dropDown(const QString &objectName)
{
    auto *combo = new QComboBox;
    combo->setObjectName(objectName);
    combo->setMinimumHeight(34);
    combo->setMinimumContentsLength(12);
    // The width hint comes from the 12 characters above and not from the longest entry, so long
    // tax descriptions do not stretch the form.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // With a placeholder set, Qt leaves the combo without a current entry when items are added to
    // an empty list, instead of picking the first one. A blank is enough for that and shows no
    // text.
    combo->setPlaceholderText(QStringLiteral(" "));
    return combo;
}

QWidget *sideBySide(QWidget *a, QWidget *b, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    // Equal stretch factors give both widgets the same share of the extra width.
    h->addWidget(a, 1);
    h->addWidget(b, 1);
    return row;
}

QToolButton *iconButton(char kind, const QString &name, const QString &objectName, QWidget *parent)
{
    // '+' and '-' pick their own icons and any other character gives the delete icon, which is
    // what the 'x' of the price rows relies on. The colour is read from the parent's palette once,
    // at creation.
    const auto icon = kind == '+' ? Icons::mais : kind == '-' ? Icons::menos : Icons::deletar;
    auto *button = FormKit::iconButton(icon(parent->palette().color(QPalette::WindowText)), name, parent);
    button->setObjectName(objectName);
    return button;
}

// Replaces an absent description only; one that is present but empty is returned as it is.
QString orSemDescricao(const std::optional<QString> &text) { return text.value_or(QStringLiteral("Sem Descricao")); }

// Matches the exact text "0". A code such as "000" is a real value and passes through unchanged.
std::optional<QString> zeroIsNone(std::optional<QString> value)
{
    if (value && *value == QLatin1String("0"))
        return std::nullopt;
    return value;
}

// Keeps "no rate" apart from "rate of zero": an absent value gives an empty field, while 0.0 is
// formatted as a number.
QString rateOrEmpty(const std::optional<double> &value) { return value ? Money::formatRate(*value) : QString(); }

// Text that does not parse gives null just like an empty field, so this function cannot tell the
// two apart. primeiraFalha refuses unreadable rates before the body is built.
nlohmann::ordered_json decimalOrNull(const QLineEdit *field)
{
    if (const auto v = Money::parseDecimal(field->text()))
        return *v;
    return nullptr;
}

using JsonWrite::orNull;

} // namespace

// For callers that do not need the dialog; open() returns the pointer.
void ProdutoForm::show(QWidget *context, std::optional<Produto> produto, Callback onClose)
{
    (void)open(context, std::move(produto), std::move(onClose));
}

// The form owns itself: it is deleted after it finishes, so the returned pointer must not be kept
// beyond that. onClose runs for a save and for a cancel alike and is not told which one happened.
ProdutoForm *ProdutoForm::open(QWidget *context, std::optional<Produto> produto, Callback onClose)
{
    auto *form = new ProdutoForm(context, std::move(produto));
    connect(form, &QDialog::finished, form, [form, onClose = std::move(onClose)] {
        // deleteLater waits for the event loop, so the form still exists while onClose runs below.
        form->deleteLater();
        if (onClose)
            onClose();
    });
    // The qualified name is needed because the static open() of this class hides the one of
    // QDialog. The call returns at once instead of blocking until the dialog closes.
    form->QDialog::open();
    return form;
}

// The order of the steps matters. valoresIniciais creates the text fields that the two build
// methods place, those methods create the combos that redrawCombos fills, and the loads start last
// because their results go into finished widgets.
ProdutoForm::ProdutoForm(QWidget *context, std::optional<Produto> produtoEditado)
    : ModalDialog(context, false, QString(), Look::card, 16), produto(std::move(produtoEditado))
{
    setObjectName(QStringLiteral("produtoForm"));
    setAccessibleName(QStringLiteral("Produto"));

    // A bottom sheet: the card sits on the window's bottom edge.
    if (auto *outer = qobject_cast<QVBoxLayout *>(layout())) {
        outer->setContentsMargins(24, 24, 24, 0);
        // takeAt hands the layout item over to the caller, hence the delete. The code counts on
        // the last item being the one that kept the card off the bottom edge.
        delete outer->takeAt(outer->count() - 1);
    }
    card()->setMaximumWidth(760);
    card()->setMinimumWidth(560);

    // Without a logged-in employee the list stays empty, and the branch combo then offers nothing.
    if (const auto &f = AppController::instance().funcionario)
        filiais = f->filiais;
    valoresIniciais();

    _tabs = new QTabWidget(card());
    _tabs->setObjectName(QStringLiteral("produtoTabs"));
    // Wraps a tab's content in a scroll area, which takes ownership of it. The fixed height of 400
    // gives both tabs the same size, however long their content is.
    auto page = [this](QWidget *content) {
        auto *scroll = new QScrollArea(_tabs);
        // Its content takes the focus, not the area itself: a Tab stop without a name.
        scroll->setFocusPolicy(Qt::NoFocus);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(content);
        scroll->setFixedHeight(400);
        return scroll;
    };
    _tabs->addTab(page(_buildDadosIniciais()), QStringLiteral("Dados Iniciais"));
    _tabs->addTab(page(_buildImpostoGeral()), QStringLiteral("Imposto Geral"));
    contentLayout()->addWidget(_tabs);

    auto *cancelar = addAction(QStringLiteral("Cancelar"), [this] {
        // Cancel is ignored while a save is running, so this button cannot close the form in the
        // middle of a request.
        if (!salvando())
            done(QDialog::Rejected);
    });
    cancelar->setObjectName(QStringLiteral("cancelarButton"));
    auto *salvarButton = addAction(QStringLiteral("Salvar"), [this] { launch(salvar()); });
    salvarButton->setObjectName(QStringLiteral("salvarButton"));
    // Push buttons in a QDialog are auto-default, so Enter in a line edit would press one of them.
    // Enter in a bar-code field is meant to validate that code, hence both buttons turn this off.
    salvarButton->setAutoDefault(false);
    cancelar->setAutoDefault(false);

    // Branches are already known here, so their combo can be filled now. The lists that come from
    // the server are still empty and follow as the loads finish.
    redrawCombos();
    // The three loads may finish in any sequence. Each one replaces its own list and redraws from
    // the members, so a selection stored earlier is offered again once its list arrives.
    launch(getUndVendas());
    launch(getImpostos());
    launch(getTabPrecos());
}

// Sets the starting state in two steps: the choice members and the text values are worked out
// first, from the organisation's defaults or from the edited product, and then the text fields are
// created with those values.
void ProdutoForm::valoresIniciais()
{
    // Stays default-constructed when nobody is logged in, so the code below can read the defaults
    // without checking for an employee.
    Organizacao org;
    if (const auto &f = AppController::instance().funcionario)
        org = f->organizacao;

    QString nome, icms, ncm, iva, cest, fcp, reducao, ipi, pis, cofins, cbs, ibsE, ibsM;
    QStringList eans;
    if (!produto) {
        // A new product starts from the organisation's defaults. No sales unit is set here, so the
        // user has to choose one before primeiraFalha lets the save go on.
        cfopEstadual = org.padraoCfopestadual;
        cfopInterEstadual = org.padraoCfopinterEstadual;
        idCsosn = org.padraoImpostoCsosn;
        idSituacaoIcms = org.padraoImpostoCst;
        idOrigemIcms = org.padraoImpostoOrigemIcms;
        idIpi = org.padraoImpostoIpi;
        idPis = org.padraoImpostoPis;
        idCofins = org.padraoImpostoCofins;
        cbsCst = org.padraoCbsibscst;
        cbsClassificacao = org.padraoCbsibsclassificacao;
        icms = rateOrEmpty(org.padraoImpostoValorAliquotaIcms);
        // An absent IVA default starts as a formatted zero, unlike the neighbouring rates, which
        // stay empty.
        iva = Money::formatRate(org.padraoImpostoIva.value_or(0.0));
        ipi = rateOrEmpty(org.padraoImpostoAliquotaIpi);
        pis = rateOrEmpty(org.padraoAliquotaPis);
        cofins = rateOrEmpty(org.padraoAliquotaCofins);
        cbs = rateOrEmpty(org.padraoCbsibsaliquotaCbs);
        ibsE = rateOrEmpty(org.padraoCbsibsaliquotaIbsestadual);
        ibsM = rateOrEmpty(org.padraoCbsibsaliquotaIbsmunicipal);
        // One empty entry makes a new product open with one blank bar-code field.
        eans << QString();
    } else {
        const Produto &p = *produto;
        idUndVenda = p.idUnd;
        // The two CFOPs and the CSOSN are taken as the product has them, even when absent. The
        // other tax choices below fall back to the organisation's default when the product has
        // none.
        cfopEstadual = p.cfopEstadual;
        cfopInterEstadual = p.cfopInterEstadual;
        idCsosn = p.idCSOSN;
        idSituacaoIcms = p.idSituacaoICMS ? p.idSituacaoICMS : org.padraoImpostoCst;
        idOrigemIcms = p.idOrigemICMS ? p.idOrigemICMS : org.padraoImpostoOrigemIcms;
        idIpi = p.idIPI ? p.idIPI : org.padraoImpostoIpi;
        idPis = p.idPis ? p.idPis : org.padraoImpostoPis;
        idCofins = p.idCofins ? p.idCofins : org.padraoImpostoCofins;
        cbsCst = p.cbsCst ? p.cbsCst : org.padraoCbsibscst;
        cbsClassificacao = p.cbsClassificacao ? p.cbsClassificacao : org.padraoCbsibsclassificacao;
        nome = p.nomeProduto.value_or(QString());
        // An absent ICMS rate is shown as "0", while the other rates of an edited product are left
        // empty.
        icms = p.valorAliquotaICMS ? Money::formatRate(*p.valorAliquotaICMS) : QStringLiteral("0");
        ncm = p.ncm.value_or(QString());
        iva = p.iva ? Money::formatShortest(*p.iva) : QString();
        cest = p.cest.value_or(QString());
        fcp = rateOrEmpty(p.aliquotaFundoCombatePobreza);
        reducao = rateOrEmpty(p.percentualReducaoBaseCalculoICMS);
        ipi = rateOrEmpty(p.aliquotaIPI);
        pis = rateOrEmpty(p.aliquotaPIS);
        cofins = rateOrEmpty(p.aliquotaCOFINS);
        cbs = rateOrEmpty(p.cbsAliquota);
        ibsE = rateOrEmpty(p.ibsEstadualAliquota);
        ibsM = rateOrEmpty(p.ibsMunicipalAliquota);
        eans = p.eans;
        // Flattens the price blocks, grouped by branch, into one list with a single row per pair
        // of branch and table. When a pair repeats, the later price wins: branch 1 with table 5 at
        // 10.00 and again at 12.00 leaves one row at 12.00.
        for (const auto &bloco : p.tabelasPreco)
            for (const auto &tabela : bloco.tabelasPrecos) {
                auto it = std::find_if(precos.begin(), precos.end(), [&](const PrecoRow &r) {
                    return r.idFilial == bloco.idEmpresa && r.idTabelaPreco == tabela.idTabelaPreco;
                });
                if (it != precos.end())
                    it->preco = tabela.preco;
                else
                    precos.append({bloco.idEmpresa, tabela.idTabelaPreco, tabela.preco});
            }
    }
    // "0" among the organisation's defaults means none.
    cbsCst = zeroIsNone(cbsCst);
    // This runs after the fallback above. A product's own "0" therefore counts as set, keeps the
    // organisation's default out, and still ends up as none.
    cbsClassificacao = zeroIsNone(cbsClassificacao);

    _nome = textField(QStringLiteral("nomeField"));
    _nome->setText(nome);
    _icms = textField(QStringLiteral("icmsField"));
    _icms->setText(icms);
    _ncm = textField(QStringLiteral("ncmField"));
    _ncm->setText(ncm);
    _iva = textField(QStringLiteral("ivaField"));
    _iva->setText(iva);
    _cest = textField(QStringLiteral("cestField"));
    _cest->setText(cest);
    _fcp = textField(QStringLiteral("fcpField"));
    _fcp->setText(fcp);
    _reducaoBase = textField(QStringLiteral("reducaoBaseField"));
    _reducaoBase->setText(reducao);
    _aliquotaCbs = textField(QStringLiteral("aliquotaCbsField"));
    _aliquotaCbs->setText(cbs);
    _aliquotaIbsEstadual = textField(QStringLiteral("aliquotaIbsEstadualField"));
    _aliquotaIbsEstadual->setText(ibsE);
    _aliquotaIbsMunicipal = textField(QStringLiteral("aliquotaIbsMunicipalField"));
    _aliquotaIbsMunicipal->setText(ibsM);
    _aliquotaIpi = textField(QStringLiteral("aliquotaIpiField"));
    _aliquotaIpi->setText(ipi);
    _aliquotaPis = textField(QStringLiteral("aliquotaPisField"));
    _aliquotaPis->setText(pis);
    _aliquotaCofins = textField(QStringLiteral("aliquotaCofinsField"));
    _aliquotaCofins->setText(cofins);
    _preco = textField(QStringLiteral("precoField"));
    // The bar-code fields need a layout that does not exist yet, so the codes wait here until
    // _buildCodigosBarras turns them into fields.
    _eansIniciais = eans;
}

// Lays out the first tab. The fields made by valoresIniciais are wrapped and placed here, and the
// two row layouts must be created before the methods that fill them are called.
QWidget *ProdutoForm::_buildDadosIniciais()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("dadosIniciais"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(4, 8, 12, 8);
    column->setSpacing(10);
    column->addWidget(heading(QStringLiteral("Dados iniciais"), page));
    column->addWidget(labelled(QStringLiteral("Nome"), _nome, page));
    _undVenda = dropDown(QStringLiteral("undVendaCombo"));
    column->addWidget(labelled(QStringLiteral("Unidade de Venda"), _undVenda, page));
    FormKit::onChosen<int>(_undVenda, this, [this](int id) { idUndVenda = id; });

    column->addWidget(heading(QStringLiteral("Codigo de barras (Ean)"), page));
    auto *codigos = new QWidget(page);
    _codBarrasLayout = new QVBoxLayout(codigos);
    _codBarrasLayout->setContentsMargins(0, 0, 0, 0);
    _codBarrasLayout->setSpacing(8);
    column->addWidget(codigos);
    _buildCodigosBarras();
    auto *botoes = new QHBoxLayout();
    auto *mais = iconButton('+', QStringLiteral("Adicionar código de barras"), QStringLiteral("addEanButton"), page);
    auto *menos = iconButton('-', QStringLiteral("Remover código de barras"), QStringLiteral("removeEanButton"), page);
    botoes->addWidget(mais);
    botoes->addWidget(menos);
    botoes->addStretch();
    column->addLayout(botoes);
    connect(mais, &QToolButton::clicked, this, [this] {
        // The limit of six applies to this button. addCodBarras does not check it, so a product
        // loaded with more codes shows them all.
        if (_codBarras.size() < 6)
            addCodBarras(QString())->setFocus();
    });
    connect(menos, &QToolButton::clicked, this, [this] {
        if (_codBarras.isEmpty())
            return;
        // Removes the last field, whatever it contains. It leaves the list first, and deleting its
        // wrapper then takes the caption and the input along.
        delete _codBarras.takeLast()->parentWidget();
        renumberCodBarras();
    });

    column->addWidget(heading(QStringLiteral("Produtos filiais"), page));
    // Only creates and wraps the three inputs. The wrappers are reached through parentWidget() and
    // placed in this column by the lines that follow.
    _buildProdutoFiliais();
    column->addWidget(_filial->parentWidget());
    column->addWidget(_tabela->parentWidget());
    auto *precoRow = new QHBoxLayout();
    precoRow->addWidget(_preco->parentWidget(), 1);
    auto *addPreco = iconButton('+', QStringLiteral("Adicionar preço"), QStringLiteral("addPrecoButton"), page);
    // Bottom alignment puts the button level with the input instead of the caption above it.
    precoRow->addWidget(addPreco, 0, Qt::AlignBottom);
    column->addLayout(precoRow);
    connect(addPreco, &QToolButton::clicked, this, [this] { launch(adicionarPreco()); });
    auto *divider = new QFrame(page);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);
    auto *rows = new QWidget(page);
    rows->setObjectName(QStringLiteral("precoRows"));
    _precoRowsLayout = new QVBoxLayout(rows);
    _precoRowsLayout->setContentsMargins(0, 0, 0, 0);
    _precoRowsLayout->setSpacing(8);
    column->addWidget(rows);
    // Price tables are not loaded yet at this point, so the rows of an edited product show "-" as
    // table name until getTabPrecos builds them again.
    buildPrecoRows();
    column->addStretch();
    return page;
}

// Turns the waiting codes into fields and empties the list, which is not needed afterwards. An
// edited product without codes starts with no field at all.
void ProdutoForm::_buildCodigosBarras()
{
    for (const auto &ean : _eansIniciais)
        addCodBarras(ean);
    _eansIniciais.clear();
}

// Appends a field to both the layout and _codBarras, which must stay in step. The caption is left
// blank because renumberCodBarras writes it, and the field is returned so that the caller can
// focus it.
QLineEdit *ProdutoForm::addCodBarras(const QString &text)
{
    auto *field = textField(QStringLiteral("codBarrasField"));
    field->setText(text);
    auto *box = labelled(QString(), field, _codBarrasLayout->parentWidget());
    _codBarrasLayout->addWidget(box);
    _codBarras.append(field);
    renumberCodBarras();
    // Enter is what triggers the check on the server. Saving does not repeat it; there,
    // primeiraFalha looks at length and digits.
    connect(field, &QLineEdit::returnPressed, this, [this, field] { launch(validarEan(field)); });
    return field;
}

// Captions follow the position in the list, starting at 1. If the second of three fields goes, the
// former third becomes "Código de Barras 2". It has to run after each change to _codBarras.
void ProdutoForm::renumberCodBarras()
{
    for (int i = 0; i < _codBarras.size(); ++i) {
        const QString caption = QStringLiteral("Código de Barras ") + QString::number(i + 1);
        _codBarras[i]->setAccessibleName(caption);
        if (auto *label = _codBarras[i]->parentWidget()->findChild<QLabel *>())
            label->setText(caption);
    }
}

// Asks the server about one code and empties the field if the answer is anything but the boolean
// true.
QCoro::Task<> ProdutoForm::validarEan(QLineEdit *field)
{
    QPointer<ProdutoForm> self(this);
    // The dialog and the field can disappear separately during the request, since the remove
    // button deletes single fields. Each therefore has its own guard.
    QPointer<QLineEdit> guard(field);
    // A copy of the text that was sent, compared with the field when the answer arrives.
    const QString ean = field->text();
    try {
        const QString path = ApiQuery(QStringLiteral("produtos/ValidarEan")).add("ean", ean);
        const auto reply = co_await HttpService().get(path);
        // An answer for a field that is gone or was changed meanwhile is stale.
        if (!self || !guard || guard->text() != ean)
            co_return;
        // A code the server does not accept is emptied, without a message; the save drops
        // an empty field.
        if (!(reply.is_boolean() && reply.get<bool>()))
            guard->clear();
    } catch (...) {
        // The field stays as it is; the failure reaches the error log.
        ErrorGuard::reportUncaught(std::current_exception());
    }
}

// Prepares the branch, table and price inputs without placing them. labelled() is called here for
// its effect on the parent: afterwards parentWidget() of each input is its captioned box, which
// _buildDadosIniciais adds to the column.
void ProdutoForm::_buildProdutoFiliais()
{
    _filial = dropDown(QStringLiteral("filialCombo"));
    (void)labelled(QStringLiteral("Filial"), _filial, nullptr);
    _tabela = dropDown(QStringLiteral("tabelaCombo"));
    (void)labelled(QStringLiteral("Tabela de preços"), _tabela, nullptr);
    (void)labelled(QStringLiteral("Preço"), _preco, nullptr);
    FormKit::onChosen<int>(_filial, this, [this](int id) {
        idFilialSelecionada = id;
        // The tables on offer depend on the branch, so a new branch needs the table list filled
        // again.
        redrawCombos();
    });
    FormKit::onChosen<int>(_tabela, this, [this](int id) { idTabelaSelecionada = id; });
}

// Rebuilds the price cards from precos, so it must be called after a change to that list or to
// tabPrecos, from which the table names come.
void ProdutoForm::buildPrecoRows()
{
    while (auto *item = _precoRowsLayout->takeAt(0)) {
        // Taking an item out of a layout does not delete its widget, so the card and its layout
        // item are freed separately.
        delete item->widget();
        delete item;
    }
    for (const auto &row : precos) {
        auto *card = new QFrame(_precoRowsLayout->parentWidget());
        card->setObjectName(QStringLiteral("precoCard"));
        card->setFrameShape(QFrame::StyledPanel);
        auto *h = new QHBoxLayout(card);
        auto *lines = new QVBoxLayout();
        // The dash remains when the branch is not in the employee's list, and it also stands in
        // for a branch without a trade name.
        QString filial = QStringLiteral("-");
        for (const auto &f : filiais)
            if (f.idFilial == row.idFilial) {
                filial = f.nomeFantasia.value_or(QStringLiteral("-"));
                break;
            }
        QString tabela = QStringLiteral("-");
        for (const auto &t : tabPrecos)
            if (t.idTabelaPreco == row.idTabelaPreco) {
                tabela = t.nomeTabela;
                break;
            }
        // The price is rounded for display only and uses a dot whatever the locale: 12.5 appears
        // as "Preço: R$ 12.50". The row keeps the full value, and that is what gets saved.
        for (const QString &text : {QStringLiteral("Filial: ") + filial, QStringLiteral("Tabela: ") + tabela,
                                    QStringLiteral("Preço: R$ ") + QString::number(row.preco, 'f', 2)}) {
            auto *label = new QLabel(text, card);
            label->setObjectName(QStringLiteral("precoLine"));
            lines->addWidget(label);
        }
        h->addLayout(lines, 1);
        auto *excluir = iconButton('x', QStringLiteral("Excluir preço"), QStringLiteral("excluirPrecoButton"), card);
        h->addWidget(excluir, 0, Qt::AlignVCenter);
        // The ids are copied because row refers into precos, which may have changed by the time
        // the button is clicked.
        const int idFilial = row.idFilial, idTabela = row.idTabelaPreco;
        connect(excluir, &QToolButton::clicked, this, [this, idFilial, idTabela] { launch(excluirPreco(idFilial, idTabela)); });
        _precoRowsLayout->addWidget(card);
    }
}

// Removes a price after confirmation. The change is local: the server learns of it when the
// product is saved, because the body carries the list of prices that remain.
QCoro::Task<> ProdutoForm::excluirPreco(int idFilial, int idTabelaPreco)
{
    QPointer<ProdutoForm> self(this);
    const bool confirmado = co_await askConfirm(this, QStringLiteral("Deseja realmente excluir o preço desta filial?"));
    // The form may have been closed while the question was open, so self is tested before precos
    // is touched.
    if (!self || !confirmado)
        co_return;
    const auto desta = [idFilial, idTabelaPreco](const PrecoRow &r) {
        return r.idFilial == idFilial && r.idTabelaPreco == idTabelaPreco;
    };
    // Searching by ids, and not by a position remembered earlier, still finds the right row if the
    // list changed during the question.
    precos.removeIf(desta);
    buildPrecoRows();
}

// Adds the entered price to the list, or replaces the one already stored for the same branch and
// table. Nothing is sent until the product is saved.
QCoro::Task<> ProdutoForm::adicionarPreco()
{
    const QString texto = _preco->text();
    if (!idFilialSelecionada || !idTabelaSelecionada || texto.isEmpty()) {
        co_await showErrorModal(this, QStringLiteral("Preencha todos os campos para adicionar um preço ao produto!"));
        co_return;
    }
    const auto valor = Money::parseDecimal(texto);
    // Zero is accepted as a price; negative numbers and text that does not parse are refused.
    if (!valor || *valor < 0) {
        co_await showErrorModal(this, QStringLiteral("Preço inválido!"));
        co_return;
    }
    const int idFilial = *idFilialSelecionada, idTabela = *idTabelaSelecionada;
    const auto desta = [idFilial, idTabela](const PrecoRow &r) { return r.idFilial == idFilial && r.idTabelaPreco == idTabela; };
    auto it = std::find_if(precos.begin(), precos.end(), desta);
    // If branch 2 with table 7 is listed at 10.00 and 12.50 is entered for it, the existing row
    // becomes 12.50 and no second row appears. This keeps each pair unique, which excluirPreco
    // relies on to find one row.
    if (it != precos.end())
        it->preco = *valor;
    else
        precos.append({*idFilialSelecionada, *idTabelaSelecionada, *valor});
    // Clearing the members before the redraw is what resets the combos. With no branch selected,
    // the table list also becomes empty.
    idFilialSelecionada.reset();
    idTabelaSelecionada.reset();
    _preco->clear();
    redrawCombos();
    buildPrecoRows();
}

// Lays out the tax tab. The combos are created empty here and filled by redrawCombos; the text
// fields already hold their values from valoresIniciais.
QWidget *ProdutoForm::_buildImpostoGeral()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("impostoGeral"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(4, 8, 12, 8);
    column->setSpacing(10);

    column->addWidget(heading(QStringLiteral("Tributação ICMS"), page));
    column->addWidget(sideBySide(labelled(QStringLiteral("ICMS"), _icms, page), labelled(QStringLiteral("NCM"), _ncm, page), page));
    column->addWidget(sideBySide(labelled(QStringLiteral("IVA"), _iva, page), labelled(QStringLiteral("CEST"), _cest, page), page));
    column->addWidget(sideBySide(labelled(QStringLiteral("% Combate à Pobreza"), _fcp, page),
                                 labelled(QStringLiteral("% Redução Base ICMS"), _reducaoBase, page), page));

    column->addWidget(heading(QStringLiteral("CBS/IBS"), page));
    _cbsCst = dropDown(QStringLiteral("cbsCstCombo"));
    column->addWidget(labelled(QStringLiteral("CST CBS"), _cbsCst, page));
    _cbsClassificacao = dropDown(QStringLiteral("cbsClassificacaoCombo"));
    column->addWidget(labelled(QStringLiteral("CBS Classificação"), _cbsClassificacao, page));
    column->addWidget(labelled(QStringLiteral("Aliquota Cbs"), _aliquotaCbs, page));
    column->addWidget(labelled(QStringLiteral("Aliquota Ibs Estadual"), _aliquotaIbsEstadual, page));
    column->addWidget(labelled(QStringLiteral("Aliquota Ibs Municipal"), _aliquotaIbsMunicipal, page));

    column->addWidget(heading(QStringLiteral("CFOP e CST"), page));
    _cfopEstadual = dropDown(QStringLiteral("cfopEstadualCombo"));
    column->addWidget(labelled(QStringLiteral("CFOP Estadual"), _cfopEstadual, page));
    _cfopInterEstadual = dropDown(QStringLiteral("cfopInterEstadualCombo"));
    column->addWidget(labelled(QStringLiteral("CFOP Interestadual"), _cfopInterEstadual, page));
    _csosn = dropDown(QStringLiteral("csosnCombo"));
    column->addWidget(labelled(QStringLiteral("CSOSN"), _csosn, page));
    _cstIcms = dropDown(QStringLiteral("cstIcmsCombo"));
    column->addWidget(labelled(QStringLiteral("CST ICMS"), _cstIcms, page));
    _origemIcms = dropDown(QStringLiteral("origemIcmsCombo"));
    column->addWidget(labelled(QStringLiteral("Origem do ICMS"), _origemIcms, page));

    column->addWidget(heading(QStringLiteral("IPI"), page));
    _ipi = dropDown(QStringLiteral("ipiCombo"));
    column->addWidget(labelled(QStringLiteral("Situação Tributária do IPI"), _ipi, page));
    column->addWidget(labelled(QStringLiteral("Alíquota de IPI (%)"), _aliquotaIpi, page));

    column->addWidget(heading(QStringLiteral("PIS / COFINS"), page));
    _pis = dropDown(QStringLiteral("pisCombo"));
    column->addWidget(labelled(QStringLiteral("Situação Tributária do PIS"), _pis, page));
    column->addWidget(labelled(QStringLiteral("Alíquota de PIS (%)"), _aliquotaPis, page));
    _cofins = dropDown(QStringLiteral("cofinsCombo"));
    column->addWidget(labelled(QStringLiteral("Situação Tributária do COFINS"), _cofins, page));
    column->addWidget(labelled(QStringLiteral("Alíquota de COFINS (%)"), _aliquotaCofins, page));
    column->addStretch();

    // Each choice is kept in the member that the body sends.
    const auto texto = [this](QComboBox *combo, std::optional<QString> &valor) {
        // The reference outlives this helper because it is bound to a member of the form, not to
        // the parameter. Only members may be passed in for that reason.
        FormKit::onChosen<QString>(combo, this, [&valor](QString v) { valor = v; });
    };
    const auto numero = [this](QComboBox *combo, std::optional<int> &valor) {
        FormKit::onChosen<int>(combo, this, [&valor](int v) { valor = v; });
    };
    FormKit::onChosen<QString>(_cbsCst, this, [this](QString v) {
        // The classifications are filtered by this code, so the new value must be stored before
        // the redraw reads it.
        cbsCst = v;
        redrawCombos();
    });
    texto(_cbsClassificacao, cbsClassificacao);
    texto(_cfopEstadual, cfopEstadual);
    texto(_cfopInterEstadual, cfopInterEstadual);
    numero(_csosn, idCsosn);
    numero(_cstIcms, idSituacaoIcms);
    numero(_origemIcms, idOrigemIcms);
    numero(_ipi, idIpi);
    numero(_pis, idPis);
    numero(_cofins, idCofins);
    return page;
}

// Copies state in one direction, from the lists and choice members into the combos. It touches
// combos of both tabs, so both must be built before the first call. Calling it again is how a
// newly loaded list or a cleared choice becomes visible.
void ProdutoForm::redrawCombos()
{
    FormKit::Choices<int> unidades;
    for (const auto &u : undVendas)
        unidades.append({u.unidade, u.idUnidade});
    FormKit::fill(_undVenda, unidades, idUndVenda);

    FormKit::Choices<int> lojas;
    for (const auto &f : filiais)
        lojas.append({f.nomeFantasia.value_or(QString()), f.idFilial});
    FormKit::fill(_filial, lojas, idFilialSelecionada);
    FormKit::Choices<int> tabelas;
    // With no branch chosen the table list is deliberately left empty; otherwise it holds the
    // tables of that branch.
    if (idFilialSelecionada)
        for (const auto &t : tabPrecos)
            if (t.idFilial == *idFilialSelecionada)
                tabelas.append({t.nomeTabela, t.idTabelaPreco});
    FormKit::fill(_tabela, tabelas, idTabelaSelecionada);

    FormKit::Choices<QString> csts;
    for (const auto &c : impostos.cbsCts)
        csts.append({orSemDescricao(c.descricaoCst), c.codigoCst.value_or(QString())});
    FormKit::fill(_cbsCst, csts, cbsCst);
    FormKit::Choices<QString> classes;
    // Both sides are optionals, and two empty ones compare equal. With a code chosen, only
    // classifications of that same code are listed; with none chosen, only those that carry no
    // code.
    for (const auto &c : impostos.cbsClassTrib)
        if (c.codigoCst == cbsCst)
            classes.append({orSemDescricao(c.descricaoClassificacao), c.codigoClassificacao.value_or(QString())});
    FormKit::fill(_cbsClassificacao, classes, cbsClassificacao);

    // The values in the next call are matched by position, so both lists must keep the same order:
    // CFOPs, CSOSN, CST, origin, IPI, PIS, COFINS.
    const CombosImpostos::Combos combos{_cfopEstadual, _cfopInterEstadual, _csosn, _cstIcms, _origemIcms, _ipi, _pis, _cofins};
    CombosImpostos::preencher(combos, impostos,
                              {cfopEstadual, cfopInterEstadual, idCsosn, idSituacaoIcms, idOrigemIcms, idIpi, idPis, idCofins});
}

// Loads the sales units. getImpostos and getTabPrecos follow the same pattern: read, check that
// the form still exists, store, redraw, and report a failure after the try block.
QCoro::Task<> ProdutoForm::getUndVendas()
{
    QPointer<ProdutoForm> self(this);
    // C++ does not allow co_await inside a catch handler, so the failure is noted here and the
    // message is shown afterwards.
    bool falhou = false;
    try {
        const auto content = co_await HttpService().get(QStringLiteral("produtos/UndVendas"));
        // Entries are collected in a local list first. If one of them cannot be read, the
        // exception leaves undVendas as it was instead of half filled.
        QList<UndVenda> lidas;
        for (const auto &item : content) {
            const auto &o = JsonRead::object(item, "undVenda");
            lidas.append({JsonRead::reqInt(o, "idUnidade"), JsonRead::reqText(o, "unidade")});
        }
        if (!self)
            co_return;
        undVendas = lidas;
        redrawCombos();
    } catch (const std::exception &e) {
        qDebug().noquote() << "produtos/UndVendas:" << errorText(e);
        falhou = true;
    }
    if (falhou && self)
        co_await showErrorModal(this, QStringLiteral("Ocorreu um erro ao buscar as unidades de venda"));
}

// The tax lists arrive together in one object, which feeds the CBS combos and those filled by
// CombosImpostos.
QCoro::Task<> ProdutoForm::getImpostos()
{
    QPointer<ProdutoForm> self(this);
    bool falhou = false;
    try {
        auto lidos = co_await Impostos::load();
        if (!self)
            co_return;
        impostos = std::move(lidos);
        redrawCombos();
    } catch (const std::exception &e) {
        qDebug().noquote() << "Impostos/Impostos:" << errorText(e);
        falhou = true;
    }
    if (falhou && self)
        co_await showErrorModal(this, QStringLiteral("Ocorreu um erro ao buscar os impostos"));
}

QCoro::Task<> ProdutoForm::getTabPrecos()
{
    QPointer<ProdutoForm> self(this);
    bool falhou = false;
    try {
        const auto content = co_await HttpService().get(QStringLiteral("TabelaPreco/TabelaPreco"));
        QList<TabelaPreco> lidas;
        // Looping over a JSON null would yield an empty list, and over an object its values. The
        // explicit test turns such a reply into a reported error instead.
        if (!content.is_array())
            throw AppError(QStringLiteral("tabelas de preço: lista esperada"));
        for (const auto &item : content)
            lidas.append(TabelaPreco::fromJson(item));
        if (!self)
            co_return;
        tabPrecos = lidas;
        redrawCombos();
        // The price cards show table names, so they are rebuilt as well; names shown as "-" until
        // now are resolved here.
        buildPrecoRows();
    } catch (const std::exception &e) {
        qDebug().noquote() << "TabelaPreco/TabelaPreco:" << errorText(e);
        falhou = true;
    }
    if (falhou && self)
        co_await showErrorModal(this, QStringLiteral("Ocorreu um erro ao buscar as tabelas de precos"));
}

// Returns the message of the first check that fails, or nothing when the form can be saved. It
// also changes the form: empty bar-code fields are removed and the NCM loses its punctuation, so
// corpoProduto must be called after it.
std::optional<QString> ProdutoForm::primeiraFalha()
{
    // Empty bar-code fields go, even when a later check fails.
    for (auto *field : QList<QLineEdit *>(_codBarras))
        if (field->text().isEmpty()) {
            // The loop walks a copy of the list, which is why entries can be removed from the
            // member here. The pointer leaves the list before its widget is deleted.
            _codBarras.removeAll(field);
            delete field->parentWidget();
        }
    renumberCodBarras();

    // A rate that is typed but does not read as a number would go as null and wipe the
    // stored rate: it is refused, naming its field. An empty field still sends null.
    const auto taxasNumericas = [this]() -> std::optional<QString> {
        // A new rate field has to be added to this list; otherwise unreadable text in it would be
        // sent as null.
        const QList<QLineEdit *> taxas = {_icms, _iva, _fcp, _reducaoBase, _aliquotaCbs, _aliquotaIbsEstadual,
                                          _aliquotaIbsMunicipal, _aliquotaIpi, _aliquotaPis, _aliquotaCofins};
        for (const auto *field : taxas)
            if (!field->text().trimmed().isEmpty() && !Money::parseDecimal(field->text()))
                return QStringLiteral("O campo \"") + field->accessibleName() + QStringLiteral("\" deve ser numérico!");
        return std::nullopt;
    };
    const auto codigosNumericos = [this] {
        // A product without bar codes passes, since there is nothing to check. Empty fields are
        // already gone by now.
        for (const auto *field : _codBarras)
            if (field->text().size() > 50 || !Money::isWholeNumber(field->text()))
                return false;
        return true;
    };
    // A CFOP that is present but empty counts as not chosen.
    const auto escolhido = [](const std::optional<QString> &v) { return v && !v->isEmpty(); };
    // Order decides which message appears and what the later checks see. The NCM is stripped
    // before its length is tested: "1234.56.78" has 10 characters and would fail, but becomes
    // "12345678" and fits the limit of 8. A sales unit with id 0 counts as not chosen, whereas the
    // tax ids merely have to be present. The chain finishes inside this expression, so the lambdas
    // may refer to locals.
    return FormKit::Checks()
        .require([this] { return idUndVenda && *idUndVenda != 0; }, QStringLiteral("Selecione uma unidade de venda!"))
        .require([this] { return !_nome->text().isEmpty(); }, QStringLiteral("Preencha o nome do produto!"))
        .require([this] { return !_ncm->text().isEmpty(); }, QStringLiteral("Preencha o NCM do produto!"))
        .add([this]() -> std::optional<QString> {
            // The NCM is kept and sent without its punctuation.
            _ncm->setText(_ncm->text().remove(QLatin1Char('.')).remove(QLatin1Char('-')));
            return std::nullopt;
        })
        .require([this] { return _nome->text().size() <= 250; },
                 QStringLiteral("O nome do produto deve ter no máximo 250 caracteres!"))
        .require([this] { return _ncm->text().size() <= 8; }, QStringLiteral("O NCM do produto deve ter no máximo 8 caracteres!"))
        .require([this] { return Money::isWholeNumber(_ncm->text()); }, QStringLiteral("O NCM do produto deve ser numérico!"))
        .require(codigosNumericos, QStringLiteral("Os códigos de barras devem ser numéricos e ter no máximo 50 caracteres!"))
        .require([&] { return escolhido(cfopEstadual) && escolhido(cfopInterEstadual); },
                 QStringLiteral("Selecione um CFOP estadual e um CFOP internacional!"))
        .require([this] { return idCsosn.has_value(); }, QStringLiteral("Selecione um CSOSN!"))
        .require([this] { return idSituacaoIcms.has_value(); }, QStringLiteral("Selecione um CST!"))
        .require([this] { return idOrigemIcms.has_value(); }, QStringLiteral("Selecione uma origem do ICMS!"))
        .require([this] { return idIpi.has_value(); }, QStringLiteral("Selecione uma situação do IPI!"))
        .require([this] { return idPis.has_value(); }, QStringLiteral("Selecione uma situação do PIS!"))
        .require([this] { return idCofins.has_value(); }, QStringLiteral("Selecione uma situação do COFINS!"))
        .add(taxasNumericas)
        .firstFailure();
}

// Builds the body shared by creating and updating. It reads the fields as they are and checks
// nothing, so it relies on primeiraFalha having passed. Choices that are not set and rates left
// empty go as null.
nlohmann::ordered_json ProdutoForm::corpoProduto() const
{
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    const auto &funcionario = AppController::instance().funcionario;
    body["nomeProduto"] = _nome->text().toUpper().toStdString();
    body["idUndVenda"] = orNull(idUndVenda);
    // Both branches are converted to the JSON type because the conditional operator needs one
    // common type for a number and a null.
    body["idFuncionario"] = funcionario ? nlohmann::ordered_json(funcionario->idFuncionario) : nlohmann::ordered_json(nullptr);
    body["ncm"] = _ncm->text().toStdString();
    body["valorAliquotaIcms"] = decimalOrNull(_icms);
    body["idSituacaoIcms"] = orNull(idSituacaoIcms);
    body["idOrigemIcms"] = orNull(idOrigemIcms);
    body["idPis"] = orNull(idPis);
    body["idIpi"] = orNull(idIpi);
    body["idCofins"] = orNull(idCofins);
    body["idCsosn"] = orNull(idCsosn);
    body["iva"] = decimalOrNull(_iva);
    body["aliquotaIpi"] = decimalOrNull(_aliquotaIpi);
    body["cfopEstadual"] = orNull(cfopEstadual);
    body["cfopInterEstadual"] = orNull(cfopInterEstadual);
    body["aliquotaPis"] = decimalOrNull(_aliquotaPis);
    body["aliquotaCofins"] = decimalOrNull(_aliquotaCofins);
    // Sent as text even when empty, so a blank CEST goes as "" and not as null.
    body["cest"] = _cest->text().toStdString();
    body["aliquotaFundoCombatePobreza"] = decimalOrNull(_fcp);
    body["aliquotaReducaoBaseIcms"] = decimalOrNull(_reducaoBase);
    // Starting from an explicit array makes a product without bar codes send [] instead of null.
    // The price list below does the same.
    auto codigos = nlohmann::ordered_json::array();
    for (const auto *field : _codBarras)
        codigos.push_back(field->text().toStdString());
    body["codBarras"] = codigos;
    auto precoFilial = nlohmann::ordered_json::array();
    for (const auto &row : precos) {
        nlohmann::ordered_json item = nlohmann::ordered_json::object();
        item["idFilial"] = row.idFilial;
        item["idTabelaPreco"] = row.idTabelaPreco;
        item["preco"] = row.preco;
        precoFilial.push_back(item);
    }
    body["precoFilial"] = precoFilial;
    body["cbsCst"] = orNull(cbsCst);
    body["cbsClassificacao"] = orNull(cbsClassificacao);
    body["cbsAliquota"] = decimalOrNull(_aliquotaCbs);
    body["ibsEstadualAliquota"] = decimalOrNull(_aliquotaIbsEstadual);
    body["ibsMunicipalAliquota"] = decimalOrNull(_aliquotaIbsMunicipal);
    return body;
}

// Runs the save in stages: local checks, the NCM check on the server, then the request itself. A
// failure at one stage ends the run with a message and leaves the form open with its input.
QCoro::Task<> ProdutoForm::salvar()
{
    // A second click while a save is running is dropped, so the product is not sent twice.
    if (salvando())
        co_return;
    if (const auto erro = primeiraFalha()) {
        co_await showErrorModal(this, *erro);
        co_return;
    }
    QPointer<ProdutoForm> self(this);
    auto espera = showLoadingModal(this);
    _esperaSalvar = espera.dialog();
    // Starts as failed and is cleared only after an answer was read, so an exception needs no
    // handling beyond the log. The two flags separate three outcomes: no answer, code refused,
    // code accepted.
    bool ncmFalhou = true;
    bool ncmValido = false;
    try {
        const QString ncmPath = ApiQuery(QStringLiteral("Impostos/ncm")).add("ncm", _ncm->text());
        const auto valido = co_await HttpService().get(ncmPath);
        if (!self)
            co_return;
        // A reply that is not a boolean counts as an invalid NCM, not as a failed request.
        ncmValido = valido.is_boolean() && valido.get<bool>();
        ncmFalhou = false;
    } catch (const std::exception &e) {
        qDebug().noquote() << "Impostos/ncm:" << errorText(e);
    }
    // self needs no test here: ncmFalhou is cleared only after the form was found to exist.
    if (!ncmFalhou && !ncmValido) {
        espera.close();
        co_await showErrorModal(this, QStringLiteral("NCM inválido!"));
        co_return;
    }
    if (ncmFalhou) {
        espera.close();
        // This path can be reached after the form was closed, because the exception skips the test
        // inside the try block. The wait dialog handle is a local and can be closed regardless.
        if (self)
            co_await showErrorModal(this, QStringLiteral("Ocorreu um erro ao tentar buscar o NCM"));
        co_return;
    }

    // Whether a product was passed in decides the method, the path and the error text: POST
    // without an id, or PUT with idProduto in the query.
    const bool novo = !produto;
    const QString caminho = novo ? QStringLiteral("produtos/Produtos")
                                 : ApiQuery(QStringLiteral("produtos/Produtos")).add("idProduto", produto->idProduto).toString();
    // The body is built at this point, after the NCM answer, from what the fields hold now.
    FormSave::Request pedido(novo ? FormSave::Method::post : FormSave::Method::put, caminho, corpoProduto(),
                             novo ? QStringLiteral("Ocorreu um erro ao tentar salvar o produto")
                                  : QStringLiteral("Ocorreu um erro ao tentar atualizar o produto"));
    FormSave::Reader semLeitura;
    // The handle is moved along, so the wait dialog opened for the NCM check is handed to the save
    // request instead of being closed and reopened. espera must not be used after this line.
    const auto salvo = co_await FormSave::save(this, std::move(pedido), std::move(semLeitura), std::move(espera));
    // Closes the form only after a successful save. done() emits finished, which runs the caller's
    // onClose and schedules the deletion set up in open().
    if (self && salvo)
        done(QDialog::Accepted);
}
