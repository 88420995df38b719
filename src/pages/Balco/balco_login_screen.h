#pragma once

#include "models/filiais.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

class QComboBox;
class QLineEdit;

// The operator login of the point of sale. It lists the operators of the web API and
// preselects the employee's own operator, register and default branch; a successful login
// fills BalcoController (operator, cash register, branch, in that order) and runs onLogin.
class BalcoLoginScreen : public QWidget
{
    Q_OBJECT
public:
    explicit BalcoLoginScreen(std::function<void()> onLogin, QWidget *parent = nullptr);

    std::function<void()> onLogin;

    // The texts of the checks, in their order.
    static QString textoPreencha();
    static QString textoCaixaInvalido();
    static QString textoCaixaIndisponivel();
    static QString textoFalhaOperadores();

    // Loads the operator list; run once, when the screen opens.
    QCoro::Task<> fetchOperador();
    // The action of "Entrar".
    QCoro::Task<> login();

    // Rows of the operator list, held as the web API sent them.
    const QList<nlohmann::json> &operadores() const { return _operadores; }

protected:
    // The first field takes the focus when the screen opens: the screen it replaced took the
    // focus with it, and the keyboard (and a screen reader) would be left on the bare window.
    void showEvent(QShowEvent *event) override;

private:
    std::optional<Filiais> filialSelecionada() const;
    const nlohmann::json *operadorSelecionado() const;

    QLineEdit *_caixa;
    QComboBox *_filial;
    QComboBox *_operador;
    QList<nlohmann::json> _operadores;
    bool _focado = false;
};
