/*
 * Runs the login screen inside the real application root, against a fake server and in-memory
 * stores for settings and secrets. A test calls start(), which shows the root, waits for the
 * controller's start-up and lands on the login page; it then types, clicks and checks four things:
 * the open dialog, the requests received, the stored values and the captured console lines. The
 * main paths are the login with its refusals, the theme switch, the password recovery by an
 * e-mailed code, and the logout. Replies that have to act during start-up are registered before
 * start(), the others after it.
 */
#include "platform/secure_store.h"
#include "providers/app_controller.h"
#include "screens/login_screen.h"
#include "screens/my_app.h"
#include "test_support.h"
#include "widgets/btn_logout.h"
#include "widgets/message_bar.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QToolButton>

using namespace TestSupport;

namespace {

// Accepts a null dialog, so it can be given the result of openDialog() directly; a missing dialog
// or title label gives an empty string.
QString titleOf(QDialog *dialog)
{
    auto *t = dialog ? dialog->findChild<QLabel *>(QStringLiteral("modalTitle")) : nullptr;
    return t ? t->text() : QString();
}

// Finds a field by its objectName. Callers use the result without testing it, so the name must
// match the one set on the widget.
QLineEdit *field(QWidget *root, const char *name) { return root->findChild<QLineEdit *>(QLatin1String(name)); }

// The code e-mailed in a validation-code body.
int codeSent(const FakeApi::Request &request)
{
    // The request body is a JSON array whose first message ends with the code, so the digits at
    // the very end of its text are taken. Without any the result is -1, which fails the range
    // check in recoveryFlow().
    const auto body = request.json();
    const auto text = QString::fromStdString(body.at(0).at("body").get<std::string>());
    const auto match = QRegularExpression(QStringLiteral("(\\d+)$")).match(text);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// The first notification with this name under an accessible node, walking the tree as a screen
// reader does, from the application down.
QAccessibleInterface *notificationUnder(QAccessibleInterface *node, const QString &name, int depth = 0)
{
    // The depth limit ends the walk if the tree should be very deep or lead back into itself.
    if (!node || depth > 16)
        return nullptr;
    if (node->role() == QAccessible::Notification && node->text(QAccessible::Name) == name)
        return node;
    for (int i = 0; i < node->childCount(); ++i)
        if (auto *found = notificationUnder(node->child(i), name, depth + 1))
            return found;
    return nullptr;
}

} // namespace

// One server lives as long as the test object, while the stores and the root window are renewed
// around each test.
class LoginScreenTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void showsVersionAndSavedLogin();
    void emptyFieldsRefused_data();
    void emptyFieldsRefused();
    void refusedLogin();
    void typedPasswordEchoedStaysOffTheConsole();
    void goodLogin_data();
    void goodLogin();
    void themeToggle();
    void recoveryFlow();
    void recoveryCodeBeforeSending();
    void recoverySendFails();
    void recoveryPasswordRequestFails();
    void messageBarHeardAsNotification();
    void loginFieldEmptyAfterLogout();
    void echoedPasswordStaysOffTheConsole();

private:
    // The root after start-up, showing the login screen.
    void start();
    // Looks the screen up on each call, because a login and a logout replace the page; a pointer
    // kept from before may belong to a screen that is gone.
    LoginScreen *screen() const { return _root ? _root->findChild<LoginScreen *>() : nullptr; }
    QDialog *openRecovery();
    void typeLogin(const QString &email, const QString &senha);

    // Clearing it forgets the requests received but keeps the registered replies, which is why
    // start() can clear it and the replies from init() still answer.
    FakeApi _api;
    Stores _stores;
    // Declared last, so it is destroyed first, while the server and the stores still exist.
    std::unique_ptr<MyApp> _root;
};

// A failure here makes Qt Test skip the test functions, as none of them can work without the
// server.
void LoginScreenTest::initTestCase() { QVERIFY(_api.start()); }

