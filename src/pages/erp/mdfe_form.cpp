/*
 * Shows the form that creates or edits an MDF-e and posts it. The widgets write what the user
 * enters into _estado, the MdfeRegras functions apply the rules to it, and the redesenhar methods
 * copy it back to the screen, so _estado and not the widgets is what gets validated and sent.
 * montar creates the widgets once and has to run before any redraw. UFs and cities arrive later
 * through coroutines, which check that the form still exists before they touch it. Saving
 * validates, locks the two save buttons, posts, and then either unlocks them or asks to be closed.
 */
#include "pages/erp/mdfe_form.h"

#include "core/app_error.h"
#include "pages/form_save.h"
#include "providers/app_controller.h"
#include "services/endereco_services.h"
#include "services/error_guard.h"
#include "widgets/bottom_sheet.h"
#include "widgets/date_picker.h"
#include "widgets/form_kit.h"
#include "widgets/form_kit_sheet.h"
#include "widgets/labelled_field.h"
#include "widgets/plain_controls.h"
#include "widgets/icons.h"
#include "widgets/modais.h"
#include "widgets/modal_dialog.h"
#include "widgets/multi_select_field.h"

#include <QComboBox>
#include <QDebug>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace R = MdfeRegras;

namespace {

const QString kErroUfs = QStringLiteral("Ocorreu um erro ao buscar as UFs");
const QString kErroCidades = QStringLiteral("Ocorreu um erro ao buscar as cidades");

// The five colours fill the markers in the order of the arg call: text %1, field %2, border %3,
// focus %4, muted %5. A focused field has a 2px border and 9px of padding against 1px and 10px
// otherwise; both add up to 11px, so the text does not shift when focus arrives.
QString folhaDeEstilo()
{
    const auto c = ModalDialog::coresCampos();
    const QString &text = c.texto, &field = c.campo, &border = c.borda, &focus = c.foco, &muted = c.suave;
    return QStringLiteral(
               "QLabel { color: %1; background: transparent; }"
               " QLabel#caption { font-size: 12px; color: %3; }"
               " QLineEdit { background: %2; color: %1; border: 1px solid %3;"
               " border-radius: 6px; padding: 0 10px; min-height: 34px; font-size: 14px; }"
               " QComboBox { font-size: 14px; }"
               " QLineEdit[readOnly=\"true\"] { background: %5; }"
               " QLineEdit:focus { border: 2px solid %4; padding: 0 9px; }"
               " QPushButton#verde { background: #2E7D32; color: white; border: none; border-radius: 19px;"
               " min-height: 40px; font-weight: 600; }"
               " QPushButton#verde:disabled { background: #A5C8A7; }"
               " QPushButton#vermelho { background: #C62828; color: white; border: none; border-radius: 19px;"
               " min-height: 40px; font-weight: 600; }"
               " QPushButton#adicionarChave { border: 1px solid %3; border-radius: 14px; min-height: 28px; padding: 0 12px; }"
               " QFrame#cidadeDescarrega, QFrame#condutor { background: %5; border-radius: 12px; }")
        .arg(text, field, border, focus, muted);
}

QWidget *campo(const QString &rotulo, QWidget *input) { return new FormKit::LabelledField(rotulo, input); }

QLineEdit *texto(const QString &objectName)
{
    auto *field = new QLineEdit;
    field->setObjectName(objectName);
    return field;
}

QComboBox *lista(const QString &objectName)
{
    auto *combo = new QComboBox;
    combo->setObjectName(objectName);
    // Together with the size policy below, this bases the width on 8 characters instead of the
    // longest option, so a long entry cannot stretch the sheet.
    combo->setMinimumContentsLength(8);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setPlaceholderText(QStringLiteral(" "));
    return combo;
}

QFrame *divisor()
{
    auto *linha = new QFrame;
    linha->setFrameShape(QFrame::HLine);
    linha->setStyleSheet(QStringLiteral("color: #CAC4D0;"));
    return linha;
}

// Places the widgets in one row with equal stretch, so two fields share the width evenly.
QWidget *lado(std::initializer_list<QWidget *> widgets)
{
    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    for (auto *w : widgets)
        h->addWidget(w, 1);
    return row;
}

// Empties a list's layout; rows are deleted later, as one of them may be running the handler
// that asked for this.
void limpar(QLayout *layout)
{
    // takeAt hands the item over to the caller, so the item is deleted here, while its widget goes
    // through deleteLater. The widget is hidden first because it stays a child of the form until
    // the event loop deletes it, and would otherwise still show among the new rows.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

template<class V>
FormKit::Choices<V> escolhas(const QList<QPair<QString, V>> &linhas)
{
    FormKit::Choices<V> c;
    for (const auto &[rotulo, valor] : linhas)
        c.append({rotulo, valor});
    return c;
}

QList<OpcaoMulti> opcoesDe(const EnderecoServices::Tabela &cidades)
{
    QList<OpcaoMulti> opcoes;
    for (const auto &[id, nome] : cidades)
        opcoes.append({id, nome});
    return opcoes;
}

// The state keeps city ids as qint64 and the multi-select field works with int, so an id must fit
// in an int to survive the trip.
QList<int> idsDe(const QList<qint64> &ids)
{
    QList<int> out;
    for (const qint64 id : ids)
        out.append(int(id));
    return out;
}

// The editor of one list of access keys: a field per key, with its delete button, and
// "Adicionar". It keeps its own copy of the keys and hands every change on at once.
class EditorChaves : public QWidget
{
public:
    EditorChaves(QString titulo, std::function<void(const QList<QString> &)> aoMudar, QList<QString> chaves)
        : _titulo(std::move(titulo)), _aoMudar(std::move(aoMudar)), _chaves(std::move(chaves))
    {
        setObjectName(QStringLiteral("editorChaves"));
        setAccessibleName(_titulo);
        auto *v = new QVBoxLayout(this);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(6);
        v->addWidget(FormKit::plainLabel(_titulo, this, {.objectName = QStringLiteral("tituloChaves"), .bold = true}));
        _linhas = new QVBoxLayout;
        _linhas->setSpacing(6);
        v->addLayout(_linhas);
        auto *adicionar = new QPushButton(Icons::mais(), QStringLiteral("Adicionar"), this);
        adicionar->setObjectName(QStringLiteral("adicionarChave"));
        adicionar->setAccessibleName(QStringLiteral("Adicionar ") + _titulo);
        adicionar->setAutoDefault(false);
        adicionar->setCursor(Qt::PointingHandCursor);
        auto *h = new QHBoxLayout;
        h->addWidget(adicionar);
        h->addStretch(1);
        v->addLayout(h);
        // The new key starts empty and is handed on at once, so the owner's list has as many
        // entries as there are fields even before anything is typed. The rows are rebuilt before
        // the focus moves, because the field to focus does not exist until then.
        connect(adicionar, &QPushButton::clicked, this, [this] {
            _chaves.append(QString());
            _aoMudar(_chaves);
            montarLinhas();
            if (auto *ultimo = _campos.value(_campos.size() - 1))
                ultimo->setFocus();
        });
        montarLinhas();
    }

private:
    // Rebuilds every row from _chaves. Each row's handlers hold the index it was built with, so
    // any change in the number of keys must come back through here. Deleting the second of A, B, C
    // leaves A, C, and C gets a new row with index 1 and the hint "#2".
    void montarLinhas()
    {
        limpar(_linhas);
        _campos.clear();
        for (int i = 0; i < _chaves.size(); ++i) {
            auto *row = new QWidget;
            auto *h = new QHBoxLayout(row);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(6);
            const QString dica = _titulo + QStringLiteral(" #") + QString::number(i + 1);
            auto *field = new QLineEdit(_chaves.at(i), row);
            field->setObjectName(QStringLiteral("chave"));
            field->setPlaceholderText(dica);
            field->setAccessibleName(dica);
            // textEdited fires for the user's typing only. Typing leaves the number of keys alone,
            // so the rows are not rebuilt and the field keeps its cursor and focus.
            connect(field, &QLineEdit::textEdited, this, [this, i](const QString &t) {
                if (i < _chaves.size()) {
                    _chaves[i] = t;
                    _aoMudar(_chaves);
                }
            });
            auto *excluir = FormKit::iconButton<QToolButton>(Icons::deletar(), QStringLiteral("Excluir ") + dica, row);
            excluir->setObjectName(QStringLiteral("excluirChave"));
            connect(excluir, &QToolButton::clicked, this, [this, i] {
                // A removed row lives on until the event loop deletes it, so its old index is
                // checked against the current list before use.
                if (i < _chaves.size()) {
                    _chaves.removeAt(i);
                    _aoMudar(_chaves);
                    // This deletes the row whose button is being clicked, which works because
                    // limpar defers the deletion until the handler has returned.
                    montarLinhas();
                }
            });
            h->addWidget(field, 1);
            h->addWidget(excluir);
            _linhas->addWidget(row);
            if (isVisible())
                row->show(); // at once, so that a new key's field can take the focus
            _campos.append(field);
        }
        // The number of rows decides the height, so the sheet is asked to fit again. While the
        // editor is being constructed it has no parent and is its own window, so the cast gives
        // null and nothing happens.
        if (auto *sheet = qobject_cast<BottomSheet *>(window()))
            sheet->fitContent();
    }

    QString _titulo;
    std::function<void(const QList<QString> &)> _aoMudar;
    QList<QString> _chaves;
    QVBoxLayout *_linhas = nullptr;
    QList<QLineEdit *> _campos;
};

} // namespace

// The order matters: a blank state comes first, a given manifest is loaded over it, montar then
// takes the first field texts from that state, and redesenhar fills in the rest. Without a current
// employee the branch list is empty, so there is no branch to choose.
MdfeForm::MdfeForm(std::optional<Mdfe> mdfe, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("mdfeForm"));
    QList<Filiais> filiais;
    if (const auto &f = AppController::instance().funcionario)
        filiais = f->filiais;
    _estado = R::novo(std::move(filiais), QDateTime::currentDateTime());
    if (mdfe)
        R::carregar(_estado, *mdfe);
    montar();
    redesenhar();
}

