#pragma once

#include "pages/erp/empresa_filial_tab.h"
#include "pages/erp/empresa_imposto_tab.h"
#include "pages/erp/empresa_senha_tab.h"
#include "pages/erp/empresa_usuario_tab.h"

#include <QString>
#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;
class QTabWidget;

// The company configuration page ("Configurações"): the version, the default receipt
// printer, and one tab per part of the configuration. The tabs live as long as the page, so
// switching tabs keeps whatever was typed in the others. What a save writes goes into the
// logged employee's records held by AppController at once, without notifying its observers.
class ConfigTarvicoForm : public QWidget
{
    Q_OBJECT
public:
    explicit ConfigTarvicoForm(QWidget *parent = nullptr);

    // The options of _buildTextField.
    struct CampoOpcoes
    {
        QString formatter; // the mask, "#" standing for a digit (see MaskFormatter); none when empty
        Qt::InputMethodHints keyboardType = Qt::ImhNone;
        bool obscureText = false;
        bool readOnly = false;
    };

    // The labelled one-line text field of every tab; the field takes the label as its
    // accessible name and object name.
    static QWidget *_buildTextField(const QString &label, QLineEdit *field, const CampoOpcoes &opcoes);

    // The text field with this label (any tab), or null: how tests and screen readers find it.
    QLineEdit *campo(const QString &label) const;

    ConfigFilialTab *filialTab() const { return _filial; }
    ConfigUsuarioTab *usuarioTab() const { return _usuario; }
    ConfigSenhaTab *senhaTab() const { return _senha; }
    ConfigImpostoTab *impostoTab() const { return _imposto; }

    // The state the tabs show, for the checks of a test.
    std::optional<int> filialSelecionada() const { return _filial->filialSelecionada(); }
    std::optional<int> idUf() const { return _filial->idUf(); }
    std::optional<int> idCidade() const { return _filial->idCidade(); }
    std::optional<QString> perfilOS() const { return _filial->perfilOS(); }
    bool codigoValidado() const { return _usuario->codigoValidado(); }
    int codigoValidacao() const { return _usuario->codigoValidacao(); }

private:
    void loadAppVersion();

    QLabel *_versao = nullptr;
    QTabWidget *_tabs = nullptr;
    ConfigFilialTab *_filial = nullptr;
    ConfigUsuarioTab *_usuario = nullptr;
    ConfigSenhaTab *_senha = nullptr;
    ConfigImpostoTab *_imposto = nullptr;
};
