/*
 * Drives the single AppController through start, login, logout and theme changes, against
 * in-memory stores and a fake HTTP server, and checks its fields, its changed signal, the stored
 * text, the requests sent and the captured log. Some tests put a MyApp root on top and follow
 * which page it shows. The controller outlives each test, so init() resets the shared state and
 * starts a new server before every test function and data row. Stored values are JSON text, which
 * is why a saved login carries its own quotes.
 */
#include "platform/secure_store.h"
#include "providers/app_controller.h"
#include "screens/my_app.h"
#include "core/app_error.h"
#include "services/error_guard.h"
#include "services/http_services.h"
#include "services/local_storage_services.h"
#include "test_support.h"

#include <QCoro/QCoroTimer>
#include <QLabel>
#include <QSignalSpy>

using Json = nlohmann::json;
using Reply = FakeApi::Reply;

namespace {

// A store that also notes each write, in the order they are done, in a journal shared by
// the settings and the protected storage.
struct Write
{
    // The store's name is kept for reading the journal; the replay in savedPairNeverMismatched
    // goes by key alone, which works because login and senha are different keys.
    QString store, key, value;
};

class JournalStore : public MemoryStore
{
public:
    JournalStore(QString name, std::shared_ptr<QList<Write>> journal) : _name(std::move(name)), _journal(std::move(journal)) {}
    QCoro::Task<> write(QString key, QString value) override
    {
        // Noted before the value is handed to the memory store, so the journal holds the order in
        // which the writes were started, across both stores. The parameters are taken by value, so
        // they live in the coroutine's frame and remain usable after the append.
        _journal->append({_name, key, value});
        co_await MemoryStore::write(key, value);
    }

private:
    QString _name;
    std::shared_ptr<QList<Write>> _journal;
};

// Gives the text a store holds for a string: JSON with quotes and escapes, so that abc becomes
// "abc" with its quotes. The tests use it to prepare entries and to compare them.
QString saved(const QString &text) { return QString::fromStdString(Json(text.toStdString()).dump()); }

// A store that answers a little later, on another turn of the event loop, as a disk or the
// protected storage may.
class SlowStore : public MemoryStore
{
public:
    // Only reading is delayed; writes go straight to MemoryStore. The wait suspends the caller's
    // coroutine, so a controller that is restoring its state returns to the event loop with its
    // loading still unfinished.
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        co_return co_await MemoryStore::read(key);
    }
};

} // namespace

class AppControllerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this slot by its name before each test function and each data row; it is not
    // the controller's own init().
    void init();
    void firstStart();
    void themeEntry_data();
    void themeEntry();
    void savedLogin_data();
    void savedLogin();
    void automaticLoginFailsQuietly();
    void printerEntry_data();
    void printerEntry();
    void logarStoresLoginAndPassword();
    void logarFailureChangesNothing();
    void secretsNeverReachTheConsole();
    void deslogarClearsLoginOnly();
    void echoedPasswordStaysOffTheConsole();
    void savedPairNeverMismatched_data();
    void savedPairNeverMismatched();
    void setThemeModeStores();
    void rootSequenceWithoutSavedLogin_data();
    void rootSequenceWithoutSavedLogin();
    void rootSequenceWithSavedLogin();
    void rootFollowsLoginAndLogout();
    void cpfCnpj_data();
    void cpfCnpj();

private:
    TestSupport::Stores stores;
    std::unique_ptr<FakeApi> api;
    // Default login handler: it looks at the password only, so any login name passes with the
    // right one. Tests that need another password, a delay or an odd reply register their own
    // handler for the same path, which takes the place of this one.
    void serveLogin()
    {
        api->on("POST", "AuthApi/LoginFuncionario", [](const FakeApi::Request &r) {
            const auto body = r.json();
            // A body without the field yields an empty string, which is refused like a wrong
            // password.
            if (body.value("senha", "") == "certa")
                return Reply::ok(TestSupport::loginReply());
            return Reply::fail(QStringLiteral("Login ou senha inválidos"));
        });
    }
};