QCoro::Task<> MdfeForm::show(QWidget *context, std::optional<Mdfe> mdfe)
{
    auto *form = new MdfeForm(std::move(mdfe));
    co_await FormKit::showInSheet(context, form, QStringLiteral("mdfeSheet"), QStringLiteral("MDF-e"));
}

// Starts the three loads without waiting for one another. A city load whose UF is not set yet ends
// at once, so for such a side the cities are fetched only when the user picks a UF.
void MdfeForm::initState()
{
    launch(getUfs());
    launch(getCidadesIni());
    launch(getCidadesFim());
}

// --- Tables ------------------------------------------------------------------------------

QCoro::Task<> MdfeForm::getUfs()
{
    // The form can be closed while the request runs. The pointer then turns null, and the
    // coroutine must leave without using any member.
    QPointer<MdfeForm> self(this);
    bool falhou = false;
    try {
        auto tabela = co_await EnderecoServices::listaUfs();
        if (!self)
            co_return;
        _estado.ufs = std::move(tabela);
        redesenhar();
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("getUfs: ") + errorText(e);
        // A coroutine cannot co_await inside a catch block, so the failure is only noted here and
        // the modal is shown after the block.
        falhou = true;
    }
    if (falhou && self)
        co_await showErrorModal(this, kErroUfs);
}

