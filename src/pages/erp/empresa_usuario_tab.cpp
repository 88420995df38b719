/*
 * Changes the login of the employee after proving that the new address can receive mail. The
 * constructor draws a random code, enviarCod mails it to the address typed, codigoEditado compares
 * each edit of the code field with it, and handleSalvar accepts the login only when the code
 * matches and was sent to that same address. After a save the employee in AppController gets the
 * new login and a new code is drawn for the next change.
 */
#include "pages/erp/empresa_usuario_tab.h"

#include "pages/erp/empresa_form_parts.h"
#include "models/json_read.h"
#include "models/json_write.h"
#include "providers/app_controller.h"
#include "core/app_error.h"
#include "services/error_guard.h"
#include "pages/form_save.h"
#include "services/api_query.h"
#include "services/http_services.h"
#include "widgets/form_checks.h"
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
#include "services/email_wpp_services.h"

#include <QRandomGenerator>

using namespace EmpresaForm;
using namespace JsonRead;
using CampoOpcoes = ConfigTarvicoForm::CampoOpcoes;

namespace {

const char *const kNovoLogin = "Novo Login";
const char *const kNovoLogin2 = "Novo Login Novamente";
// Written with decomposed accents (base letter + combining mark), as this system has always
// written it; the same holds for a few of the messages below.
const char *const kCodigo = "Co\u0301digo de Validac\u0327a\u0303o";

} // namespace

ConfigUsuarioTab::ConfigUsuarioTab(QWidget *parent) : QWidget(parent)
{
    // The upper bound is excluded, so the code runs from 10000 to 99999. It has five digits in
    // every case, and its text form never needs leading zeros.
    _codigoValidacao = QRandomGenerator::system()->bounded(10000, 100000);
    auto *v = new QVBoxLayout(this);
    v->addWidget(campoTexto(kNovoLogin, _novoLogin, this, {QString(), Qt::ImhEmailCharactersOnly}));
    v->addWidget(campoTexto(kNovoLogin2, _novoLogin2, this, {QString(), Qt::ImhEmailCharactersOnly}));
    auto *h = new QHBoxLayout();
    h->addWidget(campoTexto(kCodigo, _codigo, this, {QString(), Qt::ImhDigitsOnly}), 1);
    auto *enviar = botao(QStringLiteral("Enviar Código"), Icons::send, this);
    connect(enviar, &QPushButton::clicked, this, [this] { launch(enviarCod()); });
    // Aligned to the bottom so that the button stands beside the input and not beside the caption
    // above it.
    h->addWidget(enviar, 0, Qt::AlignBottom);
    v->addLayout(h);
    // The slot uses _codigoValidadoLinha, which is created just below. That works because no text
    // reaches the field before the constructor ends.
    connect(_codigo, &QLineEdit::textChanged, this, &ConfigUsuarioTab::codigoEditado);
    _codigoValidadoLinha = new QLabel(QStringLiteral("O codigo foi validado com sucesso!"), this);
    _codigoValidadoLinha->setObjectName(QStringLiteral("codigoValidado"));
    _codigoValidadoLinha->setStyleSheet(QStringLiteral("color: #2E7D32; font-weight: 600;"));
    _codigoValidadoLinha->setVisible(false);
    v->addWidget(_codigoValidadoLinha);
    auto *salvar = botao(QStringLiteral("Salvar"), Icons::save, this);
    salvar->setObjectName(QStringLiteral("salvarLogin"));
    connect(salvar, &QPushButton::clicked, this, [this] { launch(handleSalvar()); });
    v->addWidget(salvar);
    v->addStretch();
}

// Runs on each change of the field, so the result follows the text: with 48213 as the code, typing
// the last 3 shows the success line and one more digit hides it again. The comparison is between
// texts, so a leading space or zero does not match.
void ConfigUsuarioTab::codigoEditado(const QString &texto)
{
    if (texto == QString::number(_codigoValidacao))
        _codigoValidado = true;
    else if (_codigoValidado)
        _codigoValidado = false;
    _codigoValidadoLinha->setVisible(_codigoValidado);
}

