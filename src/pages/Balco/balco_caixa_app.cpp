#include "pages/Balco/balco_caixa_app.h"

#include "services/error_guard.h"
#include "widgets/lista_abertura_fechamento.h"

#include <QLayout>
#include <QPushButton>

BalcoCaixaApp::BalcoCaixaApp(QWidget *parent) : ModulePage(QStringLiteral("Frente de Caixa - PDV"), Icons::home, parent)
{
    setObjectName(QStringLiteral("BalcoCaixaApp"));
    auto *lista = new QPushButton(QStringLiteral("Lista de Aberturas e Fechamentos"), this);
    lista->setObjectName(QStringLiteral("listaAberturaFechamento"));
    lista->setMinimumHeight(36);
    if (auto *column = qobject_cast<QBoxLayout *>(layout()))
        column->insertWidget(column->count() - 1, lista, 0, Qt::AlignHCenter);
    connect(lista, &QPushButton::clicked, this, [this] { launch(showModalListaAberturaFechamento(this)); });
}
