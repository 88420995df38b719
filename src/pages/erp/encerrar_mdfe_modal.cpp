/*
 * Asks for the state, the city and optionally the day on which an MDFe is closed, then sends the
 * closing request. showEncerrarMDFeModal puts the form in a bottom sheet, starts loading the
 * states and waits until the sheet ends. Choosing a state clears the city and loads that state's
 * cities, and confirmar sends what the members hold. The members are the source of truth: the
 * methods change them first and then call redesenhar, which brings the widgets in line.
 */
#include "pages/erp/encerrar_mdfe_modal.h"

#include "core/app_error.h"
#include "services/api_query.h"
#include "services/error_guard.h"
#include "services/http_services.h"
#include "widgets/bottom_sheet.h"
#include "widgets/date_picker.h"
#include "widgets/form_kit.h"
#include "widgets/labelled_field.h"
#include "widgets/plain_controls.h"
#include "widgets/modais.h"
#include "widgets/modal_dialog.h"
#include "widgets/spinner.h"

#include <QComboBox>
#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// A spinner in place of a drop-down while its rows load.
QStackedWidget *pilha(QComboBox *combo, const QString &nome)
{
    // Page 0 is the spinner and page 1 the drop-down; redesenhar switches by these numbers, so the
    // order of the two addWidget calls matters. The fixed height keeps the form from jumping when
    // the pages change.
    auto *p = new QStackedWidget;
    p->setObjectName(nome);
    auto *espera = new QWidget;
    auto *h = new QHBoxLayout(espera);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(new Spinner(espera, 24));
    h->addStretch(1);
    p->addWidget(espera);
    p->addWidget(combo);
    p->setFixedHeight(38);
    return p;
}

// Opens the date picker on a click, or on Enter or Space, in the read-only date field.
class AbrirData : public QObject
{
public:
    // The filter is a child of the field it watches, so it needs no other owner and is destroyed
    // together with it.
    AbrirData(QLineEdit *campo, std::function<void()> f) : QObject(campo), _f(std::move(f))
    {
        campo->installEventFilter(this);
        campo->setCursor(Qt::PointingHandCursor);
    }
    // A mouse release is passed on after the callback, so the field still handles it. The three
    // keys are consumed instead, which keeps Enter from travelling on to the dialog around the
    // form.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease) {
            _f();
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
                _f();
                return true;
            }
        }
        return false;
    }

private:
    std::function<void()> _f;
};

} // namespace

EncerrarMdfeModal::EncerrarMdfeModal(qint64 idFilial, QString uuidMdfe, QWidget *parent)
    : QWidget(parent), _idFilial(idFilial), _uuidMdfe(std::move(uuidMdfe))
{
    setObjectName(QStringLiteral("encerrarMdfe"));
    const auto c = ModalDialog::coresCampos();
    // The placeholders are, in order, the text, field, border and soft background colours; the
    // last one marks a read-only edit, which here is the date field.
    setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; }"
                                 " QLabel#caption { font-size: 12px; color: %3; }"
                                 " QLineEdit { background: %2; color: %1; border: 1px solid %3; border-radius: 6px;"
                                 " padding: 0 10px; min-height: 34px; font-size: 14px; }"
                                 " QLineEdit[readOnly=\"true\"] { background: %4; }"
                                 " QComboBox { font-size: 14px; }")
                      .arg(c.texto, c.campo, c.borda, c.suave));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(24, 16, 24, 16);
    root->setSpacing(12);
    auto *titulo = FormKit::plainLabel(QStringLiteral("Encerar MDFe"), this, {.objectName = QStringLiteral("tituloEncerrar"), .bold = true});
    QFont f = titulo->font();
    f.setPixelSize(18);
    titulo->setFont(f);
    root->addWidget(titulo);

    _ufCombo = new QComboBox;
    _ufCombo->setObjectName(QStringLiteral("uf"));
    _ufCombo->setPlaceholderText(QStringLiteral(" "));
    // The drop-down carries the state's abbreviation as its value. A choice goes through
    // escolherUf and not straight into _uf, because the city depends on it.
    FormKit::onChosen<QString>(_ufCombo, this, [this](QString sigla) { escolherUf(sigla); });
    _pilhaUf = pilha(_ufCombo, QStringLiteral("pilhaUf"));
    root->addWidget(new FormKit::LabelledField(QStringLiteral("UF"), _pilhaUf));
    // LabelledField is given the stack and not the drop-down inside it, so the drop-down gets its
    // accessible name separately. The same goes for the city below.
    _ufCombo->setAccessibleName(QStringLiteral("UF"));

    _cidadeCombo = new QComboBox;
    _cidadeCombo->setObjectName(QStringLiteral("municipio"));
    _cidadeCombo->setPlaceholderText(QStringLiteral(" "));
    FormKit::onChosen<int>(_cidadeCombo, this, [this](int id) { _idCidade = id; });
    _pilhaCidade = pilha(_cidadeCombo, QStringLiteral("pilhaCidade"));
    root->addWidget(new FormKit::LabelledField(QStringLiteral("Município"), _pilhaCidade));
    _cidadeCombo->setAccessibleName(QStringLiteral("Município"));

    _dataCampo = new QLineEdit;
    _dataCampo->setObjectName(QStringLiteral("dataEncerramento"));
    _dataCampo->setReadOnly(true);
    new AbrirData(_dataCampo, [this] { launch(escolherData()); });
    root->addWidget(new FormKit::LabelledField(QStringLiteral("Data de Encerramento"), _dataCampo));

    _acoes = new QWidget(this);
    auto *h = new QHBoxLayout(_acoes);
    h->setContentsMargins(0, 0, 0, 0);
    h->addStretch(1);
    auto *cancelar = new QPushButton(QStringLiteral("Cancelar"), _acoes);
    auto *confirmarBotao = new QPushButton(QStringLiteral("Confirmar"), _acoes);
    for (auto *b : {cancelar, confirmarBotao}) {
        // Inside a dialog, Qt would otherwise make these buttons candidates for the Enter key, and
        // an Enter meant for a field could press one of them.
        b->setAutoDefault(false);
        b->setCursor(Qt::PointingHandCursor);
        h->addWidget(b);
    }
    connect(cancelar, &QPushButton::clicked, this, &EncerrarMdfeModal::fecharSolicitado);
    connect(confirmarBotao, &QPushButton::clicked, this, [this] { launch(confirmar()); });
    root->addWidget(_acoes);
    // Both lists are still empty here; this puts the stacks and the date field in their first
    // state.
    redesenhar();
}