void LoginScreenTest::init()
{
    _stores = resetState();
    _api.clear();
    // The usual replies are registered again for each test, since a test may have replaced them
    // with a failure or an echo that would otherwise carry over to the next.
    _api.on("POST", QStringLiteral("AuthApi/LoginFuncionario"), FakeApi::Reply::ok(loginReply()));
    _api.on("POST", QStringLiteral("Email"), FakeApi::Reply::ok(nullptr));
    _api.on("GET", QStringLiteral("AuthApi/EsqueceuSenha/EsqueceuSenha"), FakeApi::Reply::ok(nullptr));
    // The dashboard that the home screen loads after a good login.
    _api.on("GET", QStringLiteral("Tarvico/Dashboard"),
            FakeApi::Reply::ok(nlohmann::json::parse(R"({"numNfce":0,"numNfe":0,"numNfse":0,"vendas":[]})")));
}

void LoginScreenTest::cleanup()
{
    // Dialogs can be stacked, for example a message over the recovery dialog, so they are finished
    // one after another until none is left.
    while (auto *d = openDialog())
        d->done(0);
    _root.reset();
    // Objects released with deleteLater() normally wait for the event loop. Deleting them now
    // keeps widgets of this test from being found by the next one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void LoginScreenTest::start()
{
    _root = std::make_unique<MyApp>();
    _root->resize(1000, 720);
    _root->show();
    QVERIFY(QTest::qWaitForWindowExposed(_root.get()));
    // An automatic login with saved credentials happens in here, so the page is checked only once
    // this has finished.
    QCoro::waitFor(AppController::instance().init());
    QCOMPARE(_root->currentPageName(), QStringLiteral("login"));
    QVERIFY(screen());
    // Drops the requests made during start-up, so that a test counts only what it caused itself.
    _api.clear();
}

// The address replaces the field's content, but the password is typed key by key and is added to
// what is there. A second call in one test therefore needs the password field to be empty.
void LoginScreenTest::typeLogin(const QString &email, const QString &senha)
{
    field(screen(), "emailField")->setText(email);
    QTest::keyClicks(field(screen(), "senhaField"), senha);
}

// Expects the dialog to be open as soon as the click returns, without polling. A missing button,
// no dialog or a different dialog all give null, which tells the caller that recovery did not
// open.
QDialog *LoginScreenTest::openRecovery()
{
    if (!clickButton(screen(), QStringLiteral("Esqueceu a senha?")))
        return nullptr;
    auto *dialog = openDialog();
    return dialog && dialog->objectName() == QStringLiteral("esqueceuSenhaDialog") ? dialog : nullptr;
}

void LoginScreenTest::showsVersionAndSavedLogin()
{
    // A saved login whose automatic login is refused: the screen shows that login.
    _stores.settings->values.insert(QStringLiteral("login"), QStringLiteral("\"ana@demo.com.br\""));
    // Stored values are JSON text, so the strings carry their own quotes, in the same form that
    // goodLogin() expects to be written. The screen shows the address without them.
    _stores.secrets->values.insert(QStringLiteral("senha"), QStringLiteral("\"antiga\""));
    _api.on("POST", QStringLiteral("AuthApi/LoginFuncionario"), FakeApi::Reply::fail(QStringLiteral("Senha incorreta")));
    start();
    QCOMPARE(field(screen(), "emailField")->text(), QStringLiteral("ana@demo.com.br"));
    // Only the address is filled in from storage; the saved password must not appear in the field.
    QCOMPARE(field(screen(), "senhaField")->text(), QString());
    QCOMPARE(field(screen(), "senhaField")->echoMode(), QLineEdit::Password);
    QCOMPARE(screen()->findChild<QLabel *>(QStringLiteral("versionLabel"))->text(),
             QStringLiteral("Versão ") + QCoreApplication::applicationVersion());
    // With an empty version the comparison above would hold for a label that shows no number at
    // all.
    QVERIFY(!QCoreApplication::applicationVersion().isEmpty());
    // The logo: the picture of the resources, at 96 px.
    const QPixmap logo = screen()->findChild<QLabel *>(QStringLiteral("logo"))->pixmap();
    QCOMPARE(logo.size(), QSize(96, 96));
    // An opaque centre rules out a pixmap that has the right size but nothing drawn on it.
    QVERIFY(logo.toImage().pixelColor(48, 48).alpha() == 255);
    // The very pixels of the picture scaled down smoothly as a pixmap, however it was decoded.
    const QPixmap picture(QStringLiteral(":/images/logo_tarvico.png"));
    QCOMPARE(logo.toImage(), picture.scaled(96, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation).toImage());

    // Enter in a field does not log in.
    QTest::keyClicks(field(screen(), "senhaField"), QStringLiteral("x"));
    QTest::keyClick(field(screen(), "senhaField"), Qt::Key_Return);
    QCoreApplication::processEvents();
    QVERIFY(_api.apiRequests().isEmpty());
    QVERIFY(openDialog() == nullptr);
}

// The three rows leave out the address, the password and both; each must lead to the same message.
void LoginScreenTest::emptyFieldsRefused_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("senha");
    QTest::newRow("sem email") << QString() << "abc";
    QTest::newRow("sem senha") << "ana@demo.com.br" << QString();
    QTest::newRow("nada") << QString() << QString();
}