// Used before sending the code and again before saving. Two empty fields are equal and pass the
// first rule, which is why the second one is needed.
std::optional<QString> ConfigUsuarioTab::loginFalha() const
{
    return FormKit::Checks()
        .require([this] { return _novoLogin->text() == _novoLogin2->text(); }, QStringLiteral("O login deve ser igual!"))
        .require([this] { return !_novoLogin->text().isEmpty(); }, QStringLiteral("O login deve ser preenchido!"))
        .firstFailure();
}

QCoro::Task<> ConfigUsuarioTab::enviarCod()
{
    if (const auto erro = loginFalha()) {
        co_await showErrorModal(this, *erro);
        co_return;
    }
    // Taken once, so that the address mailed and the address remembered below are the same even if
    // the field is edited during the wait.
    const QString novo = _novoLogin->text();
    QPointer<ConfigUsuarioTab> self(this);
    auto espera = showLoadingModal(this);
    bool falhou = false;
    try {
        auto corpo = EmailWpp::corpoCodigoValidacao(novo, _codigoValidacao);
        co_await EmailWpp::enviarEmail(std::move(corpo));
    } catch (const AppError &e) {
        qDebug().noquote() << e.textForm();
        falhou = true;
    }
    // Closed before the tab is tested, so the waiting modal goes away even when the tab was
    // destroyed in the meantime.
    espera.close();
    if (!self)
        co_return;
    if (falhou) {
        co_await showErrorModal(this, QStringLiteral("Ocorreu um erro ao tentar enviar o email"));
        co_return;
    }
    // Recorded only after the mail call has succeeded. Sending to another address replaces it, and
    // a failed attempt leaves the earlier one in place.
    _loginCodigoEnviado = novo;
    showSuccessModal(this, QStringLiteral("Codigo enviado com sucesso!"));
}

// Saves the login once the form and the code agree. A user who validates the code for one address
// and then types another in both fields is refused, because the text no longer equals
// _loginCodigoEnviado even though _codigoValidado is still true.
QCoro::Task<> ConfigUsuarioTab::handleSalvar()
{
    const QString novo = _novoLogin->text();
    // The code must have been sent to this very login and typed back.
    const auto erro = FormKit::Checks()
                          .add([this] { return loginFalha(); })
                          .require([&] { return _codigoValidado && _loginCodigoEnviado && novo == *_loginCodigoEnviado; },
                                   QStringLiteral("O codigo de validac\u0327a\u0303o na\u0303o foi validado!"))
                          .firstFailure();
    if (erro) {
        co_await showErrorModal(this, *erro);
        co_return;
    }
    auto &app = AppController::instance();
    // Required by salvarFuncionario, which reads the employee's id without a check.
    if (!app.funcionario)
        co_return;
    nlohmann::ordered_json corpo = nlohmann::ordered_json::object();
    corpo["loginAntigo"] = s(app.funcionario->login);
    corpo["loginNovo"] = s(novo);

    QPointer<ConfigUsuarioTab> self(this);
    const bool salvo = co_await salvarFuncionario(this, std::move(corpo));
    if (!self || !salvo)
        co_return;
    // The employee is fetched again because it may have changed during the wait. The new login has
    // to be stored here, as the next change sends it as "loginAntigo".
    if (auto &funcionario = AppController::instance().funcionario)
        funcionario->login = novo;
    _novoLogin->clear();
    _novoLogin2->clear();
    // Clearing the field also fires codigoEditado, which drops the validated state; the lines
    // below set that state outright, whatever the field held before.
    _codigo->clear();
    // Drawn afresh so that the next change of login is compared with a new code.
    _codigoValidacao = QRandomGenerator::system()->bounded(10000, 100000);
    _codigoValidado = false;
    _codigoValidadoLinha->setVisible(false);
}