QCoro::Task<> MdfeForm::getCidadesIni() { return carregarCidades(true); }

QCoro::Task<> MdfeForm::getCidadesFim() { return carregarCidades(false); }

// Loads the cities of the loading UF when inicio is true, of the unloading UF otherwise. The UF is
// copied before the wait and compared after it: if SP is chosen and then RJ, the SP reply finds RJ
// in the state and is dropped, whichever reply comes first.
QCoro::Task<> MdfeForm::carregarCidades(bool inicio)
{
    QPointer<MdfeForm> self(this);
    const std::optional<QString> uf = inicio ? _estado.ufIni : _estado.ufFim;
    if (!uf)
        co_return;
    bool falhou = false;
    try {
        auto tabela = co_await EnderecoServices::listaCidades(*uf);
        if (!self)
            co_return;
        // The cities of a UF chosen before the one chosen now change nothing.
        if ((inicio ? _estado.ufIni : _estado.ufFim) != uf)
            co_return;
        (inicio ? _estado.cidadesIni : _estado.cidadesFim) = std::move(tabela);
        redesenhar();
        // The unloading cards take their city names from this table. Cards built before it arrived
        // have an empty name, so they are built again; the keys already typed are in the state and
        // come back with them.
        if (!inicio)
            redesenharDescarrega();
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("getCidades: ") + errorText(e);
        falhou = true;
    }
    if (falhou && self)
        co_await showErrorModal(this, kErroCidades);
}