void LoginScreenTest::emptyFieldsRefused()
{
    QFETCH(QString, email);
    QFETCH(QString, senha);
    start();
    typeLogin(email, senha);
    QVERIFY(clickButton(screen(), QStringLiteral("Entrar")));
    QTRY_VERIFY(openDialog());
    QCOMPARE(titleOf(openDialog()), QStringLiteral("Erro"));
    QCOMPARE(messageOf(openDialog()), QStringLiteral("Preencha todos os campos"));
    QVERIFY(clickButton(openDialog(), QStringLiteral("OK")));
    QTRY_VERIFY(openDialog() == nullptr);
    // Dismissing this message keeps what was typed, unlike the OK of a login refused by the
    // server, which empties both fields.
    QCOMPARE(field(screen(), "emailField")->text(), email);
    QCOMPARE(field(screen(), "senhaField")->text(), senha);
    QVERIFY(_api.apiRequests().isEmpty());
}

// A server that refuses the login quoting the body it got: the password typed (not a saved
// one) never reaches the console, however the server's text carries it.
void LoginScreenTest::typedPasswordEchoedStaysOffTheConsole()
{
    start();
    _api.on("POST", QStringLiteral("AuthApi/LoginFuncionario"), FakeApi::Reply::echo(400));
    // Captures from here on, after start-up, so the lines examined belong to this login.
    MessageCapture console;
    // The quote and the backslash are escaped inside a JSON body, so the value does not end at the
    // first quote in it. Masking that stopped there would leave the rest of the password in the
    // line.
    const QString senha = QStringLiteral("digit@da\"#\\42");
    typeLogin(QStringLiteral("ana@demo.com.br"), senha);
    QVERIFY(clickButton(screen(), QStringLiteral("Entrar")));
    QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("Erro ao efetuar login"));
    // The server must still get the real password: the masking concerns the console text, not the
    // request.
    QCOMPARE(_api.apiRequests().value(0).json().value("senha", std::string()), senha.toStdString());
    QVERIFY2(console.contains(QStringLiteral("\"senha\":\"***\"")), qPrintable(console.lines().join('\n')));
    // Looks for the part before the quote, because the escaped form in a line would not match the
    // whole password as typed.
    for (const auto &line : console.lines())
        QVERIFY2(!line.contains(QStringLiteral("digit@da")), qPrintable(line));
}