void AppControllerTest::init()
{
    // Gives back the stores now in use, so a test can fill their values before the controller
    // reads them and look at them afterwards.
    stores = TestSupport::resetState();
    api = std::make_unique<FakeApi>();
    QVERIFY(api->start());
    serveLogin();
}

// With both stores empty, the start must end normally: system theme, nobody logged in, no printer,
// and no request sent. The missing login entry is reported in the log and does not reach the
// caller as an exception.
void AppControllerTest::firstStart()
{
    auto &app = AppController::instance();
    QSignalSpy spy(&app, &AppController::changed);
    TestSupport::MessageCapture capture;
    // Runs the event loop until the coroutine ends, so the checks below see the finished state.
    TestSupport::await(app.init());
    QCOMPARE(app.themeMode, ThemeMode::system);
    QVERIFY(!app.login && !app.senha && !app.funcionario && !app.impressoraTermicaPadrao);
    QVERIFY(!app.inicializando);
    QCOMPARE(spy.count(), 2); // after the theme, and at the end
    QVERIFY(capture.contains(QStringLiteral("AppController.init (login)")));
    QCOMPARE(api->requests.size(), 0);
}

void AppControllerTest::themeEntry_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("mode");
    QTest::newRow("true") << "true" << int(ThemeMode::dark);
    QTest::newRow("false") << "false" << int(ThemeMode::light);
    // The comparison is exact: only the lower-case words true and false choose a mode, and other
    // text falls back to the system's.
    QTest::newRow("True is system") << "True" << int(ThemeMode::system);
    QTest::newRow("other text") << "1" << int(ThemeMode::system);
}

void AppControllerTest::themeEntry()
{
    QFETCH(QString, stored);
    QFETCH(int, mode);
    stores.settings->values["themeModeIsDark"] = stored;
    TestSupport::await(AppController::instance().init());
    QCOMPARE(int(AppController::instance().themeMode), mode);
}

// The rows separate three outcomes. Null or an empty JSON string means there is no saved pair and
// is silent; an absent or unreadable entry is logged; only two non-empty strings lead to a
// request.
void AppControllerTest::savedLogin_data()
{
    QTest::addColumn<QString>("login");  // stored text; "ABSENT" for no entry
    QTest::addColumn<QString>("senha");
    QTest::addColumn<QString>("keptLogin"); // "none" when not kept
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<bool>("debugLine");

    QTest::newRow("saved pair logs in") << R"("ana@demo.com.br")" << R"("certa")" << "ana@demo.com.br" << true << false;
    QTest::newRow("after logout: null") << "null" << "null" << "none" << false << false;
    // A login without its password entry isn't kept, while the last row, where the password exists
    // but has the wrong type, does keep the login. Both differ from a logout by the line they log.
    QTest::newRow("senha missing") << R"("ana@demo.com.br")" << "ABSENT" << "none" << false << true;
    QTest::newRow("empty JSON string") << R"("")" << R"("certa")" << "none" << false << false;
    QTest::newRow("empty password string") << R"("ana@demo.com.br")" << R"("")" << "none" << false << false;
    QTest::newRow("empty text is no JSON") << "" << R"("certa")" << "none" << false << true;
    QTest::newRow("login not a string") << "5" << R"("certa")" << "none" << false << true;
    QTest::newRow("senha not a string keeps login") << R"("ana@demo.com.br")" << "[1]" << "ana@demo.com.br" << false << true;
}

void AppControllerTest::savedLogin()
{
    QFETCH(QString, login);
    QFETCH(QString, senha);
    QFETCH(QString, keptLogin);
    QFETCH(bool, loggedIn);
    QFETCH(bool, debugLine);
    // ABSENT is a marker of this table and is never stored: the key is left out, which is a
    // different case from a stored empty text.
    if (login != "ABSENT")
        stores.settings->values["login"] = login;
    if (senha != "ABSENT")
        stores.secrets->values["senha"] = senha;
    TestSupport::MessageCapture capture;
    auto &app = AppController::instance();
    TestSupport::await(app.init());
    // An empty optional is shown as none, so one text column can cover both a kept and a dropped
    // login.
    QCOMPARE(app.login.value_or("none"), keptLogin);
    QCOMPARE(app.funcionario.has_value(), loggedIn);
    QCOMPARE(capture.contains(QStringLiteral("AppController.init (login)")), debugLine);
    // A pair that can't be used must not reach the server at all, rather than be sent and refused.
    QCOMPARE(api->requestsTo("AuthApi/LoginFuncionario").size(), loggedIn ? 1 : 0);
    // The settings file never holds the password.
    QVERIFY(!stores.settings->values.contains("senha"));
}

