/*
 * Builds the small widgets the configuration tabs have in common and sends the logged employee's
 * record to the server. The builders return a widget that the caller places in its own layout,
 * while campoTexto also hands the new line edit back through its reference argument so that a tab
 * can read it later. salvarFuncionario leaves the request and its messages to FormSave.
 */
#include "pages/erp/empresa_form_parts.h"

#include "pages/form_save.h"
#include "providers/app_controller.h"
#include "services/api_query.h"
#include "widgets/labelled_field.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace EmpresaForm {

QString L(const char *utf8) { return QString::fromUtf8(utf8); }

std::string s(const QString &t) { return t.toStdString(); }

QPushButton *botao(const QString &texto, Icons::Kind icone, QWidget *parent)
{
    auto *b = new QPushButton(Icons::icon(icone, parent->palette().color(QPalette::ButtonText)), texto, parent);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(36);
    return b;
}

// A label above a field, as every tab shows it.
QWidget *comRotulo(const QString &label, QWidget *campo, QWidget *parent)
{
    auto *field = new FormKit::LabelledField(label, campo, parent);
    field->caption()->setStyleSheet(QStringLiteral("color: palette(text); font-size: 12px;"));
    return field;
}

QComboBox *escolha(const QString &label, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(label);
    box->setAccessibleName(label);
    box->setPlaceholderText(QString());
    // Sized by a minimum of ten characters and not by the longest entry, so a long description
    // cannot widen the whole tab; the open list cuts such texts at the right.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(10);
    box->view()->setTextElideMode(Qt::ElideRight);
    return box;
}

QWidget *campoTexto(const char *label, QLineEdit *&campo, QWidget *parent, const ConfigTarvicoForm::CampoOpcoes &opcoes)
{
    campo = new QLineEdit(parent);
    return ConfigTarvicoForm::_buildTextField(L(label), campo, opcoes);
}

QCoro::Task<bool> salvarFuncionario(QWidget *aba, nlohmann::ordered_json corpo)
{
    // Dereferences the employee without a check, which is why callers test it first. The id is
    // copied before the first suspension.
    const int idFuncionario = AppController::instance().funcionario->idFuncionario;
    FormSave::Request pedido(FormSave::Method::put,
                             ApiQuery(QStringLiteral("Funcionarios/Funcionarios")).add("idFuncionario", idFuncionario),
                             std::move(corpo), QStringLiteral("Ocorreu um erro ao tentar atualizar o funcionario"),
                             QStringLiteral("Funcionario atualizado com sucesso!"));
    const auto salvo = co_await FormSave::save(aba, std::move(pedido));
    co_return salvo.has_value();
}

} // namespace EmpresaForm
