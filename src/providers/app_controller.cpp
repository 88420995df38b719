#include "providers/app_controller.h"

#include "core/app_error.h"
#include "core/secrets.h"
#include "models/json_read.h"
#include "services/error_guard.h"
#include "services/http_services.h"
#include "services/local_storage_services.h"
#include "services/session.h"

#include <QDebug>

namespace {

const QString kTheme = QStringLiteral("themeModeIsDark");
const QString kLogin = QStringLiteral("login");
const QString kSenha = QStringLiteral("senha");
const QString kImpressora = QStringLiteral("impressoraTermicaPadrao");
const QString kImpressoraSenha = QStringLiteral("impressoraTermicaPadraoSenha");

// "login" and "senha" hold JSON text: a JSON string, or null after a logout.
// An absent entry counts as the empty text, which is no JSON.
QString savedText(const nlohmann::json &json, const char *what)
{
    if (!json.is_string())
        throw AppError(QStringLiteral("%1 salvo não é um texto JSON").arg(QString::fromLatin1(what)));
    return QString::fromStdString(json.get<std::string>());
}

QString encodeSaved(const std::optional<QString> &value)
{
    const nlohmann::json json = value ? nlohmann::json(value->toStdString()) : nlohmann::json(nullptr);
    return QString::fromStdString(json.dump());
}

void debug(const QString &step, const std::exception &e)
{
    qDebug().noquote() << QStringLiteral("AppController.init (%1): %2").arg(step, errorText(e));
}

} // namespace

AppController &AppController::instance()
{
    static AppController *controller = new AppController();
    return *controller;
}

QCoro::Task<> AppController::init()
{
    // 1. Theme.
    try {
        const auto stored = co_await LocalStorageService::get(kTheme);
        if (stored == QStringLiteral("true"))
            themeMode = ThemeMode::dark;
        else if (stored == QStringLiteral("false"))
            themeMode = ThemeMode::light;
        else
            themeMode = ThemeMode::system;
    } catch (const std::exception &e) {
        debug(QStringLiteral("tema"), e);
    }
    Q_EMIT changed();

    // 2. Saved login and password: both must decode as JSON; then each is kept in turn,
    //    so a password that is not a JSON string keeps the login alone.
    try {
        const auto loginJson = JsonRead::parse((co_await LocalStorageService::get(kLogin)).value_or(QString()));
        nlohmann::json senhaJson;
        try {
            senhaJson = JsonRead::parse((co_await LocalStorageService::get(kSenha)).value_or(QString()));
        } catch (const AppError &) {
            // The parser's message quotes the text read: never echo a password.
            throw AppError(QStringLiteral("senha salva não é JSON"));
        }
        const auto isEmptyText = [](const nlohmann::json &j) { return j.is_string() && j.get_ref<const std::string &>().empty(); };
        if (loginJson.is_string())
            _loginGravado = QString::fromStdString(loginJson.get<std::string>());
        else if (loginJson.is_null())
            _loginGravado = QString();
        if (!loginJson.is_null() && !senhaJson.is_null() && !isEmptyText(loginJson) && !isEmptyText(senhaJson)) {
            login = savedText(loginJson, "login");
            senha = savedText(senhaJson, "senha");
            Secrets::set(kSenha, senha);
        }
    } catch (const std::exception &e) {
        debug(QStringLiteral("login"), e);
    }

    // 3. Automatic login.
    if (login && !login->isEmpty() && senha && !senha->isEmpty()) {
        try {
            co_await logar(*login, *senha);
        } catch (const std::exception &e) {
            debug(QStringLiteral("login automático"), e);
        }
    }

    // 4. Default printer.
    try {
        const auto stored = co_await LocalStorageService::get(kImpressora);
        if (stored && !stored->isEmpty()) {
            auto json = JsonRead::parse(*stored);
            JsonRead::object(json, "impressoraTermicaPadrao");
            if (json.value("type", std::string()) == "WifiImpressora") {
                // The printer's password is kept in protected storage, not in the entry.
                if (const auto secret = co_await LocalStorageService::get(kImpressoraSenha); secret && !secret->isEmpty())
                    json["senha"] = secret->toStdString();
            }
            impressoraTermicaPadrao = Impressora::fromJson(json);
        }
    } catch (const std::exception &e) {
        debug(QStringLiteral("impressora"), e);
    }

    // 5. Done.
    inicializando = false;
    Q_EMIT changed();
}