// Redraws the whole form from the members and can be called at any time after the constructor has
// built the widgets. Callers change the members first, as anything changed afterwards stays unseen
// until the next call.
void EncerrarMdfeModal::redesenhar()
{
    _pilhaUf->setCurrentIndex(_carregandoUfs ? 0 : 1);
    _pilhaCidade->setCurrentIndex(_carregandoCidades ? 0 : 1);
    // A state is identified by its abbreviation, which is also what the city search and the
    // request take, so its id is not used. A city is identified by its id, and its name is only
    // shown.
    FormKit::Choices<QString> ufs;
    for (const auto &[id, sigla] : _ufs)
        ufs.append({sigla, sigla});
    FormKit::fill(_ufCombo, ufs, _uf);
    FormKit::Choices<int> cidades;
    for (const auto &[id, nome] : _cidades)
        cidades.append({nome, id});
    FormKit::fill(_cidadeCombo, cidades, _idCidade);
    // Day, month and year without leading zeros: 5/3/2025.
    _dataCampo->setText(_data ? _data->toString(QStringLiteral("d/M/yyyy")) : QString());
}

QCoro::Task<> EncerrarMdfeModal::_getUfs()
{
    QPointer<EncerrarMdfeModal> self(this);
    // Set and drawn before the request starts, so the spinner is visible during the wait.
    _carregandoUfs = true;
    redesenhar();
    bool falhou = false;
    try {
        auto tabela = co_await EnderecoServices::listaUfs();
        if (!self)
            co_return;
        _ufs = std::move(tabela);
        _carregandoUfs = false;
        redesenhar();
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("Erro ao buscar UFs: ") + errorText(e);
        // Only noted here, because co_await is not allowed inside a catch block; the message
        // follows below.
        falhou = true;
    }
    if (falhou && self)
        co_await showErrorModal(this, QStringLiteral("Erro ao buscar UFs"));
}

// The old city goes before the new list is asked for. After choosing SP with one of its cities and
// then RJ, _idCidade is none again, so confirmar cannot send RJ with a city of SP.
void EncerrarMdfeModal::escolherUf(const QString &sigla)
{
    _uf = sigla;
    _idCidade.reset();
    _cidades.clear();
    redesenhar();
    launch(_getCidades());
}

QCoro::Task<> EncerrarMdfeModal::_getCidades()
{
    QPointer<EncerrarMdfeModal> self(this);
    if (!_uf)
        co_return;
    // Keeps the state this request was made for, since _uf may change during the wait. If SP is
    // chosen and then RJ before the first reply, the SP reply finds "RJ" in _uf and returns,
    // leaving the list and the spinner to the request for RJ.
    const QString uf = *_uf;
    _carregandoCidades = true;
    redesenhar();
    bool falhou = false;
    try {
        auto tabela = co_await EnderecoServices::listaCidades(uf);
        if (!self)
            co_return;
        // The cities of a UF chosen before the one chosen now change nothing.
        if (_uf != uf)
            co_return;
        _cidades = std::move(tabela);
        _carregandoCidades = false;
        redesenhar();
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("Erro ao buscar cidades: ") + errorText(e);
        falhou = true;
    }
    // The failure of a request for a state that is no longer chosen is not shown either; it only
    // reaches the log.
    if (falhou && self && _uf == uf)
        co_await showErrorModal(this, QStringLiteral("Erro ao buscar cidades"));
}

