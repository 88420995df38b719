#include "providers/app_controller.h"

#include "models/json_read.h"
#include "core/app_error.h"
#include "services/http_services.h"
#include "services/local_storage_services.h"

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
        if (!loginJson.is_null() && !senhaJson.is_null() && !isEmptyText(loginJson) && !isEmptyText(senhaJson)) {
            login = savedText(loginJson, "login");
            senha = savedText(senhaJson, "senha");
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
    setFuncionario(std::nullopt);
    setLoginSenha(std::nullopt, std::nullopt);
}

void AppController::setFuncionario(std::optional<Funcionario> value)
{
    funcionario = std::move(value);
    Q_EMIT changed();
}

void AppController::setLoginSenha(std::optional<QString> newLogin, std::optional<QString> newSenha)
{
    login = std::move(newLogin);
    senha = std::move(newSenha);
    LocalStorageService::set(kLogin, encodeSaved(login));
    LocalStorageService::set(kSenha, encodeSaved(senha));
    Q_EMIT changed();
}

void AppController::setThemeMode(ThemeMode mode)
{
    themeMode = mode;
    LocalStorageService::set(kTheme, mode == ThemeMode::dark ? QStringLiteral("true") : QStringLiteral("false"));
    Q_EMIT changed();
}

void AppController::setImpressoraTermicaPadrao(std::shared_ptr<Impressora> impressora)
{
    impressoraTermicaPadrao = std::move(impressora);
    if (impressoraTermicaPadrao) {
        LocalStorageService::set(kImpressora, QString::fromStdString(impressoraTermicaPadrao->toJson().dump()));
        const auto *wifi = dynamic_cast<const WifiImpressora *>(impressoraTermicaPadrao.get());
        LocalStorageService::set(kImpressoraSenha, wifi && wifi->senha ? *wifi->senha : QString());
    }
    Q_EMIT changed();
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
    funcionario.reset();
    impressoraTermicaPadrao.reset();
    login.reset();
    senha.reset();
    themeMode = ThemeMode::system;
    inicializando = true;
    bannerExibido = false;
}
