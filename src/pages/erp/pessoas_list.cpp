#include "pages/erp/pessoas_list.h"

PessoasList::PessoasList(QWidget *parent) : ModulePage(QStringLiteral("Pessoas"), Icons::person, parent)
{
    setObjectName(QStringLiteral("PessoasList"));
}
