/*
 * Lets the logged employee change the password by typing the old one once and the new one twice. A
 * click on "Salvar" starts handleSalvar, which checks the three fields locally, builds the body
 * and passes it to salvarFuncionario, the save shared with the login tab. Nothing is kept outside
 * the line edits, and they are cleared only after a successful save.
 */
#include "pages/erp/empresa_senha_tab.h"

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

using namespace EmpresaForm;
using namespace JsonRead;
using CampoOpcoes = ConfigTarvicoForm::CampoOpcoes;

namespace {

const char *const kSenha = "Senha";
const char *const kNovaSenha = "Nova Senha";
const char *const kNovaSenha2 = "Nova Senha Novamente";

} // namespace

ConfigSenhaTab::ConfigSenhaTab(QWidget *parent) : QWidget(parent)
{
    auto *v = new QVBoxLayout(this);
    // Shared by the three fields. The hints ask an on-screen keyboard to treat the text as hidden
    // and sensitive and to offer no word prediction.
    const CampoOpcoes oculto{QString(), Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText, true, false};
    v->addWidget(campoTexto(kSenha, _senha, this, oculto));
    auto *divisor = new QFrame(this);
    divisor->setFrameShape(QFrame::HLine);
    v->addWidget(divisor);
    auto *h = new QHBoxLayout();
    h->addWidget(campoTexto(kNovaSenha, _novaSenha, this, oculto));
    h->addWidget(campoTexto(kNovaSenha2, _novaSenha2, this, oculto));
    v->addLayout(h);
    auto *salvar = botao(QStringLiteral("Salvar"), Icons::save, this);
    salvar->setObjectName(QStringLiteral("salvarSenha"));
    connect(salvar, &QPushButton::clicked, this, [this] { launch(handleSalvar()); });
    v->addWidget(salvar);
    v->addStretch();
}

QCoro::Task<> ConfigSenhaTab::handleSalvar()
{
    const QString senha = _senha->text();
    const QString nova = _novaSenha->text();
    // Only the first failure is shown, so the order decides the message: with "ab" typed twice and
    // no old password, the user is told about the old password first and about the three
    // characters on the next try. The length rule applies to the new password alone.
    const auto erro = FormKit::Checks()
                          .require([&] { return _novaSenha2->text() == nova; }, QStringLiteral("A nova senha deve ser igual!"))
                          .require([&] { return !senha.isEmpty(); }, QStringLiteral("A senha deve ser preenchida!"))
                          .require([&] { return nova.size() >= 3; }, QStringLiteral("A nova senha deve ter pelo menos 3 caracteres!"))
                          .firstFailure();
    if (erro) {
        co_await showErrorModal(this, *erro);
        co_return;
    }
    auto &app = AppController::instance();
    // salvarFuncionario dereferences the employee, so this has to come before it.
    if (!app.funcionario)
        co_return;
    // Carries passwords: HttpService leaves such bodies out of the debug console.
    nlohmann::ordered_json corpo = nlohmann::ordered_json::object();
    corpo["loginAntigo"] = s(app.funcionario->login);
    corpo["senhaAntiga"] = s(senha);
    corpo["novaSenha"] = s(nova);

    QPointer<ConfigSenhaTab> self(this);
    const bool salvo = co_await salvarFuncionario(this, std::move(corpo));
    // On a failed save the fields keep their text, so that the user can correct it and try again.
    // If the tab has gone, its line edits have gone with it.
    if (!self || !salvo)
        co_return;
    _senha->clear();
    _novaSenha->clear();
    _novaSenha2->clear();
}
