#include "pages/erp/nfe_list.h"

#include "pages/erp/nfe_form.h"
#include "services/error_guard.h"
#include "widgets/form_kit.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

NfeList::NfeList(QWidget *parent) : ModulePage(QStringLiteral("NFe"), Icons::receipt, parent)
{
    setObjectName(QStringLiteral("NfeList"));
    auto *novo = FormKit::iconButton<QToolButton>(Icons::mais(), QStringLiteral("Nova NF-e"), this, 32);
    novo->setObjectName(QStringLiteral("novaNfe"));
    connect(novo, &QToolButton::clicked, this, [this] { launch(NfeForm::show(this, std::nullopt)); });
    auto *linha = new QHBoxLayout;
    linha->addStretch();
    linha->addWidget(novo);
    linha->addStretch();
    static_cast<QVBoxLayout *>(layout())->insertLayout(layout()->count() - 1, linha);
}