void LoginScreenTest::refusedLogin()
{
    start();
    _api.on("POST", QStringLiteral("AuthApi/LoginFuncionario"), FakeApi::Reply::fail(QStringLiteral("Login ou senha inválidos")));
    MessageCapture console;
    typeLogin(QStringLiteral("ana@demo.com.br"), QStringLiteral("errada#42"));
    QVERIFY(clickButton(screen(), QStringLiteral("Entrar")));

    // The loading dialog has gone; the error dialog is the one open.
    QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("Erro ao efetuar login"));
    QCOMPARE(openDialog()->objectName(), QStringLiteral("errorModal"));
    // The loading dialog may still exist, waiting to be deleted; what counts is that it is no
    // longer visible.
    QVERIFY(_root->findChild<QDialog *>(QStringLiteral("loadingModal")) == nullptr
            || !_root->findChild<QDialog *>(QStringLiteral("loadingModal"))->isVisible());
    // The server's reason goes to the debug console, the password never.
    QVERIFY(console.contains(QStringLiteral("Erro POST Login ou senha inválidos")));
    QVERIFY(!console.contains(QStringLiteral("errada#42")));
    QVERIFY(!AppController::instance().funcionario);
    // A refused password must not be saved, or the next start would try it again.
    QVERIFY(!_stores.secrets->values.contains(QStringLiteral("senha")));

    // "OK" empties both fields; a click outside keeps them.
    clickButton(openDialog(), QStringLiteral("OK"));
    QTRY_VERIFY(openDialog() == nullptr);
    QCOMPARE(field(screen(), "emailField")->text(), QString());
    QCOMPARE(field(screen(), "senhaField")->text(), QString());
    QCOMPARE(_root->currentPageName(), QStringLiteral("login"));

    // Both fields are empty after the OK above, so the password typed here is exactly "errada" and
    // not an addition to the first one.
    typeLogin(QStringLiteral("ana@demo.com.br"), QStringLiteral("errada"));
    QVERIFY(clickButton(screen(), QStringLiteral("Entrar")));
    QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("Erro ao efetuar login"));
    tapOutside(openDialog(), QPoint(3, 3));
    QTRY_VERIFY(openDialog() == nullptr);
    QCOMPARE(field(screen(), "emailField")->text(), QStringLiteral("ana@demo.com.br"));
}

// The expected body is compared byte by byte, including the order of the two keys. A password of
// three blanks is not an empty field, so it has to pass the check that emptyFieldsRefused()
// exercises.
void LoginScreenTest::goodLogin_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("senha");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("normal") << "ana@demo.com.br" << "s3gredo!" << QByteArray(R"({"login":"ana@demo.com.br","senha":"s3gredo!"})");
    // Sent exactly as typed: no trimming of either field.
    QTest::newRow("brancos") << " ana@demo.com.br " << "   " << QByteArray(R"({"login":" ana@demo.com.br ","senha":"   "})");
}

void LoginScreenTest::goodLogin()
{
    QFETCH(QString, email);
    QFETCH(QString, senha);
    QFETCH(QByteArray, body);
    start();
    MessageCapture console;
    typeLogin(email, senha);
    QVERIFY(clickButton(screen(), QStringLiteral("Entrar")));

    QTRY_COMPARE(_root->currentPageName(), QStringLiteral("home"));
    QTRY_VERIFY(openDialog() == nullptr);
    QVERIFY(AppController::instance().funcionario);
    // The id comes from the reply registered in init(), which shows that the controller took its
    // employee from the server's answer.
    QCOMPARE(AppController::instance().funcionario->idFuncionario, 7);

    const auto sent = _api.requestsTo(QStringLiteral("AuthApi/LoginFuncionario"));
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].path, QStringLiteral("AuthApi/LoginFuncionario"));
    QCOMPARE(sent[0].body, body);
    // The login is sent without an Authorization header.
    QCOMPARE(sent[0].header("Authorization"), QByteArray());

    // Stored for the next start: the login in the settings, the password in protected storage.
    QTRY_COMPARE(_stores.settings->values.value(QStringLiteral("login")),
                 QString::fromStdString(nlohmann::json(email.toStdString()).dump()));
    // Polled, because the page may change before the write has finished. The value is the JSON
    // form of the password, so s3gredo! is stored with quotes around it.
    QTRY_COMPARE(_stores.secrets->values.value(QStringLiteral("senha")),
                 QString::fromStdString(nlohmann::json(senha.toStdString()).dump()));
    QVERIFY(!_stores.settings->values.contains(QStringLiteral("senha")));
    // The row whose password is only blanks is left out, as ordinary spaces in a console line
    // would match it.
    if (senha.trimmed().size() > 0)
        QVERIFY(!console.contains(senha));
}

