#pragma once

#include "providers/app_controller.h"
#include "widgets/modal_dialog.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// The login screen: first page of the root while nobody is logged in. Logging in only sets
// the employee in AppController; the root then shows the home screen by itself.
class LoginScreen : public QWidget
{
    Q_OBJECT
public:
    explicit LoginScreen(QWidget *parent = nullptr);

    // "Entrar".
    QCoro::Task<> login();
    // Sets the version line to "Versão " + the application's version.
    void loadAppVersion();
    // Light to dark, dark (or following the system) to light; applied and stored at once.
    void toggleTheme();
    ThemeMode themeMode() const { return _themeMode; }

protected:
    bool event(QEvent *event) override;

private:
    void applyStyle();
    void updateThemeIcon();

    ThemeMode _themeMode;
    QLineEdit *_email = nullptr;
    QLineEdit *_senha = nullptr;
    QPushButton *_entrar = nullptr;
    QLabel *_versao = nullptr;
    QToolButton *_tema = nullptr;
    QString _styleApplied;
};

// "Recuperar Senha": e-mails a five-digit code to the address typed; when the code typed
// back matches, asks the web API to send the account's password to that address.
class EsqueceuSenhaDialog : public ModalDialog
{
    Q_OBJECT
public:
    // Opens the dialog over the login screen; finishes when it has closed.
    static QCoro::Task<> show(QWidget *context);

    QCoro::Task<> _enviarCodEmail();
    QCoro::Task<> _verificarCodigo();

private:
    explicit EsqueceuSenhaDialog(QWidget *context);

    QPointer<QWidget> _context;
    const int _codigo;
    // The address the code was e-mailed to; the e-mail field is locked from then on.
    std::optional<QString> _emailEnviado;
    QLineEdit *_email = nullptr;
    QLineEdit *_codigoField = nullptr;
    QLabel *_codigoErro = nullptr;
};
