#pragma once

#include "models/funcionario.h"
#include "models/impressora.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <memory>
#include <optional>

enum class ThemeMode { system, light, dark };

// The one shared application state. The root screen observes changed(); every other
// screen reads the fields directly when it needs them.
class AppController : public QObject
{
    Q_OBJECT
public:
    static AppController &instance();

    std::optional<Funcionario> funcionario;
    std::shared_ptr<Impressora> impressoraTermicaPadrao;
    std::optional<QString> login;
    std::optional<QString> senha;
    ThemeMode themeMode = ThemeMode::system;
    bool inicializando = true;
    bool bannerExibido = false;

    // Restores the state from the local settings; never fails.
    QCoro::Task<> init();
    // Logs in; throws the failure of the request or of the reading, changing nothing.
    QCoro::Task<> logar(QString login, QString senha);
    void deslogar();

    void setFuncionario(std::optional<Funcionario> funcionario);
    void setLoginSenha(std::optional<QString> login, std::optional<QString> senha);
    void setThemeMode(ThemeMode mode);
    void setImpressoraTermicaPadrao(std::shared_ptr<Impressora> impressora);
    // The same, completing only once the settings keep the printer: throws AppError with the
    // store's failure when they could not (the printer stays set for this run all the same).
    // For whoever tells the user that the printer was saved.
    QCoro::Task<> definirImpressoraTermicaPadrao(std::shared_ptr<Impressora> impressora);

    static bool isValidCpfCnpj(const QString &text);

    // Tests start each case from a fresh state.
    void resetForTesting();

Q_SIGNALS:
    void changed();

private:
    AppController() = default;
    // The setters' changes, without the notification.
    void aplicarFuncionario(std::optional<Funcionario> funcionario);
    void aplicarLoginSenha(std::optional<QString> login, std::optional<QString> senha);
    // Stores the login and the password in an order that never pairs them wrongly.
    QCoro::Task<> gravarLoginSenha();

    // The login known to be in the settings (read at start or written since); none: unknown.
    std::optional<QString> _loginGravado;
    bool _gravandoLoginSenha = false;
    bool _loginSenhaPendente = false;
};
