/*
 * Assembles the configuration page: a top row with the version and the printer button, above four
 * scrollable tabs that each keep their own state. The page creates the tabs and starts the first
 * loads of two of them without waiting for the replies. It also supplies the labelled text field,
 * whose object name is its label, and the lookup that relies on that name.
 */
#include "pages/erp/empresa_form.h"

#include "pages/erp/empresa_form_parts.h"
#include "services/error_guard.h"
#include "widgets/definir_impressora_padrao.h"
#include "widgets/icons.h"
#include "widgets/masked_input.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace EmpresaForm;

namespace {

// Wraps a tab so that it scrolls when taller than the window. The area is created without a parent
// and gets one when addTab takes it in.
QScrollArea *rolavel(QWidget *page)
{
    auto *scroll = new QScrollArea();
    // Its content takes the focus, not the area itself: a Tab stop without a name.
    scroll->setFocusPolicy(Qt::NoFocus);
    // Lets the page stretch to the width of the area; otherwise it would stay at its own size.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // From here the scroll area owns the page and deletes it along with itself.
    scroll->setWidget(page);
    return scroll;
}


} // namespace


// ---------------------------------------------------------------- The page

ConfigTarvicoForm::ConfigTarvicoForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("configTarvicoForm"));

    auto *v = new QVBoxLayout(this);
    auto *topo = new QHBoxLayout();
    _versao = new QLabel(this);
    _versao->setObjectName(QStringLiteral("versao"));
    _versao->setAlignment(Qt::AlignCenter);
    QFont f = _versao->font();
    f.setPixelSize(15);
    _versao->setFont(f);
    auto *impressora = botao(QStringLiteral("Definir Impressora"), Icons::printer, this);
    impressora->setObjectName(QStringLiteral("definirImpressora"));
    connect(impressora, &QPushButton::clicked, this, [this] { DefinirImpressoraPadrao::show(this); });
    topo->addStretch();
    topo->addWidget(_versao, 1);
    topo->addWidget(impressora);
    v->addLayout(topo);

    // Created without parents: ownership passes through the scroll areas to the tab widget, and so
    // to this page.
    _filial = new ConfigFilialTab();
    _usuario = new ConfigUsuarioTab();
    _senha = new ConfigSenhaTab();
    _imposto = new ConfigImpostoTab();
    _tabs = new QTabWidget(this);
    _tabs->setObjectName(QStringLiteral("abasConfiguracao"));
    const QColor corIcone = palette().color(QPalette::WindowText);
    _tabs->addTab(rolavel(_filial), Icons::icon(Icons::home, corIcone), QStringLiteral("Filial"));
    _tabs->addTab(rolavel(_usuario), Icons::icon(Icons::person, corIcone), QStringLiteral("Usuario"));
    _tabs->addTab(rolavel(_senha), Icons::icon(Icons::lock, corIcone), QStringLiteral("Senha"));
    _tabs->addTab(rolavel(_imposto), Icons::icon(Icons::apps, corIcone),
                  QStringLiteral("Config Padão de Imposto"));
    v->addWidget(_tabs, 1);

    // Last, because it writes to the label and the loads below act on the tabs, which must exist
    // by now. Both loads run side by side, and the page can be shown before either has finished.
    loadAppVersion();
    launch(_filial->getUfs());
    launch(_imposto->carregarImpostos());
}

void ConfigTarvicoForm::loadAppVersion()
{
    _versao->setText(QStringLiteral("Versão do app: ") + QCoreApplication::applicationVersion());
}

// Searches all descendants by object name, so a label has to be unique across the four tabs: with
// a repeated one, the first match would be returned.
QLineEdit *ConfigTarvicoForm::campo(const QString &label) const { return findChild<QLineEdit *>(label); }

// Configures a field the caller has already created, with its parent set, since the labelled
// wrapper is given that same parent.
QWidget *ConfigTarvicoForm::_buildTextField(const QString &label, QLineEdit *field, const CampoOpcoes &opcoes)
{
    // The exact label, accents included, is the key that campo searches for; renaming a label
    // changes what its callers must pass.
    field->setObjectName(label);
    field->setMinimumHeight(34);
    // With ImhNone the field keeps the hints it already has instead of having them cleared.
    if (opcoes.keyboardType != Qt::ImhNone)
        field->setInputMethodHints(opcoes.keyboardType);
    if (opcoes.obscureText)
        field->setEchoMode(QLineEdit::Password);
    field->setReadOnly(opcoes.readOnly);
    if (!opcoes.formatter.isEmpty())
        new MaskFormatter(field, opcoes.formatter);
    return comRotulo(label, field, field->parentWidget());
}
