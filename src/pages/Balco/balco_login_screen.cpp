#include "pages/Balco/balco_login_screen.h"

#include "providers/app_controller.h"
#include "providers/balco_controller.h"
#include "services/error_guard.h"
#include "widgets/modais.h"

#include <QComboBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

BalcoLoginScreen::BalcoLoginScreen(std::function<void()> onLoginCallback, QWidget *parent)
    : QWidget(parent), onLogin(std::move(onLoginCallback)), _caixa(new QLineEdit(this)), _filial(new QComboBox(this))
{
    setObjectName(QStringLiteral("BalcoLoginScreen"));
    auto *outer = new QVBoxLayout(this);
    outer->addStretch();

    auto *card = new QWidget(this);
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
    _caixa->setObjectName(QStringLiteral("caixa"));
    _caixa->setAccessibleName(QStringLiteral("Caixa:"));
    _caixa->setValidator(new QIntValidator(0, 999999, _caixa));
    _filial->setObjectName(QStringLiteral("filial"));
    _filial->setAccessibleName(QStringLiteral("Filial:"));
    form->addRow(QStringLiteral("Caixa:"), _caixa);
    form->addRow(QStringLiteral("Filial:"), _filial);
    column->addLayout(form);
    column->addSpacing(12);

    auto *entrar = new QPushButton(QStringLiteral("Entrar"), card);
    entrar->setObjectName(QStringLiteral("entrar"));
    entrar->setMinimumHeight(40);
    column->addWidget(entrar);
    outer->addWidget(card, 0, Qt::AlignHCenter);
    outer->addStretch();

    // The logged employee works as the operator: its own cash register and default branch.
    if (const auto &f = AppController::instance().funcionario) {
        if (f->cxOperador)
            _caixa->setText(QString::number(*f->cxOperador));
        for (const auto &filial : f->filiais)
            _filial->addItem(filial.nomeFantasia.value_or(QString()), filial.idFilial);
        _filial->setCurrentIndex(_filial->findData(f->idFilialDefault));
    }
    connect(entrar, &QPushButton::clicked, this, [this] { launch(login()); });
}

QCoro::Task<> BalcoLoginScreen::login()
{
    const auto &f = AppController::instance().funcionario;
    bool ok = false;
    const int caixa = _caixa->text().toInt(&ok);
    if (!f || !ok || caixa < 100 || _filial->currentIndex() < 0) {
        co_await showErrorModal(this, QStringLiteral("Preencha todos os campos"));
        co_return;
    }
    const Filiais filial = f->filiais.at(_filial->currentIndex());
    Operador operador;
    operador.nomeOperador = f->nomeFuncionario;
    operador.idOrganizacao = f->idOrg;
    operador.idOperador = f->idOperador;
    // Each setter notifies: the shell may replace this screen meanwhile.
    const auto callback = onLogin;
    auto &balco = BalcoController::instance();
    balco.setOperador(operador);
    balco.setCaixa(caixa);
    balco.setFilialSelecionada(filial);
    if (callback)
        callback();
}