// --- Layout ------------------------------------------------------------------------------

void MdfeForm::montar()
{
    setStyleSheet(folhaDeEstilo());
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(24, 16, 24, 24);
    root->setSpacing(12);

    _filial = lista(QStringLiteral("filial"));
    FormKit::fill(_filial, escolhasDeFiliais(_estado.filiais), std::optional<int>());
    // The combo gives only the id, while the state keeps the whole branch record, so the record is
    // looked up here. The redraw then reveals the rest of the form.
    FormKit::onChosen<int>(_filial, this, [this](int id) {
        for (const auto &f : _estado.filiais)
            if (f.idFilial == id) {
                _estado.filialSelecionada = f;
                break;
            }
        redesenhar();
    });
    root->addWidget(campo(QStringLiteral("Filial"), _filial));

    _corpo = new QWidget(this);
    auto *corpo = new QVBoxLayout(_corpo);
    corpo->setContentsMargins(0, 0, 0, 0);
    corpo->setSpacing(12);
    root->addWidget(_corpo);

    _modal = lista(QStringLiteral("modal"));
    FormKit::fill(_modal, escolhas(R::modais()), _estado.modal);
    FormKit::onChosen<qint64>(_modal, this, [this](qint64 v) {
        _estado.modal = v;
        redesenhar();
    });
    corpo->addWidget(campo(QStringLiteral("Modal"), _modal));

    // The road section.
    _rodo = new QWidget(_corpo);
    auto *rodo = new QVBoxLayout(_rodo);
    rodo->setContentsMargins(0, 0, 0, 0);
    rodo->setSpacing(12);
    _placa = texto(QStringLiteral("placa"));
    _placa->setText(_estado.placaTexto);
    connect(_placa, &QLineEdit::textChanged, this, [this](const QString &t) { _estado.placaTexto = t; });
    _tara = texto(QStringLiteral("tara"));
    _tara->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    _tara->setText(_estado.taraTexto);
    connect(_tara, &QLineEdit::textChanged, this, [this](const QString &t) { _estado.taraTexto = t; });
    rodo->addWidget(lado({campo(QStringLiteral("Placa"), _placa), campo(QStringLiteral("Tara"), _tara)}));
    _tpRod = lista(QStringLiteral("tpRod"));
    FormKit::fill(_tpRod, escolhas(R::tiposVeiculo()), _estado.tpRod);
    FormKit::onChosen<QString>(_tpRod, this, [this](QString v) { _estado.tpRod = v; });
    _tpCar = lista(QStringLiteral("tpCar"));
    FormKit::fill(_tpCar, escolhas(R::tiposCarroceria()), _estado.tpCar);
    FormKit::onChosen<QString>(_tpCar, this, [this](QString v) { _estado.tpCar = v; });
    rodo->addWidget(lado({campo(QStringLiteral("Tipo de veículo"), _tpRod), campo(QStringLiteral("Tipo de carroceria"), _tpCar)}));
    _nomeCondutor = texto(QStringLiteral("nomeCondutor"));
    connect(_nomeCondutor, &QLineEdit::textChanged, this, [this](const QString &t) { _estado.nomeCondutorTexto = t; });
    _cpfCondutor = texto(QStringLiteral("cpfCondutor"));
    connect(_cpfCondutor, &QLineEdit::textChanged, this, [this](const QString &t) { _estado.cpfCondutorTexto = t; });
    auto *adicionarCondutor = FormKit::iconButton<QToolButton>(Icons::mais(), QStringLiteral("Adicionar condutor"), _rodo);
    adicionarCondutor->setObjectName(QStringLiteral("adicionarCondutor"));
    // When the driver is refused, both fields keep what was typed. When it is accepted, clearing
    // them also empties the two texts in the state, because their textChanged handlers run.
    connect(adicionarCondutor, &QToolButton::clicked, this, [this] {
        if (!R::adicionarCondutor(_estado))
            return;
        _nomeCondutor->clear();
        _cpfCondutor->clear();
        redesenharCondutores();
    });
    {
        auto *row = new QWidget;
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(12);
        h->addWidget(campo(QStringLiteral("Nome Condutor"), _nomeCondutor), 1);
        h->addWidget(campo(QStringLiteral("CPF Condutor"), _cpfCondutor), 1);
        h->addWidget(adicionarCondutor, 0, Qt::AlignBottom);
        rodo->addWidget(row);
    }
    _condutores = new QVBoxLayout;
    _condutores->setSpacing(6);
    rodo->addLayout(_condutores);
    corpo->addWidget(_rodo);

    _dataEmissao = texto(QStringLiteral("dataEmissao"));
    // The date cannot be typed: a tap opens the picker, and redesenhar writes the text from the
    // state.
    _dataEmissao->setReadOnly(true);
    FormKit::onTap(_dataEmissao, [this] { launch(escolherData()); });
    corpo->addWidget(campo(QStringLiteral("Data Emissão"), _dataEmissao));

    _ufIni = lista(QStringLiteral("ufIni"));
    // The state must have the new UF before the load starts, because carregarCidades reads it from
    // there and not from the combo.
    FormKit::onChosen<QString>(_ufIni, this, [this](QString sigla) {
        R::escolherUfIni(_estado, sigla);
        redesenhar();
        launch(getCidadesIni());
    });
    corpo->addWidget(campo(QStringLiteral("UF do carregamento"), _ufIni));
    _cidadesIni = new MultiSelectField({QStringLiteral("Cidades do carregamento"), QStringLiteral("Cidades"), true}, _corpo);
    _cidadesIni->setObjectName(QStringLiteral("cidadesCarregamento"));
    // The confirmed ids are the complete selection, so they replace the previous list instead of
    // adding to it.
    connect(_cidadesIni, &MultiSelectField::confirmado, this, [this](const QList<int> &ids) {
        _estado.municipiosCarrega.clear();
        for (const int id : ids)
            _estado.municipiosCarrega.append(id);
        redesenhar();
    });
    corpo->addWidget(_cidadesIni);

    _ufFim = lista(QStringLiteral("ufFim"));
    FormKit::onChosen<QString>(_ufFim, this, [this](QString sigla) {
        R::escolherUfFim(_estado, sigla);
        redesenhar();
        launch(getCidadesFim());
    });
    corpo->addWidget(campo(QStringLiteral("UF do descarregamento"), _ufFim));
    _cidadesFim =
        new MultiSelectField({QStringLiteral("Cidades do descarregamento"), QStringLiteral("Selecionar Cidades"), true}, _corpo);
    _cidadesFim->setObjectName(QStringLiteral("cidadesDescarregamento"));
    // Unlike the loading cities, each unloading city carries its own lists of keys, so the new
    // selection goes through the rules and the cards are built again along with the usual redraw.
    connect(_cidadesFim, &MultiSelectField::confirmado, this, [this](const QList<int> &ids) {
        QList<qint64> escolhidas;
        for (const int id : ids)
            escolhidas.append(id);
        R::confirmarCidadesFim(_estado, escolhidas);
        redesenharDescarrega();
        redesenhar();
    });
    corpo->addWidget(_cidadesFim);
    _descarrega = new QVBoxLayout;
    _descarrega->setSpacing(8);
    corpo->addLayout(_descarrega);

    _unidade = lista(QStringLiteral("unidade"));
    FormKit::fill(_unidade, escolhas(R::unidades()), _estado.unidadeCarga);
    FormKit::onChosen<qint64>(_unidade, this, [this](qint64 v) { _estado.unidadeCarga = v; });
    corpo->addWidget(campo(QStringLiteral("Unidade de medidas"), _unidade));
    _valorTotal = texto(QStringLiteral("valorTotal"));
    _valorTotal->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    _valorTotal->setText(_estado.valorTotalTexto);
    connect(_valorTotal, &QLineEdit::textChanged, this, [this](const QString &t) { _estado.valorTotalTexto = t; });
    corpo->addWidget(campo(QStringLiteral("Valor total da carga"), _valorTotal));
    _pesoBruto = texto(QStringLiteral("pesoBruto"));
    _pesoBruto->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    _pesoBruto->setText(_estado.pesoBrutoTexto);
    connect(_pesoBruto, &QLineEdit::textChanged, this, [this](const QString &t) { _estado.pesoBrutoTexto = t; });
    corpo->addWidget(campo(QStringLiteral("Peso bruto total da carga"), _pesoBruto));

    root->addStretch(1);

    // The three buttons end the sheet: the sheet keeps them in view under the content.
    _acoes = new QWidget(this);
    _acoes->setObjectName(QStringLiteral("acoesMdfe"));
    // A style sheet reaches only a widget and its descendants. With its own copy the button row
    // keeps its look even when it is placed outside the form.
    _acoes->setStyleSheet(folhaDeEstilo());
    auto *acoes = new QVBoxLayout(_acoes);
    acoes->setContentsMargins(0, 0, 0, 0);
    acoes->setSpacing(12);
    acoes->addWidget(divisor());
    _transmitir = new QPushButton(QStringLiteral("Salvar e Transmitir Agora"), _acoes);
    _transmitir->setObjectName(QStringLiteral("verde"));
    connect(_transmitir, &QPushButton::clicked, this, [this] { launch(registrarNFe(true)); });
    _continuar = new QPushButton(QStringLiteral("Salvar e Continuar Depois"), _acoes);
    _continuar->setObjectName(QStringLiteral("verde"));
    connect(_continuar, &QPushButton::clicked, this, [this] { launch(registrarNFe(false)); });
    auto *cancelar = new QPushButton(QStringLiteral("Cancelar"), _acoes);
    cancelar->setObjectName(QStringLiteral("vermelho"));
    connect(cancelar, &QPushButton::clicked, this, &MdfeForm::fecharSolicitado);
    for (auto *b : {_transmitir, _continuar, cancelar}) {
        // In a dialog an auto-default button can be pressed by Enter from a text field; turning
        // this off keeps Enter from saving or cancelling the form.
        b->setAutoDefault(false);
        b->setCursor(Qt::PointingHandCursor);
        acoes->addWidget(b);
    }
    root->addWidget(_acoes);

    redesenharCondutores();
    redesenharDescarrega();
}