// A refused automatic login must not throw out of init(): the await has no try around it, so an
// exception would fail the test. The employee remains unset, but the login and password read from
// the stores are kept in memory and the saved login is left alone.
void AppControllerTest::automaticLoginFailsQuietly()
{
    stores.settings->values["login"] = R"("ana@demo.com.br")";
    stores.secrets->values["senha"] = R"("errada")";
    TestSupport::MessageCapture capture;
    auto &app = AppController::instance();
    TestSupport::await(app.init());
    QVERIFY(!app.funcionario);
    QCOMPARE(app.login, std::optional<QString>("ana@demo.com.br"));
    QCOMPARE(app.senha, std::optional<QString>("errada"));
    QVERIFY(capture.contains(QStringLiteral("Erro POST Login ou senha inválidos")));
    // The error is logged, but no line may contain the password that was tried.
    for (const auto &line : capture.lines())
        QVERIFY2(!line.contains("errada"), qPrintable(line));
    QCOMPARE(stores.settings->values.value("login"), QStringLiteral(R"("ana@demo.com.br")"));
}

// An entry that can't be turned into a printer must leave no default printer without stopping the
// start. The network row also shows that a null password inside the entry is accepted.
void AppControllerTest::printerEntry_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("kind"); // "none" or the type
    QTest::newRow("network") << R"({"type":"WifiImpressora","conexao":0,"protocolo":1,"paperSizer":3,"ip":"10.0.0.9","porta":9100,"senha":null})" << "WifiImpressora";
    QTest::newRow("elgin") << R"({"type":"ImpressoraEmbarcadaElgin"})" << "ImpressoraEmbarcadaElgin";
    QTest::newRow("unknown type") << R"({"type":"Impressora"})" << "none";
    QTest::newRow("bad protocolo") << R"({"type":"WifiImpressora","protocolo":2,"ip":"1.2.3.4"})" << "none";
    QTest::newRow("not json") << "{oops" << "none";
    QTest::newRow("empty") << "" << "none";
}

void AppControllerTest::printerEntry()
{
    QFETCH(QString, entry);
    QFETCH(QString, kind);
    stores.settings->values["impressoraTermicaPadrao"] = entry;
    auto &app = AppController::instance();
    TestSupport::await(app.init());
    // The printer is turned back into JSON and its type compared, which checks that the right kind
    // was built, not merely that something was.
    QString got = QStringLiteral("none");
    if (app.impressoraTermicaPadrao)
        got = QString::fromStdString(app.impressoraTermicaPadrao->toJson()["type"].get<std::string>());
    QCOMPARE(got, kind);
    // Holds for the broken rows too: a start that stopped at a bad entry would leave the root on
    // its loading screen.
    QVERIFY(!app.inicializando);
}

void AppControllerTest::logarStoresLoginAndPassword()
{
    auto &app = AppController::instance();
    QSignalSpy spy(&app, &AppController::changed);
    TestSupport::await(app.logar("ana@demo.com.br", "certa"));
    QVERIFY(app.funcionario);
    QCOMPARE(app.funcionario->clientKey, QStringLiteral("ck-demo"));
    // Counted as soon as logar ends, before the checks below wait for the stores.
    QCOMPARE(spy.count(), 2);
    const auto sent = api->requestsTo("AuthApi/LoginFuncionario");
    QCOMPARE(sent.size(), 1);
    // Compared byte for byte, so the order of the fields counts: login first, then senha.
    QCOMPARE(sent[0].body, QByteArray(R"({"login":"ana@demo.com.br","senha":"certa"})"));
    QCOMPARE(sent[0].header("Authorization"), QByteArray(""));
    // The writes may end after logar does, so these checks keep the event loop running and retry
    // until the value appears or the time limit passes.
    QTRY_COMPARE(stores.settings->values.value("login"), QStringLiteral(R"("ana@demo.com.br")"));
    QTRY_COMPARE(stores.secrets->values.value("senha"), QStringLiteral(R"("certa")"));
    QVERIFY(!stores.settings->values.contains("senha"));
}

