#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>
#include <functional>

class QComboBox;
class QLineEdit;

// The operator login of the point of sale. A successful login fills BalcoController
// (operator, cash register, branch, in that order) and then runs onLogin.
class BalcoLoginScreen : public QWidget
{
    Q_OBJECT
public:
    explicit BalcoLoginScreen(std::function<void()> onLogin, QWidget *parent = nullptr);

    std::function<void()> onLogin;

private:
    QCoro::Task<> login();

    QLineEdit *_caixa;
    QComboBox *_filial;
};