// Copies the state to the widgets that depend on a choice or on a loaded table, and can be called
// at any time after montar. It leaves out the driver rows and the unloading cards, which have
// redraws of their own, so a change to those lists must call these too.
void MdfeForm::redesenhar()
{
    {
        // The selection comes from the state here, so the combo's signals are held back to keep it
        // from looking like a new choice by the user.
        const QSignalBlocker block(_filial);
        FormKit::selectValue(_filial, _estado.filialSelecionada ? QVariant::fromValue(_estado.filialSelecionada->idFilial)
                                                               : QVariant());
    }
    _corpo->setVisible(_estado.filialSelecionada.has_value());
    FormKit::selectValue(_modal, FormKit::asVariant(_estado.modal));
    // The road section is shown for modal 1 only. Hiding it clears nothing, so what was typed
    // there is back when modal 1 is chosen again.
    _rodo->setVisible(_estado.modal == 1);
    _dataEmissao->setText(_estado.dataEmissaoTexto);

    // The abbreviation serves as both label and value, because the state refers to a UF by its
    // abbreviation and not by the table's id. Both combos are refilled on each redraw, as the
    // table arrives after the form is first drawn.
    FormKit::Choices<QString> ufs;
    for (const auto &[id, sigla] : _estado.ufs)
        ufs.append({sigla, sigla});
    FormKit::fill(_ufIni, ufs, _estado.ufIni);
    FormKit::fill(_ufFim, ufs, _estado.ufFim);

    // The city field appears only once its UF is chosen. The options are set before the selection,
    // so the selected ids have entries to refer to.
    _cidadesIni->setVisible(_estado.ufIni.has_value());
    _cidadesIni->setOpcoes(opcoesDe(_estado.cidadesIni));
    _cidadesIni->setSelecionados(idsDe(_estado.municipiosCarrega));
    _cidadesFim->setVisible(_estado.ufFim.has_value());
    _cidadesFim->setOpcoes(opcoesDe(_estado.cidadesFim));
    QList<qint64> fim;
    for (const auto &m : _estado.municipiosDescarrega)
        fim.append(m.idCidade);
    _cidadesFim->setSelecionados(idsDe(fim));

    if (auto *sheet = qobject_cast<BottomSheet *>(window()))
        sheet->fitContent();
}

