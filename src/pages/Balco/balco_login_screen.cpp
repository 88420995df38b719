/*
 * Builds the login form of the till and checks what the operator enters in it. The constructor
 * lays out the three fields, fills the branches from the employee held by AppController and starts
 * fetchOperador, which loads the operators and preselects values once the reply is in. Both combo
 * boxes follow the order of the lists behind them, so filialSelecionada and operadorSelecionado
 * turn a current index straight into a row. login reads the fields through these two, stops at the
 * first check that fails, and otherwise hands the choices to BalcoController before it runs the
 * callback.
 */
#include "pages/Balco/balco_login_screen.h"

#include "core/app_error.h"
#include "providers/app_controller.h"
#include "providers/balco_controller.h"
#include "services/error_guard.h"
#include "services/http_services.h"
#include "widgets/modais.h"

#include <QApplication>
#include <QComboBox>
#include <QDebug>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

QString BalcoLoginScreen::textoPreencha() { return QStringLiteral("Preencha todos os campos"); }
QString BalcoLoginScreen::textoCaixaInvalido() { return QStringLiteral(u"Caixa inva\u0301lido"); }
QString BalcoLoginScreen::textoCaixaIndisponivel() { return QStringLiteral(u"Numero do caixa n\u00e3o disponivel"); }
QString BalcoLoginScreen::textoFalhaOperadores() { return QStringLiteral("Ocorreu um erro ao tentar buscar os operadores"); }

