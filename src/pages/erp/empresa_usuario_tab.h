/*
 * Declares a form widget that keeps the expected code, whether it was typed correctly and the
 * address it was mailed to, three facts a save needs together.
 */
#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;

// The "Usuario" tab: a new login, confirmed by a code sent to it by e-mail.
class ConfigUsuarioTab : public QWidget
{
    Q_OBJECT
public:
    explicit ConfigUsuarioTab(QWidget *parent = nullptr);

    bool codigoValidado() const { return _codigoValidado; }
    int codigoValidacao() const { return _codigoValidacao; }

private:
    std::optional<QString> loginFalha() const;
    void codigoEditado(const QString &texto);
    QCoro::Task<> enviarCod();
    QCoro::Task<> handleSalvar();

    // Drawn in the constructor and again after each successful save, so sending twice in between
    // mails the same number.
    int _codigoValidacao = 0;
    bool _codigoValidado = false;
    // None until a code has been sent successfully.
    std::optional<QString> _loginCodigoEnviado;
    QLineEdit *_novoLogin = nullptr;
    QLineEdit *_novoLogin2 = nullptr;
    QLineEdit *_codigo = nullptr;
    QLabel *_codigoValidadoLinha = nullptr;
};
