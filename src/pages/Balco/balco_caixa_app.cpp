#include "pages/Balco/balco_caixa_app.h"

BalcoCaixaApp::BalcoCaixaApp(QWidget *parent) : ModulePage(QStringLiteral("Frente de Caixa - PDV"), Icons::home, parent)
{
    setObjectName(QStringLiteral("BalcoCaixaApp"));
}