// Starts in the system mode with the light icon; the first click leads to dark and the second to
// light, not back to system. The choice is stored as the text "true" or "false", and the
// application's property must follow each click.
void LoginScreenTest::themeToggle()
{
    start();
    auto *login = screen();
    auto *toggle = login->findChild<QToolButton *>(QStringLiteral("themeToggle"));
    QVERIFY(!toggle->accessibleName().isEmpty());
    QCOMPARE(AppController::instance().themeMode, ThemeMode::system);
    QCOMPARE(toggle->property("iconName").toString(), QStringLiteral("light_mode"));
    field(login, "emailField")->setText(QStringLiteral("ana@demo.com.br"));
    grab(_root.get(), QStringLiteral("login_light"));

    QTest::mouseClick(toggle, Qt::LeftButton);
    QCOMPARE(AppController::instance().themeMode, ThemeMode::dark);
    QCOMPARE(toggle->property("iconName").toString(), QStringLiteral("dark_mode"));
    QVERIFY(qApp->property("tarvicoDarkTheme").toBool());
    QTRY_COMPARE(_stores.settings->values.value(QStringLiteral("themeModeIsDark")), QStringLiteral("true"));
    // The same screen stays, with what was typed.
    QCOMPARE(screen(), login);
    QCOMPARE(field(login, "emailField")->text(), QStringLiteral("ana@demo.com.br"));
    // Repainted at once: the background and the card are dark now.
    const QImage dark = QImage(grab(_root.get(), QStringLiteral("login_dark")));
    // One pixel near the corner stands for the background and one in the centre for the card.
    // Lightness runs from 0 to 255, so below 60 is clearly dark, and the light theme is later
    // expected above 200.
    QVERIFY(dark.pixelColor(5, 5).lightness() < 60);
    QVERIFY(dark.pixelColor(dark.width() / 2, dark.height() / 2).lightness() < 60);
    {
        // Opened only to take its picture in the dark theme, and finished again before the next
        // click on the toggle.
        auto *dialog = openRecovery();
        QVERIFY(dialog);
        grab(dialog, QStringLiteral("recovery_dark"));
        dialog->done(0);
    }

    QTest::mouseClick(toggle, Qt::LeftButton);
    QCOMPARE(AppController::instance().themeMode, ThemeMode::light);
    QCOMPARE(toggle->property("iconName").toString(), QStringLiteral("light_mode"));
    QVERIFY(!qApp->property("tarvicoDarkTheme").toBool());
    QVERIFY(_root->grab().toImage().pixelColor(5, 5).lightness() > 200);
    QTRY_COMPARE(_stores.settings->values.value(QStringLiteral("themeModeIsDark")), QStringLiteral("false"));
}

