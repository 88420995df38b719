// Saves a login and its password as the client keeps them after a login (the login in the
// settings, the password in the protected store), for the start-up bench's saved-login runs.
// Usage: saved_login_seed <login> <senha>, under the HOME and session bus the client will have,
// with QT_QPA_PLATFORM=offscreen.
#include "screens/application.h"
#include "services/error_guard.h"
#include "services/local_storage_services.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace {

// The stored form of a saved text: the text as a JSON string.
QString saved(const char *text) { return QString::fromStdString(nlohmann::json(text).dump()); }

QCoro::Task<> seed(QString login, QString senha)
{
    const bool senhaGravada = co_await LocalStorageService::store(QStringLiteral("senha"), senha);
    const bool loginGravado = co_await LocalStorageService::store(QStringLiteral("login"), login);
    if (!senhaGravada || !loginGravado)
        std::fprintf(stderr, "saved_login_seed: the login could not be saved\n");
    QCoreApplication::exit(senhaGravada && loginGravado ? 0 : 1);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: saved_login_seed <login> <senha>\n");
        return 2;
    }
    // The product's names and settings place; no window is shown (run it offscreen).
    QApplication app(argc, argv);
    Application::configure();
    const QString login = saved(argv[1]);
    const QString senha = saved(argv[2]);
    QTimer::singleShot(0, [login, senha] { launch(seed(login, senha)); });
    return app.exec();
}