// Rebuilds the driver rows from the state. Each delete button holds its row's index, so the list
// is redrawn after a removal to give the rows that follow their new positions.
void MdfeForm::redesenharCondutores()
{
    limpar(_condutores);
    for (int i = 0; i < _estado.condutores.size(); ++i) {
        const auto &c = _estado.condutores.at(i);
        auto *row = new QFrame;
        row->setObjectName(QStringLiteral("condutor"));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(12, 6, 6, 6);
        auto *textos = new QVBoxLayout;
        textos->setSpacing(0);
        textos->addWidget(FormKit::plainLabel(c.nome, row, {.objectName = QStringLiteral("nomeCondutor"), .bold = true}));
        textos->addWidget(FormKit::plainLabel(c.cpf, row, {.objectName = QStringLiteral("cpfCondutor")}));
        h->addLayout(textos, 1);
        auto *excluir = FormKit::iconButton<QToolButton>(Icons::deletar(), QStringLiteral("Excluir condutor ") + c.nome, row);
        excluir->setObjectName(QStringLiteral("excluirCondutor"));
        connect(excluir, &QToolButton::clicked, this, [this, i] {
            // The old row can outlive the redraw until the event loop deletes it, so its index is
            // checked first.
            if (i < _estado.condutores.size()) {
                _estado.condutores.removeAt(i);
                redesenharCondutores();
            }
        });
        h->addWidget(excluir, 0, Qt::AlignVCenter);
        _condutores->addWidget(row);
    }
    if (auto *sheet = qobject_cast<BottomSheet *>(window()))
        sheet->fitContent();
}