// Follows the recovery from start to end: an empty address, the code sent twice, a wrong code,
// then the right one. The code is read from the recorded mail request, so those requests must be
// examined before they are cleared.
void LoginScreenTest::recoveryFlow()
{
    start();
    auto *dialog = openRecovery();
    QVERIFY(dialog);
    QCOMPARE(titleOf(dialog), QStringLiteral("Recuperar Senha"));
    QCOMPARE(findButton(dialog, QStringLiteral("Cancelar")) != nullptr, true);
    QVERIFY(findButton(dialog, QStringLiteral("Verificar código")));
    auto *email = field(dialog, "recuperarEmailField");
    auto *codigo = field(dialog, "codigoField");
    QCOMPARE(email->accessibleName(), QStringLiteral("Email"));
    QCOMPARE(codigo->accessibleName(), QStringLiteral("Código de verificação"));
    grab(dialog, QStringLiteral("recovery_light"));

    // Empty address.
    QVERIFY(clickButton(dialog, QStringLiteral("Enviar")));
    // The message lies over the recovery dialog, which must be the one in front again after OK.
    QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("O email deve ser preenchido!"));
    QVERIFY(clickButton(openDialog(), QStringLiteral("OK")));
    QTRY_COMPARE(openDialog(), dialog);
    QVERIFY(_api.apiRequests().isEmpty());

    // Send the code, twice: the same code both times; the address is locked after the first.
    QTest::keyClicks(email, QStringLiteral("ana+1@demo.com.br"));
    QVERIFY(clickButton(dialog, QStringLiteral("Enviar")));
    QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("Codigo enviado com sucesso!"));
    QCOMPARE(titleOf(openDialog()), QStringLiteral("Sucesso"));
    // With the address locked, the code and the later password request can't refer to different
    // accounts.
    QVERIFY(email->isReadOnly());
    QVERIFY(clickButton(openDialog(), QStringLiteral("Fechar")));
    QTRY_COMPARE(openDialog(), dialog);
    QVERIFY(clickButton(dialog, QStringLiteral("Enviar")));
    QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("Codigo enviado com sucesso!"));
    QVERIFY(clickButton(openDialog(), QStringLiteral("Fechar")));
    QTRY_COMPARE(openDialog(), dialog);

    auto sent = _api.apiRequests();
    QCOMPARE(sent.size(), 2);
    const int code = codeSent(sent[0]);
    // The code has exactly five digits, so its first digit is not zero and it reads the same as a
    // number and as text.
    QVERIFY2(code >= 10000 && code <= 99999, qPrintable(QString::number(code)));
    QCOMPARE(codeSent(sent[1]), code);
    // The accents are combining marks spelled as UTF-8 bytes. The literal is split after some
    // escapes because a following "a" or "d" is itself a hex digit and would be taken into the
    // escape.
    const QByteArray expectedEmail = "[{\"tos\":[\"ana+1@demo.com.br\"],"
                                     "\"subject\":\"Validac\xcc\xa7" "a\xcc\x83o de email Tarvico\","
                                     "\"body\":\"Co\xcc\x81" "digo de validac\xcc\xa7" "a\xcc\x83o: "
        + QByteArray::number(code) + "\"}]";
    QCOMPARE(sent[0].method, QByteArray("POST"));
    QCOMPARE(sent[0].path, QStringLiteral("Email"));
    QCOMPARE(sent[0].body, expectedEmail);
    QCOMPARE(sent[1].body, expectedEmail);
    _api.clear();

    // A wrong code: the error under the field, nothing sent.
    QTest::keyClicks(codigo, QString::number(code == 99999 ? 10000 : code + 1));
    // The guess just typed is the code plus one, except that 99999 is followed by 10000, so it
    // stays a five-digit number and is wrong for its value, not for its length.
    QVERIFY(clickButton(dialog, QStringLiteral("Verificar código")));
    auto *erro = dialog->findChild<QLabel *>(QStringLiteral("codigoErro"));
    QTRY_COMPARE(erro->text(), QStringLiteral("Código incorreto. Tente novamente."));
    QVERIFY(!erro->isHidden());
    QVERIFY(dialog->isVisible());
    QVERIFY(_api.apiRequests().isEmpty());

    // The right code with blanks around it.
    codigo->setText(QStringLiteral("  ") + QString::number(code) + QStringLiteral(" "));
    // The dialog may be deleted once it closes. QPointer turns null in that case, so the wait
    // below accepts either a deleted or a merely hidden dialog without touching freed memory.
    QPointer<QDialog> recovery = dialog;
    QVERIFY(clickButton(dialog, QStringLiteral("Verificar código")));
    QTRY_VERIFY(!recovery || !recovery->isVisible());
    QTRY_VERIFY(openDialog() == nullptr);
    QCOMPARE(messageBarText(screen()), QStringLiteral("Código correto. A sua senha foi enviada para o seu e-mail."));

    sent = _api.apiRequests();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].method, QByteArray("GET"));
    // The plus sign must arrive as %2B, since a bare + in a query is commonly read as a blank and
    // would name another address.
    QCOMPARE(sent[0].target, QByteArray("/AuthApi/EsqueceuSenha/EsqueceuSenha?email=ana%2B1%40demo.com.br"));
    QCOMPARE(sent[0].header("Authorization"), QByteArray());
    grab(_root.get(), QStringLiteral("login_message_bar"));
    // The bar has to vanish by itself. The limit is raised to 6000 ms because QTRY_VERIFY gives up
    // after 5 seconds by default.
    QTRY_VERIFY_WITH_TIMEOUT(messageBarText(screen()).isEmpty(), 6000);
}

