#pragma once

// What the tabs of the configuration page share: how a field, a choice and a button look,
// and the one save of the logged employee's record.

#include "pages/erp/empresa_form.h"
#include "widgets/icons.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <nlohmann/json.hpp>
#include <string>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace EmpresaForm {

QString L(const char *utf8);
std::string s(const QString &t);

QPushButton *botao(const QString &texto, Icons::Kind icone, QWidget *parent);
// A label above a field, as every tab shows it.
QWidget *comRotulo(const QString &label, QWidget *campo, QWidget *parent);
QComboBox *escolha(const QString &label, QWidget *parent);
// A new labelled text field, kept in `campo`.
QWidget *campoTexto(const char *label, QLineEdit *&campo, QWidget *parent, const ConfigTarvicoForm::CampoOpcoes &opcoes = {});

// The PUT of the logged employee's record (its login or its password) to "Funcionarios",
// with its waiting, error and success messages; true once saved. The caller has checked
// that an employee is logged.
QCoro::Task<bool> salvarFuncionario(QWidget *aba, nlohmann::ordered_json corpo);

} // namespace EmpresaForm