QCoro::Task<> EncerrarMdfeModal::escolherData()
{
    QPointer<EncerrarMdfeModal> self(this);
    // The picker opens on today, even when a day was chosen before, and allows 1 January 2000 to 1
    // January 2100. If it gives back no day, the earlier one stays.
    const auto dia = co_await showDatePicker(this, QStringLiteral("Data de Encerramento"), QDate::currentDate(), QDate(2000, 1, 1),
                                             QDate(2100, 1, 1));
    if (!self || !dia)
        co_return;
    _data = *dia;
    redesenhar();
}

// Builds the path from the current members. The state and the city are optionals here, and
// confirmar makes sure that both are set before it calls this. The chosen day is sent as its
// midnight: 5 March 2025 becomes "2025-03-05 00:00:00.000".
QString EncerrarMdfeModal::caminho() const
{
    return ApiQuery(QStringLiteral("Fiscal/EncerarMDFe"))
        .add("idFilial", _idFilial)
        .add("uuid", _uuidMdfe)
        .add("uf", _uf)
        .add("idMunicipio", _idCidade)
        // The closing day is optional: without one the server takes the word null.
        .add("dataEnceramento", _data ? QDateTime(*_data, QTime(0, 0)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
                                      : QStringLiteral("null"))
        .toString();
}

QCoro::Task<> EncerrarMdfeModal::confirmar()
{
    // The waiting modal opens only after the checks, so this flag is what turns away a second
    // click while a request is under way.
    if (_enviando)
        co_return;
    QPointer<EncerrarMdfeModal> self(this);
    if (!_uf || !_idCidade) {
        co_await showErrorModal(this, QStringLiteral("É nescessario adicionar o estado e cidade do encerramento"));
        co_return;
    }
    // Set after the check of state and city, so that a refused form does not block the next
    // attempt.
    _enviando = true;
    auto espera = showLoadingModal(this);
    bool encerrada = false;
    try {
        const QString path = caminho();
        // The reply is not looked at: the closing counts as done when the call returns without
        // throwing.
        co_await HttpService().get(path);
        encerrada = true;
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("Erro ao encerrar MDFe: ") + errorText(e);
    }
    // Comes before the test of self, so the waiting modal is closed even if the form has been
    // destroyed.
    espera.close();
    if (!self)
        co_return;
    // Released on both outcomes and before the error message, so the user can try again after a
    // failure.
    _enviando = false;
    if (!encerrada) {
        co_await showErrorModal(this, QStringLiteral("Erro ao encerrar MDFe"));
        co_return;
    }
    // The success stands over the screen under the sheet, which closes now.
    QWidget *sobre = window() != this ? window()->parentWidget() : nullptr;
    // This ends the sheet, so the widget under it was looked up beforehand. When the form is its
    // own window, or its window has no parent, the success is shown over the form itself.
    Q_EMIT fecharSolicitado();
    showSuccessModal(sobre ? sobre : this, QStringLiteral("MDFe encerrada com sucesso!"));
}

// Shows the form in a sheet over context and returns to the caller once the sheet has ended. It
// yields no value, so the caller cannot tell from it whether the MDFe was closed or the user gave
// up.
QCoro::Task<> showEncerrarMDFeModal(QWidget *context, qint64 idFilial, QString uuidMdfe)
{
    // Dismissed (a click outside, Esc, a drag down) it closes like "Cancelar".
    auto *sheet = new BottomSheet(context, 16, true);
    sheet->setObjectName(QStringLiteral("encerrarMdfeSheet"));
    sheet->setAccessibleName(QStringLiteral("Encerar MDFe"));
    auto *corpo = new EncerrarMdfeModal(idFilial, std::move(uuidMdfe));
    sheet->setBody(corpo);
    sheet->setActions(corpo->acoes());
    // "Cancelar" and a successful closing both arrive through this one signal and end the sheet
    // with the same result.
    QObject::connect(corpo, &EncerrarMdfeModal::fecharSolicitado, sheet, [sheet] { sheet->finish(QDialog::Accepted); });
    // Started without waiting, so the sheet opens at once and shows the spinner while the states
    // load. It comes after setBody, so the form is already inside the sheet if an error message
    // needs it as parent.
    launch(corpo->_getUfs());
    co_await ModalDialog::openAndWait(sheet);
}