void LoginScreenTest::recoveryCodeBeforeSending()
{
    // No code was e-mailed yet: nothing typed can match, and nothing is asked of the server.
    start();
    auto *dialog = openRecovery();
    QVERIFY(dialog);
    QTest::keyClicks(field(dialog, "recuperarEmailField"), QStringLiteral("ana@demo.com.br"));
    // Tries both ends of the code range and a value between them, so a default at either limit
    // would be noticed. The address is filled in, so the refusal can only come from the code.
    for (int guess : {10000, 54321, 99999}) {
        field(dialog, "codigoField")->setText(QString::number(guess));
        QVERIFY(clickButton(dialog, QStringLiteral("Verificar código")));
    }
    QTRY_COMPARE(dialog->findChild<QLabel *>(QStringLiteral("codigoErro"))->text(),
                 QStringLiteral("Código incorreto. Tente novamente."));
    QCOMPARE(openDialog(), dialog);
    QVERIFY(_api.apiRequests().isEmpty());

    // "Cancelar" closes it.
    QVERIFY(clickButton(dialog, QStringLiteral("Cancelar")));
    QTRY_VERIFY(openDialog() == nullptr);
}

void LoginScreenTest::recoverySendFails()
{
    start();
    _api.on("POST", QStringLiteral("Email"), FakeApi::Reply::fail(QStringLiteral("smtp fora")));
    auto *dialog = openRecovery();
    QTest::keyClicks(field(dialog, "recuperarEmailField"), QStringLiteral("ana@demo.com.br"));
    QVERIFY(clickButton(dialog, QStringLiteral("Enviar")));
    QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("Ocorreu um erro ao tentar enviar o email"));
    QCOMPARE(titleOf(openDialog()), QStringLiteral("Erro"));
    QVERIFY(clickButton(openDialog(), QStringLiteral("OK")));
    QTRY_COMPARE(openDialog(), dialog);
    // A failed sending must leave the address editable, so that a mistyped one can be corrected;
    // it is locked only after a success.
    QVERIFY(!field(dialog, "recuperarEmailField")->isReadOnly());

    // A click outside closes the recovery dialog.
    tapOutside(dialog, QPoint(3, 3));
    QTRY_VERIFY(openDialog() == nullptr);
}

// Here the code is right but the request for the password fails. The recovery dialog closes all
// the same, and the failure is told in the message bar of the login screen, not in an error
// dialog.
void LoginScreenTest::recoveryPasswordRequestFails()
{
    start();
    _api.on("GET", QStringLiteral("AuthApi/EsqueceuSenha/EsqueceuSenha"), FakeApi::Reply::fail(QStringLiteral("sem conta")));
    auto *dialog = openRecovery();
    QTest::keyClicks(field(dialog, "recuperarEmailField"), QStringLiteral("ana@demo.com.br"));
    QVERIFY(clickButton(dialog, QStringLiteral("Enviar")));
    QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("Codigo enviado com sucesso!"));
    QVERIFY(clickButton(openDialog(), QStringLiteral("Fechar")));
    QTRY_COMPARE(openDialog(), dialog);
    // Takes the code from the first request since start(), which is the mail just sent.
    field(dialog, "codigoField")->setText(QString::number(codeSent(_api.apiRequests().at(0))));
    QVERIFY(clickButton(dialog, QStringLiteral("Verificar código")));
    QTRY_VERIFY(openDialog() == nullptr);
    QCOMPARE(messageBarText(screen()), QStringLiteral("Ocorreu um erro ao tentar enviar o email"));
    // Two requests in all: the mail with the code and the failed password request, with no
    // automatic retry.
    QCOMPARE(_api.apiRequests().size(), 2);
}