// Unlike the automatic login, logar hands the error to its caller. A failed attempt must leave no
// trace: no employee, no login and no signal that would make a screen redraw.
void AppControllerTest::logarFailureChangesNothing()
{
    auto &app = AppController::instance();
    QSignalSpy spy(&app, &AppController::changed);
    QString message;
    try {
        TestSupport::await(app.logar("ana@demo.com.br", "errada"));
    } catch (const AppError &e) {
        message = e.message();
    }
    QCOMPARE(message, QStringLiteral("Erro POST Login ou senha inválidos"));
    QVERIFY(!app.funcionario && !app.login);
    QCOMPARE(spy.count(), 0);

    // A reply that is no employee fails the login too.
    api->on("POST", "AuthApi/LoginFuncionario", Reply::ok(Json::parse(R"({"idFuncionario":1})")));
    // The server reports success here, but the data lacks what an employee needs; the caller must
    // still get an AppError and not a raw JSON exception.
    QVERIFY_THROWS_EXCEPTION(AppError, TestSupport::await(app.logar("a", "b")));
    QVERIFY(!app.funcionario);
}

// Takes the secrets along several paths that may log: a login reply holding integration keys and a
// client key, a request that logs its body, a logout, and a start with a damaged password entry.
void AppControllerTest::secretsNeverReachTheConsole()
{
    auto reply = TestSupport::loginReply();
    reply["organizacao"]["lojaVirtualLojaIntegradaChaveKey"] = "chave-integracao";
    reply["organizacao"]["lojaVirtualLojaIntegradaKeyApliacao"] = "app-integracao";
    api->on("POST", "AuthApi/LoginFuncionario", Reply::ok(reply));
    api->setToken("token-secreto");
    api->on("PUT", "x", Reply::ok(nullptr));
    TestSupport::MessageCapture capture;
    auto &app = AppController::instance();
    TestSupport::await(app.logar("ana@demo.com.br", "senha-secreta"));
    nlohmann::ordered_json body;
    body["campo"] = 1;
    TestSupport::await(HttpService().put("x", body)); // logs "Data envio: "
    app.deslogar();
    stores.settings->values["login"] = R"("ana@demo.com.br")";
    // JSON parse errors usually quote some of the text they failed on. This one begins with the
    // same words as the password used above, so a single search term finds both.
    stores.secrets->values["senha"] = R"(senha-secreta-sem-aspas)"; // not JSON: the parser fails on it
    TestSupport::await(app.init());
    // Proves that the capture was working; with no lines at all, the loop below would pass without
    // checking anything.
    QVERIFY(capture.contains("Data envio: "));
    for (const auto &line : capture.lines())
        for (const char *secret : {"senha-secreta", "token-secreto", "chave-integracao", "app-integracao", "ck-demo"})
            QVERIFY2(!line.contains(QLatin1String(secret)), qPrintable(line));
}

void AppControllerTest::deslogarClearsLoginOnly()
{
    auto &app = AppController::instance();
    TestSupport::await(app.logar("ana@demo.com.br", "certa"));
    // These two belong to the app and not to the employee, so they are set before the logout to
    // show that they survive it.
    app.setThemeMode(ThemeMode::dark);
    app.bannerExibido = true;
    // Made after the login and the theme change, so that it counts only the signals of the logout.
    QSignalSpy spy(&app, &AppController::changed);
    app.deslogar();
    QVERIFY(!app.funcionario && !app.login && !app.senha);
    QCOMPARE(spy.count(), 1); // once, with the employee and the saved login both cleared
    QCOMPARE(app.themeMode, ThemeMode::dark);
    QVERIFY(app.bannerExibido);
    // A logout overwrites the entries with JSON null instead of removing them. The next start
    // reads null as no saved pair and, unlike an absent entry, logs nothing about it.
    QTRY_COMPARE(stores.settings->values.value("login"), QStringLiteral("null"));
    QTRY_COMPARE(stores.secrets->values.value("senha"), QStringLiteral("null"));
}

