/*
 * Builds a bar of filter fields row by row and turns their current values into query parameters.
 * Each add method creates its widgets, places them through `addCampo` and records its part in
 * `_ordem`, which `preencher` later walks to write the parameters in the order the parts were
 * added. The chosen branches live in `_selecionadas`, which the branch widgets update through
 * their signals, while dates and texts are read from their widgets on demand. Changing a value
 * does not search: `buscar` comes from Enter in an editable line edit or from the search button.
 */
#include "widgets/filter_bar.h"

#include "widgets/plain_controls.h"

#include "providers/app_controller.h"
#include "services/api_query.h"
#include "services/error_guard.h"
#include "widgets/date_picker.h"
#include "widgets/multi_select_field.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString nomeDaFilial(const ::Filiais &filial) { return filial.nomeFantasia.value_or(QStringLiteral("Nome não encontrado")); }

// With no employee logged in the list is empty, so the branch field is still built but offers
// nothing.
QList<::Filiais> filiaisDoFuncionario()
{
    const auto &funcionario = AppController::instance().funcionario;
    return funcionario ? funcionario->filiais : QList<::Filiais>();
}

} // namespace

FilterBar::FilterBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("filtros"));
    _linhas = new QVBoxLayout(this);
    _linhas->setContentsMargins(16, 12, 16, 12);
    _linhas->setSpacing(8);
}

// Creates the row on first use, so every add method can call it without checking whether a row is
// open.
QHBoxLayout *FilterBar::linha()
{
    if (!_linha) {
        _linha = new QHBoxLayout();
        _linha->setSpacing(8);
        _linhas->addLayout(_linha);
    }
    return _linha;
}

// Only forgets the current row, which stays in `_linhas` with its widgets. The next field opens
// the new one, so two calls in a row leave no blank row.
void FilterBar::novaLinha() { _linha = nullptr; }

QToolButton *FilterBar::botaoIcone(const QIcon &icone, const QString &nome, const QString &objectName, QWidget *parent)
{
    return FormKit::iconButton<QToolButton>(icone, nome, objectName, parent, 22);
}

// Stacks the optional label over the field in a box of its own. Bottom alignment keeps unlabelled
// fields and buttons level with the inputs of labelled neighbours.
void FilterBar::addCampo(const QString &rotulo, QWidget *campo, int stretch)
{
    auto *caixa = new QWidget(this);
    auto *l = new QVBoxLayout(caixa);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    if (!rotulo.isEmpty()) {
        auto *legenda = new QLabel(rotulo, caixa);
        legenda->setObjectName(QStringLiteral("legenda"));
        legenda->setStyleSheet(QStringLiteral("font-size: 12px; color: #79747E;"));
        l->addWidget(legenda);
        campo->setAccessibleName(rotulo);
    }
    // Fields arrive without a parent from the methods here; the box takes ownership, and the bar
    // owns the box.
    campo->setParent(caixa);
    l->addWidget(campo);
    linha()->addWidget(caixa, stretch, Qt::AlignBottom);
    // Enter in a typed field searches; in a read-only field it opens that field's picker.
    if (auto *edit = qobject_cast<QLineEdit *>(campo); edit && !edit->isReadOnly())
        connect(edit, &QLineEdit::returnPressed, this, &FilterBar::buscar);
}

// A stretch of 0 keeps the button at its own width while the fields share the remaining space.
QAbstractButton *FilterBar::addAcao(QAbstractButton *botao)
{
    botao->setParent(this);
    linha()->addWidget(botao, 0, Qt::AlignBottom);
    return botao;
}

QAbstractButton *FilterBar::addBuscar(QAbstractButton *botao)
{
    addAcao(botao);
    connect(botao, &QAbstractButton::clicked, this, &FilterBar::buscar);
    return botao;
}

void FilterBar::addFiliais(Filiais modo, const char *chave, const QString &rotulo)
{
    _chaveFiliais = chave;
    // The index matters only for texts; branches and the date range have a single slot, so theirs
    // is 0.
    _ordem.append({Parte::Filiais, 0});
    const auto filiais = filiaisDoFuncionario();
    const auto &funcionario = AppController::instance().funcionario;
    if (funcionario)
        _selecionadas = {funcionario->idFilialDefault};
    if (modo == Filiais::Uma) {
        _filialUnica = new QComboBox();
        _filialUnica->setObjectName(QStringLiteral("filtroFilial"));
        for (const auto &f : filiais)
            _filialUnica->addItem(nomeDaFilial(f), f.idFilial);
        // Adding the first item to an empty combo box selects it, so the choice is set explicitly
        // here, with -1 leaving the box blank when there is no default.
        const int i = _selecionadas.isEmpty() ? -1 : _filialUnica->findData(_selecionadas.first());
        _filialUnica->setCurrentIndex(i);
        // Connected only after filling and preselecting. Were it connected earlier, with branches
        // 4 and 7 and default 7, adding 4 would fire the handler and replace the default with 4.
        connect(_filialUnica, &QComboBox::currentIndexChanged, this, [this](int indice) {
            if (indice < 0)
                _selecionadas.clear();
            else
                _selecionadas = {_filialUnica->itemData(indice).toInt()};
        });
        addCampo(rotulo, _filialUnica);
        return;
    }
    // The platform's "choose several" field: its button and its dialog both read the label.
    MultiSelectConfig config;
    config.titulo = rotulo;
    config.textoBotao = rotulo;
    config.objectName = QStringLiteral("filiaisDialog");
    _filiaisVarias = new MultiSelectField(config);
    _filiaisVarias->botao()->setObjectName(QStringLiteral("filtroFiliais"));
    QList<OpcaoMulti> opcoes;
    for (const auto &f : filiais)
        opcoes.append({f.idFilial, nomeDaFilial(f)});
    _filiaisVarias->setOpcoes(opcoes);
    _filiaisVarias->setSelecionados(_selecionadas);
    connect(_filiaisVarias, &MultiSelectField::confirmado, this, [this](const QList<int> &ids) { _selecionadas = ids; });
    addCampo(QString(), _filiaisVarias);
}

