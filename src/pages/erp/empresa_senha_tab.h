/*
 * Declares the form widget whose three line edits hold the old password and both entries of the
 * new one.
 */
#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

class QLineEdit;

// The "Senha" tab: the employee's password change.
class ConfigSenhaTab : public QWidget
{
    Q_OBJECT
public:
    explicit ConfigSenhaTab(QWidget *parent = nullptr);

private:
    QCoro::Task<> handleSalvar();

    QLineEdit *_senha = nullptr;
    QLineEdit *_novaSenha = nullptr;
    QLineEdit *_novaSenha2 = nullptr;
};