// The password holds a quote, a backslash and a non-ASCII letter. In the echoed body the first two
// are escaped, so the text there differs from the plain password, and hiding it by searching for
// the plain form alone would miss it.
void AppControllerTest::echoedPasswordStaysOffTheConsole()
{
    // The automatic login at start, against a server that echoes the body it refused.
    const QString senha = QStringLiteral("s3nh@\"eco\\\u00e7");
    api->on("POST", "AuthApi/LoginFuncionario", Reply::echo(400));
    stores.settings->values["login"] = R"("ana@demo.com.br")";
    stores.secrets->values["senha"] = saved(senha);
    TestSupport::MessageCapture capture;
    TestSupport::await(AppController::instance().init());
    QVERIFY(!AppController::instance().funcionario);
    // The whole value, escapes included, must become three asterisks, while the login and the rest
    // of the server's message remain readable.
    QVERIFY2(capture.contains(QStringLiteral("AppController.init (login autom\u00e1tico): Exception: Erro POST 400: "
                                             "Requisi\u00e7\u00e3o recusada: {\"login\":\"ana@demo.com.br\",\"senha\":\"***\"} ")),
             qPrintable(capture.lines().join('\n')));
    // The search uses only the part before the quote, which is the same in plain and escaped form,
    // so either kind of leak is found.
    for (const auto &line : capture.lines())
        QVERIFY2(!line.contains(QStringLiteral("s3nh@")), qPrintable(line));
}

// The row with the pair not read covers a controller that knows nothing of the old pair in the
// stores, so it can't rely on its memory to notice that the employee changes.
void AppControllerTest::savedPairNeverMismatched_data()
{
    QTest::addColumn<bool>("restored"); // the saved pair was read at start
    QTest::addColumn<QString>("login");  // the next login; empty: a logout
    QTest::addColumn<QString>("senha");
    QTest::newRow("another employee") << true << "bia@demo.com.br" << "dela-2";
    QTest::newRow("another employee, pair not read") << false << "bia@demo.com.br" << "dela-2";
    QTest::newRow("same employee, new password") << true << "ana@demo.com.br" << "nova-3";
    QTest::newRow("logout") << true << QString() << QString();
}

// Login and password lie in two stores that can't be written in one step. The test records the
// writes of a login or logout and replays every prefix of them over the old pair, as if the
// program had ended there. No prefix may join one employee's login with another's password.
void AppControllerTest::savedPairNeverMismatched()
{
    QFETCH(bool, restored);
    QFETCH(QString, login);
    QFETCH(QString, senha);
    auto journal = std::make_shared<QList<Write>>();
    auto settings = std::make_shared<JournalStore>(QStringLiteral("settings"), journal);
    auto secrets = std::make_shared<JournalStore>(QStringLiteral("secrets"), journal);
    LocalStorageService::setStores(settings, secrets);
    // The state on disk before the change, from which each replay starts.
    const QHash<QString, QString> antes{{"login", saved("ana@demo.com.br")}, {"senha", saved("certa")}};
    settings->values["login"] = antes["login"];
    secrets->values["senha"] = antes["senha"];
    // Accepts any password, since the rows use some that the default handler refuses.
    api->on("POST", "AuthApi/LoginFuncionario", Reply::ok(TestSupport::loginReply()));
    auto &app = AppController::instance();
    if (restored) {
        TestSupport::await(app.init());
        QVERIFY(app.funcionario);
    }
    // Drops what the start may have written, so the replay begins exactly at the login or logout.
    journal->clear();

    if (login.isEmpty())
        app.deslogar();
    else
        TestSupport::await(app.logar(login, senha));
    const QString loginFinal = login.isEmpty() ? QStringLiteral("null") : saved(login);
    const QString senhaFinal = login.isEmpty() ? QStringLiteral("null") : saved(senha);
    // Both final values must have arrived before the journal is replayed; otherwise its last
    // writes could be missing.
    QTRY_COMPARE(settings->values.value("login"), loginFinal);
    QTRY_COMPARE(secrets->values.value("senha"), senhaFinal);
    QVERIFY(!journal->isEmpty());

    // A crash after any number of the writes: the right pair, or no saved password.
    for (qsizetype feitas = 0; feitas <= journal->size(); ++feitas) {
        QHash<QString, QString> gravado = antes;
        for (qsizetype i = 0; i < feitas; ++i)
            gravado[journal->at(i).key] = journal->at(i).value;
        const QString par = gravado["login"] + QLatin1Char(' ') + gravado["senha"];
        // A null password goes with any login, since it can't log anyone in. Changing employee in
        // the order password null, new login, new password passes: old pair, old login with null,
        // new login with null, new pair. Writing the new login first would give new login with old
        // password, which is refused.
        const bool certo = gravado["senha"] == QLatin1String("null")
            || (gravado["login"] == antes["login"] && gravado["senha"] == antes["senha"])
            || (gravado["login"] == loginFinal && gravado["senha"] == senhaFinal);
        QVERIFY2(certo, qPrintable(QStringLiteral("after %1 writes: %2").arg(feitas).arg(par)));
    }
}