void LoginScreenTest::loginFieldEmptyAfterLogout()
{
    start();
    typeLogin(QStringLiteral("ana@demo.com.br"), QStringLiteral("certa"));
    QVERIFY(clickButton(screen(), QStringLiteral("Entrar")));
    QTRY_COMPARE(_root->currentPageName(), QStringLiteral("home"));

    auto *logout = _root->findChild<BtnLogout *>();
    QVERIFY(logout);
    QTest::mouseClick(logout, Qt::LeftButton);
    // The click on logout only opens a question; the login page comes back after "Confirmar".
    QTRY_VERIFY(findButton(openDialog(), QStringLiteral("Confirmar")));
    QVERIFY(clickButton(openDialog(), QStringLiteral("Confirmar")));
    QTRY_COMPARE(_root->currentPageName(), QStringLiteral("login"));
    QVERIFY(screen());
    // Logging out cleared the saved login: the new screen starts empty.
    QCOMPARE(field(screen(), "emailField")->text(), QString());
    QCOMPARE(field(screen(), "senhaField")->text(), QString());
}

// Goes further than typedPasswordEchoedStaysOffTheConsole() by fixing the complete text of the
// console line: the login stays readable, the password becomes *** and the rest of the echoed body
// is kept.
void LoginScreenTest::echoedPasswordStaysOffTheConsole()
{
    start();
    // A server that answers a refused login with the body it received, password and all.
    _api.on("POST", QStringLiteral("AuthApi/LoginFuncionario"), FakeApi::Reply::echo(400));
    MessageCapture console;
    typeLogin(QStringLiteral("ana@demo.com.br"), QStringLiteral("eco\"da senha"));
    QVERIFY(clickButton(screen(), QStringLiteral("Entrar")));
    QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("Erro ao efetuar login"));
    QVERIFY2(console.contains(QStringLiteral("Falha no login: Exception: Erro POST 400: Requisi\u00e7\u00e3o recusada: "
                                             "{\"login\":\"ana@demo.com.br\",\"senha\":\"***\"} ")),
             qPrintable(console.lines().join('\n')));
    // Only the part before the quote is searched for, as the echoed body holds the quote in
    // escaped form.
    for (const auto &line : console.lines())
        QVERIFY2(!line.contains(QStringLiteral("eco")), qPrintable(line));
}

// The test class is complete here, so a member may still be defined below. The moc include at the
// end is needed because a class with Q_OBJECT is declared in a .cpp.
TARVICO_TEST_MAIN(LoginScreenTest)
// A failure told in the message bar reaches a screen reader: the bar is in the accessibility
// tree under the window, as a notification whose name is the text.
void LoginScreenTest::messageBarHeardAsNotification()
{
    start();
    const QString text = QStringLiteral("Não foi possível salvar o arquivo: Disco cheio");
    showMessageBar(screen(), text);

    // The search starts at the application node and goes down through the children, so it fails if
    // the bar exists but is not linked into the tree.
    QAccessibleInterface *bar = notificationUnder(QAccessible::queryAccessibleInterface(qApp), text);
    QVERIFY(bar);
    QVERIFY(!bar->state().invisible);
    QCOMPARE(bar->object()->objectName(), QStringLiteral("messageBar"));
    // The bar is asked for on the login screen, yet its accessible parent must be the root window.
    QCOMPARE(bar->parent()->object(), _root.get());
}

#include "login_screen_test.moc"