namespace {

// The operator row's id as the employee's is compared: an integer, or null for none.
bool mesmoOperador(const nlohmann::json &row, std::optional<int> idOperador)
{
    // An absent key and a null count alike as no operator, and then match an employee who has none
    // either.
    const auto it = row.find("idOperador");
    if (it == row.end() || it->is_null())
        return !idOperador;
    // The type is tested before get, so an id sent as the text "7" does not match 7 and does not
    // throw. Comparing as qint64 keeps a large id from being narrowed to int first.
    return idOperador && it->is_number_integer() && it->get<qint64>() == *idOperador;
}

QString rotulo(const nlohmann::json &row)
{
    const auto it = row.find("nome");
    return it != row.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

} // namespace

BalcoLoginScreen::BalcoLoginScreen(std::function<void()> onLoginCallback, QWidget *parent)
    : QWidget(parent), onLogin(std::move(onLoginCallback)), _caixa(new QLineEdit), _filial(new QComboBox),
      _operador(new QComboBox)
{
    setObjectName(QStringLiteral("BalcoLoginScreen"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    // Its content takes the focus, not the area itself: a Tab stop without a name.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);

    auto *page = new QWidget(scroll);
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->addStretch();
    auto *card = new QWidget(page);
    card->setMaximumWidth(420);
    auto *column = new QVBoxLayout(card);
    auto *title = new QLabel(QStringLiteral("Login Frente de Caixa - PDV"), card);
    QFont font = title->font();
    font.setPixelSize(24);
    font.setBold(true);
    title->setFont(font);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    column->addSpacing(16);

    auto *form = new QFormLayout();
    // The fields were created without a parent in the initializer list; the card takes ownership
    // here.
    _caixa->setParent(card);
    _caixa->setObjectName(QStringLiteral("caixa"));
    _caixa->setAccessibleName(QStringLiteral("Caixa:"));
    // The number pad of a touch keyboard; what is typed is checked at "Entrar".
    _caixa->setInputMethodHints(Qt::ImhDigitsOnly);
    _filial->setParent(card);
    _filial->setObjectName(QStringLiteral("filial"));
    _filial->setAccessibleName(QStringLiteral("Filial:"));
    _operador->setParent(card);
    _operador->setObjectName(QStringLiteral("operador"));
    _operador->setAccessibleName(QStringLiteral("Operador:"));
    form->addRow(QStringLiteral("Caixa:"), _caixa);
    form->addRow(QStringLiteral("Filial:"), _filial);
    form->addRow(QStringLiteral("Operador:"), _operador);
    column->addLayout(form);
    column->addSpacing(12);

    auto *entrar = new QPushButton(QStringLiteral("Entrar"), card);
    entrar->setObjectName(QStringLiteral("entrar"));
    entrar->setMinimumHeight(40);
    column->addWidget(entrar);
    pageLayout->addWidget(card, 0, Qt::AlignHCenter);
    pageLayout->addStretch();
    scroll->setWidget(page);

    // An entry's position equals the branch's position in filiais, which filialSelecionada relies
    // on: sorting or skipping entries here would pick the wrong branch. The id kept as item data
    // serves the look-up by default branch in fetchOperador.
    if (const auto &f = AppController::instance().funcionario)
        for (const auto &filial : f->filiais)
            _filial->addItem(filial.nomeFantasia.value_or(QString()), filial.idFilial);
    // A combo box selects its first entry by itself when it is filled; -1 takes that back, so an
    // untouched field fails the check in login.
    _filial->setCurrentIndex(-1);
    _operador->setCurrentIndex(-1);

    connect(entrar, &QPushButton::clicked, this, [this] { launch(login()); });
    // Started last because it writes to the fields and looks up the default branch among the
    // entries added above.
    launch(fetchOperador());
}

void BalcoLoginScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // exchange returns the old value, so the first show event alone gets past this line; showing
    // the screen again later leaves the focus where it is.
    if (std::exchange(_focado, true))
        return;
    // Once the switch that showed it is over (a menu closing gives the focus back first).
    QTimer::singleShot(0, this, [this] {
        QWidget *foco = QApplication::focusWidget();
        // The focus is left alone if it already sits in a field of this screen, or if a modal
        // dialog is open.
        if (isVisible() && !QApplication::activeModalWidget() && !(foco && isAncestorOf(foco)))
            _caixa->setFocus(Qt::OtherFocusReason);
    });
}

std::optional<Filiais> BalcoLoginScreen::filialSelecionada() const
{
    const auto &f = AppController::instance().funcionario;
    const int i = _filial->currentIndex();
    // An index of -1 means nothing is chosen. The upper bound is checked against the employee's
    // current list, which may differ from the one the entries were made from.
    if (!f || i < 0 || i >= f->filiais.size())
        return std::nullopt;
    return f->filiais.at(i);
}

// The pointer leads into _operadores and holds until that list is next replaced, so it must not be
// kept across a co_await.
const nlohmann::json *BalcoLoginScreen::operadorSelecionado() const
{
    const int i = _operador->currentIndex();
    if (i < 0 || i >= _operadores.size())
        return nullptr;
    return &_operadores.at(i);
}

QCoro::Task<> BalcoLoginScreen::fetchOperador()
{
    // The screen may be deleted while the request is under way; no member is touched after the
    // await until this pointer has been checked.
    QPointer<BalcoLoginScreen> self(this);
    // Tells a failed load from an empty one: an empty array still gives a list, which clears the
    // combo box without an error dialog.
    std::optional<QList<nlohmann::json>> linhas;
    try {
        const auto content = co_await HttpService().get(QStringLiteral("Operadores/OperadorCaixa"));
        if (!content.is_array())
            throw AppError(QStringLiteral("a lista de operadores não é uma lista"));
        // Rows are gathered apart, so one row that is not an object rejects the whole reply and
        // leaves _operadores as it was.
        QList<nlohmann::json> rows;
        for (const auto &row : content) {
            if (!row.is_object())
                throw AppError(QStringLiteral("um operador da lista não é um objeto"));
            rows.append(row);
        }
        linhas = std::move(rows);
    } catch (const std::exception &e) {
        // C++ allows no co_await inside a catch handler, so the failure is logged here and its
        // dialog waits until the end, where linhas is still unset.
        qDebug().noquote() << textoFalhaOperadores() + QStringLiteral(": ") + errorText(e);
    }
    if (!self)
        co_return;

    const auto &f = AppController::instance().funcionario;
    if (linhas) {
        _operadores = *linhas;
        _operador->clear();
        int escolhido = -1;
        // The loop runs to the end without a break: of several rows with the employee's id, the
        // last is preselected.
        for (int i = 0; i < _operadores.size(); ++i) {
            _operador->addItem(rotulo(_operadores.at(i)));
            if (f && mesmoOperador(_operadores.at(i), f->idOperador))
                escolhido = i;
        }
        _operador->setCurrentIndex(escolhido);
    }
    // With or without the list: the employee's own register and default branch.
    if (f) {
        // An employee without a register gets an empty field. findData gives -1 for a branch that
        // is not listed, which leaves the branch unselected.
        _caixa->setText(f->cxOperador ? QString::number(*f->cxOperador) : QString());
        _filial->setCurrentIndex(_filial->findData(f->idFilialDefault));
    }
    if (!linhas)
        co_await showErrorModal(this, textoFalhaOperadores());
}

QCoro::Task<> BalcoLoginScreen::login()
{
    const QString texto = _caixa->text();
    const auto filial = filialSelecionada();
    const nlohmann::json *linha = operadorSelecionado();
    if (texto.isEmpty() || !filial || !linha) {
        co_await showErrorModal(this, textoPreencha());
        co_return;
    }
    // The pattern is stricter than toInt, which skips surrounding spaces. "101" and "+101" pass
    // and "10a" does not; a number too long for int passes the pattern but leaves ok false and
    // gets the same message.
    static const QRegularExpression inteiro(QStringLiteral("^[+-]?[0-9]+$"));
    bool ok = false;
    const int caixa = inteiro.match(texto).hasMatch() ? texto.toInt(&ok) : 0;
    if (!ok) {
        co_await showErrorModal(this, textoCaixaInvalido());
        co_return;
    }
    // The lowest register accepted is 100. "-5" is a valid integer, so it is refused here and not
    // by the check above.
    if (caixa < 100) {
        co_await showErrorModal(this, textoCaixaIndisponivel());
        co_return;
    }
    // A row of other types stops here, before anything changes.
    const Operador operador = Operador::fromJson(*linha);
    // Each setter notifies: the shell replaces this screen meanwhile.
    const auto callback = onLogin;
    // From here on the code uses locals alone (operador, caixa, filial, callback), so it does not
    // depend on the screen's members while the setters run.
    auto &balco = BalcoController::instance();
    balco.setOperador(operador);
    balco.setCaixa(caixa);
    balco.setFilialSelecionada(*filial);
    if (callback)
        callback();
}