QCoro::Task<> AppController::logar(QString login, QString senha)
{
    nlohmann::ordered_json body;
    body["login"] = login.toStdString();
    body["senha"] = senha.toStdString();
    const auto content = co_await HttpService().post(QStringLiteral("AuthApi/LoginFuncionario"), body);
    if (!content.is_object())
        throw AppError(QStringLiteral("Resposta do login não é um objeto JSON"));
    auto novo = Funcionario::fromJson(content);
    setFuncionario(std::move(novo));
    setLoginSenha(login, senha);
}

void AppController::deslogar()
{
    // One notification for the whole logout: the root builds the login screen once the saved
    // login is gone too, so its login field starts empty.
    aplicarFuncionario(std::nullopt);
    aplicarLoginSenha(std::nullopt, std::nullopt);
    Q_EMIT changed();
}

void AppController::setFuncionario(std::optional<Funcionario> value)
{
    aplicarFuncionario(std::move(value));
    Q_EMIT changed();
}

void AppController::setLoginSenha(std::optional<QString> newLogin, std::optional<QString> newSenha)
{
    aplicarLoginSenha(std::move(newLogin), std::move(newSenha));
    Q_EMIT changed();
}

void AppController::aplicarFuncionario(std::optional<Funcionario> value)
{
    funcionario = std::move(value);
    Session::setClientKey(funcionario ? std::optional<QString>(funcionario->clientKey) : std::nullopt);
    const Organizacao *org = funcionario ? &funcionario->organizacao : nullptr;
    Secrets::set(QStringLiteral("lojaVirtualLojaIntegradaChaveKey"),
                 org ? org->lojaVirtualLojaIntegradaChaveKey : std::nullopt);
    Secrets::set(QStringLiteral("lojaVirtualLojaIntegradaKeyApliacao"),
                 org ? org->lojaVirtualLojaIntegradaKeyApliacao : std::nullopt);
}

void AppController::aplicarLoginSenha(std::optional<QString> newLogin, std::optional<QString> newSenha)
{
    login = std::move(newLogin);
    senha = std::move(newSenha);
    Secrets::set(kSenha, senha);
    _loginSenhaPendente = true;
    if (!_gravandoLoginSenha)
        launch(gravarLoginSenha());
}

QCoro::Task<> AppController::gravarLoginSenha()
{
    // One writer at a time, and it always writes the latest pair.
    _gravandoLoginSenha = true;
    while (_loginSenhaPendente) {
        _loginSenhaPendente = false;
        // The pair as it is now; a newer one set meanwhile is written on the next turn.
        const std::optional<QString> loginAtual = login;
        const bool comSenha = senha.has_value();
        const QString nulo = encodeSaved(std::nullopt);
        const QString novoLogin = encodeSaved(loginAtual);
        const QString novaSenha = encodeSaved(senha);
        const bool mesmoLogin = _loginGravado && loginAtual && !loginAtual->isEmpty() && *_loginGravado == *loginAtual;
        if (!mesmoLogin) {
            // The login and the password live in two stores and cannot be written at once.
            // The old password goes first, so that a crash between any two writes leaves the
            // right pair or no saved password, never one login with another's password.
            const bool senhaApagada = co_await LocalStorageService::store(kSenha, nulo);
            if (!senhaApagada) {
                // The old password stays: no saved login may go with it.
                const bool loginApagado = co_await LocalStorageService::store(kLogin, nulo);
                if (loginApagado)
                    _loginGravado = QString();
                continue;
            }
            const bool loginGravado = co_await LocalStorageService::store(kLogin, novoLogin);
            if (!loginGravado)
                continue;
            _loginGravado = loginAtual.value_or(QString());
        }
        if (comSenha || mesmoLogin)
            co_await LocalStorageService::store(kSenha, novaSenha);
    }
    _gravandoLoginSenha = false;
}