void AppControllerTest::setThemeModeStores()
{
    auto &app = AppController::instance();
    app.setThemeMode(ThemeMode::light);
    QTRY_COMPARE(stores.settings->values.value("themeModeIsDark"), QStringLiteral("false"));
    app.setThemeMode(ThemeMode::dark);
    QTRY_COMPARE(stores.settings->values.value("themeModeIsDark"), QStringLiteral("true"));
    // The next start uses the light mode chosen, not the system's.
    app.setThemeMode(ThemeMode::light);
    // Puts the controller back to its initial state, so the mode checked after the next start has
    // to come from the store. The store last held dark, so a lost write would show up as the wrong
    // mode.
    app.resetForTesting();
    TestSupport::await(app.init());
    QCOMPARE(app.themeMode, ThemeMode::light);
}

void AppControllerTest::rootSequenceWithoutSavedLogin_data()
{
    QTest::addColumn<bool>("slowSettings");
    QTest::addColumn<QStringList>("pages"); // what the root shows, in order
    QTest::newRow("settings that answer later") << true << QStringList{"loading", "login"};
    // Nothing to wait for: the state is restored before the root is made, which then starts
    // with the login screen instead of a loading screen that nothing would end.
    QTest::newRow("settings that answer at once") << false << QStringList{"login"};
}

// The steps in the entry point's order: the restoring starts, not waited for, and then the
// root is made and shown.
void AppControllerTest::rootSequenceWithoutSavedLogin()
{
    QFETCH(bool, slowSettings);
    QFETCH(QStringList, pages);
    if (slowSettings)
        LocalStorageService::setStores(std::make_shared<SlowStore>(), std::make_shared<SlowStore>());
    // Launching runs the restoring up to its first real wait. With the slow store that is the
    // first read, so the root is made while still loading; with the memory store it runs to the
    // end first.
    auto &controller = AppController::instance();
    launch(controller.init());
    MyApp root;
    root.show();
    QStringList seen{root.currentPageName()};
    if (seen.first() == QStringLiteral("loading")) {
        auto *welcome = root.findChild<QLabel *>("welcome");
        QVERIFY(welcome && welcome->isVisible());
        QCOMPARE(welcome->text(), QStringLiteral("Bem vindo ao TARVICO, estamos ajustando as coisas para você..."));
        TestSupport::grab(&root, "root_loading");
    }
    // The signal comes more than once during a start, so a page is noted only when it differs from
    // the last one. The slow row then gives exactly loading, login.
    connect(&controller, &AppController::changed, &root, [&] {
        if (seen.last() != root.currentPageName())
            seen.append(root.currentPageName());
    });
    QTRY_VERIFY(!controller.inicializando);
    QCOMPARE(seen, pages);
    QCOMPARE(api->requests.size(), 0);
}