// Builds one card for each unloading city, with three key editors that start from the keys in the
// state. The editors hand on each change as it is made, so rebuilding the cards loses no typed
// key.
void MdfeForm::redesenharDescarrega()
{
    limpar(_descarrega);
    for (int i = 0; i < _estado.municipiosDescarrega.size(); ++i) {
        const auto &m = _estado.municipiosDescarrega.at(i);
        const qint64 idCidade = m.idCidade;
        auto *card = new QFrame;
        card->setObjectName(QStringLiteral("cidadeDescarrega"));
        auto *v = new QVBoxLayout(card);
        v->setContentsMargins(12, 8, 12, 12);
        v->setSpacing(8);
        // The name is missing while the city table has not arrived or does not hold this id; the
        // card then shows the label "Cidade: " alone.
        const auto nome = EnderecoServices::textoDe(_estado.cidadesFim, int(idCidade));
        v->addWidget(FormKit::plainLabel(QStringLiteral("Cidade: ") + nome.value_or(QString()), card,
                                         {.objectName = QStringLiteral("nomeCidade"), .bold = true}));
        // Each editor writes into the entry of its city, wherever that entry stands now.
        auto gravar = [this, idCidade](QList<QString> MdfeMunicipioDescarrega::*lista) {
            // The pointer to member picks which of the three lists to write, so one function
            // serves all the editors. The city is found by id on each change, as an index or a
            // reference could go stale when the selection changes; if the city is no longer there,
            // nothing is written.
            return [this, idCidade, lista](const QList<QString> &chaves) {
                for (auto &entrada : _estado.municipiosDescarrega)
                    if (entrada.idCidade == idCidade) {
                        entrada.*lista = chaves;
                        break;
                    }
            };
        };
        v->addWidget(_buildTextListInput(QStringLiteral("Chaves CTes"), gravar(&MdfeMunicipioDescarrega::chCtes), m.chCtes));
        v->addWidget(_buildTextListInput(QStringLiteral("Chaves NFes"), gravar(&MdfeMunicipioDescarrega::chNFes), m.chNFes));
        v->addWidget(_buildTextListInput(QStringLiteral("Chaves MDFes"), gravar(&MdfeMunicipioDescarrega::chMDFes), m.chMDFes));
        _descarrega->addWidget(card);
    }
    if (auto *sheet = qobject_cast<BottomSheet *>(window()))
        sheet->fitContent();
}