// Updates the stored choice and whichever branch widget exists. In the drop-down only the first id
// can be shown, and a change of index runs the handler, which rewrites `_selecionadas`: with 4
// shown, passing {7, 9} ends as {7} if 7 is listed, and an unlisted first id ends as an empty
// choice.
void FilterBar::setFiliaisSelecionadas(const QList<int> &ids)
{
    _selecionadas = ids;
    if (_filialUnica)
        _filialUnica->setCurrentIndex(ids.isEmpty() ? -1 : _filialUnica->findData(ids.first()));
    if (_filiaisVarias)
        _filiaisVarias->setSelecionados(ids);
}

// Finishes without doing anything unless the bar was built with `Filiais::Varias`.
QCoro::Task<> FilterBar::escolherFiliais()
{
    if (_filiaisVarias)
        co_await _filiaisVarias->escolher();
}

void FilterBar::addPeriodo(const QString &rotuloDe, const QString &rotuloAte, const char *chaveDe, const char *chaveAte,
                           const QString &formato, QDate minimo, QDate maximo)
{
    _chaveDe = chaveDe;
    _chaveAte = chaveAte;
    _formatoData = formato;
    _ordem.append({Parte::Periodo, 0});
    const QDate hoje = QDate::currentDate();
    auto data = [&](const QString &objectName) {
        auto *campo = new QDateEdit(hoje);
        campo->setObjectName(objectName);
        campo->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
        campo->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        campo->setCalendarPopup(true);
        // Today's date is pulled to the nearest bound if it lies outside this range.
        campo->setDateRange(minimo, maximo);
        // The calendar widget exists only once the popup is enabled, so `setCalendarPopup` has to
        // come first.
        setUpCalendar(campo->calendarWidget());
        campo->setMinimumHeight(38);
        return campo;
    };
    _de = data(QStringLiteral("filtroDataDe"));
    _ate = data(QStringLiteral("filtroDataAte"));
    addCampo(rotuloDe, _de);
    addCampo(rotuloAte, _ate);
}

// Without a period field both getters return a null date.
QDate FilterBar::dataDe() const { return _de ? _de->date() : QDate(); }
QDate FilterBar::dataAte() const { return _ate ? _ate->date() : QDate(); }

void FilterBar::setPeriodo(QDate de, QDate ate)
{
    if (_de)
        _de->setDate(de);
    if (_ate)
        _ate->setDate(ate);
}

QDateTime FilterBar::inicioDoDia(QDate dia) { return QDateTime(dia, QTime(0, 0, 0, 0)); }
QDateTime FilterBar::fimDoDia(QDate dia) { return QDateTime(dia, QTime(23, 59, 59, 999)); }
QDateTime FilterBar::inicio() const { return inicioDoDia(dataDe()); }
QDateTime FilterBar::fim() const { return fimDoDia(dataAte()); }

QLineEdit *FilterBar::addTexto(const QString &rotulo, const char *chave, Envio envio)
{
    auto *campo = new QLineEdit();
    campo->setMinimumHeight(38);
    // Taken before the append below, so the size equals the index the new entry will get: 0 for
    // the first text, 1 for the second.
    _ordem.append({Parte::Texto, int(_textos.size())});
    _textos.append({QByteArray(chave), campo, envio});
    addCampo(rotulo, campo);
    return campo;
}

// Returns the text as typed, untrimmed. If two fields share a key, the first one added answers
// here, although `preencher` considers both.
QString FilterBar::texto(const char *chave) const
{
    for (const auto &t : _textos)
        if (t.chave == chave)
            return t.campo->text();
    return {};
}

// Reads the widgets at the moment of the call, so it must run again for each new search. It
// appends to the query and leaves parameters already there to the caller.
void FilterBar::preencher(ApiQuery &query) const
{
    for (const auto &[parte, indice] : _ordem) {
        switch (parte) {
        case Parte::Filiais:
            if (!_selecionadas.isEmpty()) {
                QList<qint64> ids;
                // The ids are stored as int and widened to the qint64 list built for `addList`.
                for (int id : _selecionadas)
                    ids << id;
                query.addList(_chaveFiliais.constData(), ids);
            }
            break;
        case Parte::Periodo:
            // With the default format the milliseconds drop out: 5 March 2024 on both sides gives
            // 2024-03-05T00:00:00 and 2024-03-05T23:59:59.
            query.add(_chaveDe.constData(), inicio().toString(_formatoData));
            query.add(_chaveAte.constData(), fim().toString(_formatoData));
            break;
        case Parte::Texto: {
            const Texto &t = _textos.at(indice);
            // A null key was stored as an empty byte array, so this test catches both; the break
            // leaves the switch and the loop goes on to the next part.
            if (t.chave.isEmpty())
                break;
            const QString valor = t.campo->text();
            // An empty field is skipped under `SePreenchido` but sent as an empty value under
            // `Sempre`. Spaces alone count as filled and are sent unchanged.
            if (!valor.isEmpty() || t.envio == Envio::Sempre)
                query.add(t.chave.constData(), valor);
            break;
        }
        }
    }
}