void AppController::setThemeMode(ThemeMode mode)
{
    themeMode = mode;
    LocalStorageService::set(kTheme, mode == ThemeMode::dark ? QStringLiteral("true") : QStringLiteral("false"));
    Q_EMIT changed();
}

namespace {

// Stores the default printer: its entry, then its password when it has one. Clearing the
// password of an earlier printer is not waited for (a failure goes to the debug console).
QCoro::Task<> gravarImpressora(std::shared_ptr<const Impressora> impressora)
{
    const auto *wifi = dynamic_cast<const WifiImpressora *>(impressora.get());
    const QString senhaImpressora = wifi && wifi->senha ? *wifi->senha : QString();
    const QString entrada = QString::fromStdString(impressora->toJson().dump());
    co_await LocalStorageService::write(kImpressora, entrada);
    if (senhaImpressora.isEmpty())
        LocalStorageService::set(kImpressoraSenha, QString());
    else
        co_await LocalStorageService::write(kImpressoraSenha, senhaImpressora);
}

} // namespace

void AppController::setImpressoraTermicaPadrao(std::shared_ptr<Impressora> impressora)
{
    impressoraTermicaPadrao = std::move(impressora);
    if (impressoraTermicaPadrao) {
        // Started, not waited for: a failure is on the debug console already.
        launch([](std::shared_ptr<const Impressora> p) -> QCoro::Task<> {
            try {
                co_await gravarImpressora(std::move(p));
            } catch (const AppError &) {
            }
        }(impressoraTermicaPadrao));
    }
    Q_EMIT changed();
}

QCoro::Task<> AppController::definirImpressoraTermicaPadrao(std::shared_ptr<Impressora> impressora)
{
    impressoraTermicaPadrao = impressora;
    Q_EMIT changed();
    if (impressora)
        co_await gravarImpressora(std::move(impressora));
}

bool AppController::isValidCpfCnpj(const QString &text)
{
    QList<int> d;
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            d.append(c.unicode() - '0');

    const auto allSame = [&d] { return std::all_of(d.begin(), d.end(), [&d](int x) { return x == d.first(); }); };

    if (d.size() == 11) {
        if (allSame())
            return false;
        for (int n : {9, 10}) {
            int sum = 0;
            for (int i = 0; i < n; ++i)
                sum += d[i] * (n + 1 - i);
            int digit = (sum * 10) % 11;
            if (digit == 10)
                digit = 0;
            if (digit != d[n])
                return false;
        }
        return true;
    }
    if (d.size() == 14) {
        if (allSame())
            return false;
        static const int w1[] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
        static const int w2[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
        for (int n : {12, 13}) {
            const int *w = n == 12 ? w1 : w2;
            int sum = 0;
            for (int i = 0; i < n; ++i)
                sum += d[i] * w[i];
            const int r = sum % 11;
            const int digit = r < 2 ? 0 : 11 - r;
            if (digit != d[n])
                return false;
        }
        return true;
    }
    return false;
}

void AppController::resetForTesting()
{
    aplicarFuncionario(std::nullopt);
    Secrets::set(kSenha, std::nullopt);
    _loginGravado.reset();
    _loginSenhaPendente = false;
    impressoraTermicaPadrao.reset();
    login.reset();
    senha.reset();
    themeMode = ThemeMode::system;
    inicializando = true;
    bannerExibido = false;
}