QWidget *MdfeForm::_buildTextListInput(const QString &title, std::function<void(const QList<QString> &)> onChanged,
                                       const QList<QString> &keys)
{
    return new EditorChaves(title, std::move(onChanged), keys);
}

// --- Actions -----------------------------------------------------------------------------

QCoro::Task<> MdfeForm::escolherData()
{
    QPointer<MdfeForm> self(this);
    DatePickerOptions opcoes;
    // No starting date is given, and the choice is limited to the years from 2000 up to the first
    // day of 3000.
    opcoes.okAfterChoice = true;
    const auto dia =
        co_await showDatePicker(this, QStringLiteral("Data Emissão"), QDate(), QDate(2000, 1, 1), QDate(3000, 1, 1), opcoes);
    // An empty result means that no date was chosen, and the state keeps the one it had.
    if (!self || !dia)
        co_return;
    R::escolherData(_estado, *dia);
    redesenhar();
}

// Both save buttons end up here, and emite changes only the request path; the body is the same
// either way. The two flags divide the life of the form: _registrando covers a request under way,
// and _registrado a finished one, after which another call returns at once.
QCoro::Task<> MdfeForm::registrarNFe(bool emite)
{
    if (_registrando || _registrado)
        co_return;
    QPointer<MdfeForm> self(this);
    // Validation comes before the lock, so a refused form leaves the buttons enabled and sends
    // nothing. Only the first failure is shown, and its text is copied so that it lasts through
    // the wait.
    if (const auto falha = R::primeiraFalha(_estado)) {
        const QString mensagem = *falha;
        co_await showErrorModal(this, mensagem);
        co_return;
    }
    // The two save buttons wait while the request runs: the manifest is posted once.
    _registrando = true;
    _transmitir->setEnabled(false);
    _continuar->setEnabled(false);
    FormSave::Request pedido(FormSave::Method::post, R::caminhoRegistro(_estado, emite), R::corpo(_estado),
                             QStringLiteral("Ocorreu um erro ao registrar o MDFe"));
    // A reply without content registered nothing: it is told like any other failure.
    FormSave::Reader ler = [](const nlohmann::json &reply) {
        // Throwing here makes the save count as failed, so the code below takes the branch that
        // enables the buttons again.
        if (reply.is_null())
            throw AppError(QStringLiteral("O MDFe não foi registrado: a resposta veio sem conteúdo"));
    };
    const auto salvo = co_await FormSave::save(this, std::move(pedido), std::move(ler));
    if (!self)
        co_return;
    _registrando = false;
    if (!salvo) {
        _transmitir->setEnabled(true);
        _continuar->setEnabled(true);
        co_return; // the failure was shown; everything typed stays for another try
    }
    // From here on the buttons are left disabled, as a second post would register the manifest
    // again.
    _registrado = true;
    // The callback can run after the form is gone, so it holds the guarded pointer and does
    // nothing once that is null.
    Callback fechar = [self] {
        if (self)
            Q_EMIT self->fecharSolicitado();
    };
    showSuccessModal(this, QStringLiteral("MDFe registrado com sucesso!"), std::move(fechar));
}