// Here the root exists before the restoring begins, and the reply is held back for 100 ms. That
// leaves a stretch where the saved login is known but no employee is set, in which a root that
// looked only at the employee would flash the login screen.
void AppControllerTest::rootSequenceWithSavedLogin()
{
    stores.settings->values["login"] = R"("ana@demo.com.br")";
    stores.secrets->values["senha"] = R"("certa")";
    api->on("POST", "AuthApi/LoginFuncionario", Reply::ok(TestSupport::loginReply()).after(100));
    MyApp root;
    QStringList seen;
    // Notes the page at every signal, repeats included, since the check only asks whether login
    // ever appears.
    connect(&AppController::instance(), &AppController::changed, &root, [&] { seen.append(root.currentPageName()); });
    TestSupport::await(AppController::instance().init());
    // The loading screen stays until the automatic login is done; the login screen never shows.
    QVERIFY2(!seen.contains("login"), qPrintable(seen.join(',')));
    QCOMPARE(root.currentPageName(), QStringLiteral("home"));
}

// The root is made once and must change pages by itself as the controller's state changes, without
// being told by the test.
void AppControllerTest::rootFollowsLoginAndLogout()
{
    MyApp root;
    TestSupport::await(AppController::instance().init());
    QCOMPARE(root.currentPageName(), QStringLiteral("login"));
    TestSupport::await(AppController::instance().logar("ana@demo.com.br", "certa"));
    QCOMPARE(root.currentPageName(), QStringLiteral("home"));
    AppController::instance().deslogar();
    QCOMPARE(root.currentPageName(), QStringLiteral("login"));
}

void AppControllerTest::cpfCnpj_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("valid");
    // The first check digit weighs the nine leading digits 10 down to 2: the sum is 295, remainder
    // 9 by 11, and 11 - 9 = 2. The second weighs ten digits 11 down to 2: 347, remainder 6, giving
    // 5. Hence the ending 25.
    QTest::newRow("cpf digits") << "52998224725" << true;
    QTest::newRow("cpf punctuated") << "529.982.247-25" << true;
    QTest::newRow("cpf letters and blanks ignored") << "cpf 529 982 247 25x" << true;
    QTest::newRow("cpf second digit wrong") << "52998224724" << false;
    QTest::newRow("cpf first digit wrong") << "52998224715" << false;
    QTest::newRow("cpf first digit 10 counts as 0") << "11144477735" << true;
    // Repeated digits satisfy the arithmetic: the sum is 54, remainder 10, giving 1, and the
    // second digit is 1 as well. Such numbers need a rule of their own to be refused.
    QTest::newRow("cpf all ones") << "11111111111" << false;
    // With the weights 5 to 2 and then 9 to 2, the sum is 102, remainder 3, giving 8; the second
    // digit comes from 120, remainder 10, giving 1.
    QTest::newRow("cnpj digits") << "11222333000181" << true;
    QTest::newRow("cnpj punctuated") << "11.222.333/0001-81" << true;
    QTest::newRow("cnpj wrong") << "11222333000182" << false;
    QTest::newRow("cnpj remainder below 2") << "11444777000161" << true;
    // All zeros would also pass the check digits, as a sum of 0 gives 0 for both.
    QTest::newRow("cnpj all zeros") << "00000000000000" << false;
    // Only 11 or 14 digits can be valid, so the lengths next to these are tried on both sides.
    QTest::newRow("10 digits") << "5299822472" << false;
    QTest::newRow("12 digits") << "112223330001" << false;
    QTest::newRow("13 digits") << "1122233300018" << false;
    QTest::newRow("15 digits") << "112223330001811" << false;
    QTest::newRow("empty") << "" << false;
}

void AppControllerTest::cpfCnpj()
{
    QFETCH(QString, number);
    QFETCH(bool, valid);
    QCOMPARE(AppController::isValidCpfCnpj(number), valid);
}

TARVICO_TEST_MAIN(AppControllerTest)
#include "app_controller_test.moc"
