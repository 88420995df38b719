/*
 * Tests the building blocks that forms share, from labelled fields, drop-downs and field checks to
 * the confirm question and the save step. Each test gets a fresh form inside one host window that
 * stays open for the whole run. The save tests talk to a fake API and follow a save along its
 * path: a waiting dialog, the request, an optional reader of the reply, then a success or error
 * dialog. A save gives back the reply when it succeeds, and an empty optional when it fails or the
 * form is gone.
 */
#include "core/app_error.h"
#include "pages/form_save.h"
#include "test_support.h"
#include "widgets/form_checks.h"
#include "widgets/form_kit.h"
#include "widgets/form_kit_sheet.h"
#include "widgets/labelled_field.h"
#include "widgets/plain_controls.h"
#include "widgets/modais.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace TestSupport;
using json = nlohmann::json;

namespace {

int openLoadingModals(QWidget *root)
{
    int n = 0;
    // The search starts at the top-level window and not at root, so dialogs parented above the
    // form are found too. Hidden ones don't count, since a closed dialog can stay in the object
    // tree until its deferred deletion runs.
    for (auto *d : root->window()->findChildren<QDialog *>(QStringLiteral("loadingModal")))
        if (d->isVisible())
            ++n;
    return n;
}

} // namespace

class FormKitTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void labelledFieldNamesItsInput();
    void iconButtonsAreNamed();
    void pickerFieldTapsOnlyWhenOn();
    void labelWrapModes_data();
    void labelWrapModes();
    void stackShowsOnePageHeight();
    void dropDownChosenByValue_data();
    void dropDownChosenByValue();
    void dropDownFillIsNoChoice();
    void checksStopAtFirstFailure();

    void askConfirmAnswers_data();
    void askConfirmAnswers();

    void saveSendsAndSucceeds_data();
    void saveSendsAndSucceeds();
    void saveFailureKeepsFormAndInput();
    void saveUnreadableReplyIsFailure();
    void saveFormLeftShowsNothing();
    void saveKeepsHandedOverWaitingDialog();

private:
    FakeApi _api;
    QWidget *_host = nullptr;
    // Guarded pointers turn null when their widget dies, which saveFormLeftShowsNothing brings
    // about in mid-test. _nome is a child of _form and goes with it.
    QPointer<QWidget> _form;
    QPointer<QLineEdit> _nome;
};

void FormKitTest::initTestCase()
{
    QVERIFY(_api.start());
    _host = new QWidget();
    _host->resize(900, 640);
    _host->show();
    QVERIFY(QTest::qWaitForWindowExposed(_host));
}

void FormKitTest::init()
{
    resetState();
    setLoggedIn();
    _api.clear();
    _form = new QWidget(_host);
    _form->resize(400, 300);
    _nome = new QLineEdit(_form);
    // A child added to a parent that is already visible stays hidden until it is shown itself.
    _form->show();
}

void FormKitTest::cleanup()
{
    while (auto *d = openDialog())
        d->done(0);
    // Deleting null does nothing, so this also works after a test that deleted the form itself.
    delete _form;
    // Objects released with deleteLater normally wait for the event loop. Sending their deletions
    // now keeps this test's leftovers from being found by the next one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void FormKitTest::labelledFieldNamesItsInput()
{
    auto *edit = new QLineEdit();
    // edit starts without a parent and is adopted by the field, so deleting _form frees both. The
    // caption text doubles as the accessible name of the input.
    auto *field = new FormKit::LabelledField(QStringLiteral("Razão Social"), edit, _form, 4);
    QCOMPARE(edit->accessibleName(), QStringLiteral("Razão Social"));
    QCOMPARE(edit->parentWidget(), field);
    QCOMPARE(field->input(), edit);
    QCOMPARE(field->caption()->text(), QStringLiteral("Razão Social"));
    QCOMPARE(field->caption()->buddy(), edit);
    QCOMPARE(field->caption()->objectName(), QStringLiteral("caption"));
}

void FormKitTest::iconButtonsAreNamed()
{
    auto *tool = FormKit::iconButton(QIcon(), QStringLiteral("Adicionar código de barras"), _form);
    QCOMPARE(tool->accessibleName(), QStringLiteral("Adicionar código de barras"));
    QCOMPARE(tool->toolTip(), QStringLiteral("Adicionar código de barras"));
    // The button shows only an icon, so the one text passed in has to serve as both accessible
    // name and tooltip. The icon size is 24 unless another is given, like the 22 below.
    QVERIFY(tool->text().isEmpty());
    QCOMPARE(tool->iconSize(), QSize(24, 24));

    auto *push = FormKit::iconButton<QPushButton>(QIcon(), QStringLiteral("Buscar CEP"), _form, 22);
    QCOMPARE(push->accessibleName(), QStringLiteral("Buscar CEP"));
    QCOMPARE(push->iconSize(), QSize(22, 22));
    // Enter in a field of the form must never press it.
    QVERIFY(!push->autoDefault());
}

void FormKitTest::pickerFieldTapsOnlyWhenOn()
{
    int toques = 0;
    auto *campo = FormKit::pickerField(QStringLiteral("data"), _form, [&toques] { ++toques; });
    campo->show();
    QTest::mouseClick(campo, Qt::LeftButton);
    campo->setFocus();
    QTest::keyClick(campo, Qt::Key_Return);
    QTest::keyClick(campo, Qt::Key_Space);
    // Left click, Return and Space each count as one tap, which makes 3; the right click that
    // follows must not make it 4.
    QCOMPARE(toques, 3);
    QTest::mouseClick(campo, Qt::RightButton);
    QCOMPARE(toques, 3);

    // Off (a paid instalment's date, say), the field opens nothing.
    campo->setEnabled(false);
    QTest::mouseClick(campo, Qt::LeftButton);
    QTest::keyClick(campo, Qt::Key_Return);
    QCOMPARE(toques, 3);
}

void FormKitTest::labelWrapModes_data()
{
    QTest::addColumn<bool>("anywhere");
    QTest::addColumn<bool>("everyCharacter");
    QTest::addColumn<int>("lines");
    // "Chave: " and a 44-digit key in a label 30 digits wide: breaking at the blank first takes
    // three lines, breaking anywhere takes two.
    QTest::newRow("at a blank, else anywhere") << true << false << 3;
    QTest::newRow("anywhere") << false << true << 2;
}

void FormKitTest::labelWrapModes()
{
    QFETCH(bool, anywhere);
    QFETCH(bool, everyCharacter);
    QFETCH(int, lines);
    const QString text = QStringLiteral("Chave: 35261211222333000181550010000010011000070071");
    FormKit::LabelOptions options{.objectName = QStringLiteral("chave"), .wordWrap = true};
    options.wrapAnywhere = anywhere;
    options.wrapEveryCharacter = everyCharacter;
    QLabel *label = FormKit::plainLabel(text, _form, options);
    QCOMPARE(label->textFormat(), Qt::PlainText);
    // Measured in the label's own font, so the line count doesn't hang on which font the machine
    // has. Breaking at the blank gives "Chave:" alone, then 30 digits, then the other 14; breaking
    // anywhere fills the first line up and leaves the rest for a second.
    const int width = label->fontMetrics().horizontalAdvance(QString(30, QLatin1Char('0')));
    QVERIFY(label->hasHeightForWidth());
    const int height = label->heightForWidth(width);
    const int lineHeight = label->fontMetrics().height();
    // Allows one spare pixel per line. With a lineHeight of 16, two lines must come out above 16
    // and at most 34 pixels, three lines above 32 and at most 51.
    QVERIFY2(height > (lines - 1) * lineHeight && height <= lines * (lineHeight + 1), qPrintable(QString::number(height)));
}

void FormKitTest::stackShowsOnePageHeight()
{
    // A plain QStackedWidget asks for the height of its tallest page, whichever is current. With
    // pages of 60 and 400 the box would then ask for at least 400 even on page 0, which is what
    // showStackPage has to prevent.
    auto *stack = new QStackedWidget(_form);
    for (int height : {60, 400}) {
        auto *page = new QWidget;
        auto *content = new QWidget(page);
        content->setFixedHeight(height);
        (new QVBoxLayout(page))->addWidget(content);
        stack->addWidget(page);
    }
    auto *box = new QWidget(_form);
    auto *v = new QVBoxLayout(box);
    v->addWidget(stack);
    v->addStretch(1);

    FormKit::showStackPage(stack, 0, true);
    QCOMPARE(stack->currentIndex(), 0);
    // isHidden tells whether the stack itself was hidden. isVisible would be false here in any
    // case, because box is never shown.
    QVERIFY(!stack->isHidden());
    // The short page sets the height, not the tall one behind it.
    QVERIFY2(box->sizeHint().height() < 400, qPrintable(QString::number(box->sizeHint().height())));

    FormKit::showStackPage(stack, 1, true);
    QCOMPARE(stack->currentIndex(), 1);
    QVERIFY(box->sizeHint().height() >= 400);

    FormKit::showStackPage(stack, 1, false);
    QVERIFY(stack->isHidden());
}

void FormKitTest::dropDownChosenByValue_data()
{
    // index is the expected position after filling, with -1 for no selection. 5102 stands at
    // positions 0 and 2, and the first one wins. A value that isn't in the list must not fall back
    // to the first entry, which would look like a choice nobody made.
    QTest::addColumn<std::optional<QString>>("current");
    QTest::addColumn<int>("index");
    QTest::newRow("the value's entry") << std::optional<QString>(QStringLiteral("6102")) << 1;
    QTest::newRow("the first of two equal values") << std::optional<QString>(QStringLiteral("5102")) << 0;
    QTest::newRow("a value no entry has") << std::optional<QString>(QStringLiteral("9999")) << -1;
    QTest::newRow("none") << std::optional<QString>() << -1;
}

void FormKitTest::dropDownChosenByValue()
{
    QFETCH(std::optional<QString>, current);
    QFETCH(int, index);
    auto *combo = new QComboBox(_form);
    const FormKit::Choices<QString> entries = {{QStringLiteral("5102 - Venda"), QStringLiteral("5102")},
                                               {QStringLiteral("6102 - Venda interestadual"), QStringLiteral("6102")},
                                               {QStringLiteral("5102 - Outra"), QStringLiteral("5102")}};
    FormKit::fill(combo, entries, current, {true});
    QCOMPARE(combo->count(), 3);
    QCOMPARE(combo->currentIndex(), index);
    QCOMPARE(combo->itemData(1, Qt::ToolTipRole).toString(), QStringLiteral("6102 - Venda interestadual"));
    QCOMPARE(FormKit::valueAt<QString>(combo, 1), std::optional<QString>(QStringLiteral("6102")));
    // Past the end there is no value: with three entries, 3 is the first index out of range.
    QCOMPARE(FormKit::valueAt<QString>(combo, 3), std::optional<QString>());

    // Integer values: a text that looks like the number is another value.
    auto *ints = new QComboBox(_form);
    FormKit::fill(ints, FormKit::Choices<int>{{QStringLiteral("102"), 102}, {QStringLiteral("0 - Nacional"), 0}},
                  std::optional<int>(0));
    QCOMPARE(ints->currentIndex(), 1);
    // The string "102" equals the entry's label but not its value, the integer 102. Finding
    // nothing clears the selection, from 1 to -1, and doesn't keep the old entry.
    FormKit::selectValue(ints, QVariant(QStringLiteral("102")));
    QCOMPARE(ints->currentIndex(), -1);
    FormKit::selectValue(ints, QVariant(102));
    QCOMPARE(ints->currentIndex(), 0);
}

void FormKitTest::dropDownFillIsNoChoice()
{
    auto *combo = new QComboBox(_form);
    QList<int> chosen;
    // Connected before the fill, so a signal sent while filling would be caught. Adding the first
    // entry to an empty combo box normally moves its index from -1 to 0 and signals that, and a
    // form being loaded must not take it for a choice.
    FormKit::onChosen<int>(combo, _form, [&chosen](int v) { chosen << v; });
    QSignalSpy changed(combo, &QComboBox::currentIndexChanged);
    FormKit::fill(combo, FormKit::Choices<int>{{QStringLiteral("um"), 1}, {QStringLiteral("dois"), 2}}, std::optional<int>(1));
    QCOMPARE(changed.count(), 0);
    QVERIFY(chosen.isEmpty());

    // The user picks an entry with the keyboard.
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    QCOMPARE(combo->currentIndex(), 1);
    // The callback gets the value of the entry, 2, and not its index, 1.
    QCOMPARE(chosen, QList<int>{2});
}

void FormKitTest::checksStopAtFirstFailure()
{
    QStringList ran;
    // Makes a check that notes its name when it runs and then answers holds. The inner lambda
    // outlives this call, so it copies name and holds; ran is shared by reference to collect the
    // order of all checks.
    const auto check = [&ran](const QString &name, bool holds) {
        return [&ran, name, holds] {
            ran << name;
            return holds;
        };
    };
    const auto failure = FormKit::Checks()
                             .require(check(QStringLiteral("a"), true), QStringLiteral("falha a"))
                             .require(check(QStringLiteral("b"), false), QStringLiteral("falha b"))
                             .add([&ran]() -> std::optional<QString> {
                                 // Never reached: b has already failed, so ran ends as a, b and
                                 // the text of b is the result. A later check can therefore count
                                 // on the earlier ones having passed.
                                 ran << QStringLiteral("c");
                                 return QStringLiteral("falha c");
                             })
                             .firstFailure();
    QCOMPARE(failure, std::optional<QString>(QStringLiteral("falha b")));
    QCOMPARE(ran, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));

    // require pairs a condition with a fixed text, while add takes a check that words its own
    // message, or returns an empty optional when it finds nothing wrong.
    const auto own = FormKit::Checks()
                         .require([] { return true; }, QStringLiteral("nunca"))
                         .add([]() -> std::optional<QString> { return QStringLiteral("O campo \"IVA\" deve ser numérico!"); })
                         .firstFailure();
    QCOMPARE(own, std::optional<QString>(QStringLiteral("O campo \"IVA\" deve ser numérico!")));
    QCOMPARE(FormKit::Checks().require([] { return true; }, QStringLiteral("x")).firstFailure(), std::optional<QString>());
}

void FormKitTest::askConfirmAnswers_data()
{
    // simOuNao picks the pair of buttons: Sim and Não when true, Confirmar and Cancelar when
    // false.
    QTest::addColumn<bool>("simOuNao");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("answer");
    QTest::newRow("Confirmar") << false << QStringLiteral("Confirmar") << true;
    QTest::newRow("Cancelar") << false << QStringLiteral("Cancelar") << false;
    QTest::newRow("Sim") << true << QStringLiteral("Sim") << true;
    QTest::newRow("Não") << true << QStringLiteral("Não") << false;
}

void FormKitTest::askConfirmAnswers()
{
    QFETCH(bool, simOuNao);
    QFETCH(QString, button);
    QFETCH(bool, answer);
    auto task = askConfirm(_form, QStringLiteral("Deseja excluir o produto?"), simOuNao);
    QTRY_VERIFY(openDialog() && openDialog()->objectName() == QStringLiteral("confirmModal"));
    // The question doesn't block its caller: askConfirm hands back a task at once, and the task
    // gets its answer only from the button.
    QVERIFY(!task.isReady());
    QVERIFY(clickButton(openDialog(), button));
    QCOMPARE(await(std::move(task)), answer);
    QVERIFY(!openDialog());
}

void FormKitTest::saveSendsAndSucceeds_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("successText");
    QTest::newRow("POST, no success text") << QByteArray("POST") << QString();
    QTest::newRow("PUT with a success text") << QByteArray("PUT") << QStringLiteral("Funcionario atualizado com sucesso!");
    QTest::newRow("DELETE with a success text") << QByteArray("DELETE") << QStringLiteral("Excluído com sucesso!");
}

void FormKitTest::saveSendsAndSucceeds()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, successText);
    // The reply is registered under the path without its query. The fake API records the query
    // apart from the path, so idPessoa=7 is checked on its own below.
    _api.on(method, QStringLiteral("pessoas/Pessoas"), FakeApi::Reply::ok(json{{"idPessoa", 7}}));

    FormSave::Request pedido;
    pedido.method = method == "PUT" ? FormSave::Method::put : method == "DELETE" ? FormSave::Method::del : FormSave::Method::post;
    pedido.path = QStringLiteral("pessoas/Pessoas?idPessoa=7");
    pedido.body["nomeCliente"] = "Zoë";
    pedido.body["idUf"] = nullptr;
    pedido.failureText = QStringLiteral("Ocorreu um erro ao tentar cadastrar o cliente");
    pedido.successText = successText;
    int lidos = 0;
    // Adds to lidos and doesn't just set it, so the final 7 also proves that the reader ran
    // exactly once; a second run would give 14.
    FormSave::Reader ler = [&lidos](const json &reply) { lidos += reply.at("idPessoa").get<int>(); };

    auto task = FormSave::save(_form, std::move(pedido), std::move(ler));
    QTRY_VERIFY(openDialog() && openDialog()->objectName() == QStringLiteral("loadingModal"));
    const auto salvo = await(std::move(task));
    QVERIFY(salvo);
    QCOMPARE(salvo->at("idPessoa").get<int>(), 7);
    QCOMPARE(lidos, 7);

    const auto sent = _api.requestsTo(QStringLiteral("pessoas/Pessoas"));
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].method, method);
    QCOMPARE(sent[0].query, QByteArray("idPessoa=7"));
    // Fields go out in the order they were set (sorted by name, idUf would come first), a null is
    // sent and not dropped, and "ë" stays unescaped UTF-8. All three methods send this body,
    // DELETE included.
    QCOMPARE(sent[0].body, QByteArray(R"({"nomeCliente":"Zoë","idUf":null})"));
    QCOMPARE(openLoadingModals(_form), 0);
    // An empty success text means no dialog at all. With a text, the task has already ended
    // although nobody has pressed anything: success isn't waited for, unlike a failure. cleanup
    // closes the dialog.
    if (successText.isEmpty()) {
        QVERIFY(!openDialog());
    } else {
        QTRY_VERIFY(openDialog());
        QCOMPARE(openDialog()->objectName(), QStringLiteral("successModal"));
        QCOMPARE(messageOf(openDialog()), successText);
    }
}

void FormKitTest::saveFailureKeepsFormAndInput()
{
    _api.on("POST", QStringLiteral("produtos/Produtos"), FakeApi::Reply::fail(QStringLiteral("NCM duplicado")));
    QTest::keyClicks(_nome, QStringLiteral("CAFÉ 500G"));
    FormSave::Request pedido{FormSave::Method::post, QStringLiteral("produtos/Produtos"), {{"nomeProduto", "CAFÉ 500G"}},
                             QStringLiteral("Ocorreu um erro ao tentar salvar o produto"),
                             QStringLiteral("nunca mostrado")};
    // Has to exist before the save starts, to catch what is logged. The user reads only the
    // request's failure text; the server's own message, NCM duplicado, goes to the console.
    MessageCapture console;
    auto task = FormSave::save(_form, std::move(pedido));
    QTRY_VERIFY(openDialog() && openDialog()->objectName() == QStringLiteral("errorModal"));
    QCOMPARE(messageOf(openDialog()), QStringLiteral("Ocorreu um erro ao tentar salvar o produto"));
    QCOMPARE(openLoadingModals(_form), 0);
    // The failure is awaited: the step ends when the user has read it.
    QVERIFY(!task.isReady());
    QVERIFY(console.contains(QStringLiteral("NCM duplicado")));
    QVERIFY(clickButton(openDialog(), QStringLiteral("OK")));
    QCOMPARE(await(std::move(task)), std::optional<json>());
    // A failed save leaves the form open with the typed name in it, so the user can correct the
    // input and try again.
    QVERIFY(_form && _form->isVisible());
    QCOMPARE(_nome->text(), QStringLiteral("CAFÉ 500G"));
    QVERIFY(!openDialog());
}

void FormKitTest::saveUnreadableReplyIsFailure()
{
    // The request itself goes through, but idPessoa holds a text where the reader needs an
    // integer. An exception from the reader makes the whole save a failure, with the same error
    // dialog and empty result as a refused request.
    _api.on("PUT", QStringLiteral("pessoas/Pessoas"), FakeApi::Reply::ok(json{{"idPessoa", "sete"}}));
    FormSave::Request pedido{FormSave::Method::put, QStringLiteral("pessoas/Pessoas"), json::object(),
                             QStringLiteral("Ocorreu um erro ao tentar atualizar o cliente")};
    FormSave::Reader ler = [](const json &reply) {
        if (!reply.at("idPessoa").is_number_integer())
            throw AppError(QStringLiteral("idPessoa não é inteiro"));
    };
    auto task = FormSave::save(_form, std::move(pedido), std::move(ler));
    QTRY_VERIFY(openDialog() && openDialog()->objectName() == QStringLiteral("errorModal"));
    QCOMPARE(messageOf(openDialog()), QStringLiteral("Ocorreu um erro ao tentar atualizar o cliente"));
    QVERIFY(clickButton(openDialog(), QStringLiteral("OK")));
    QCOMPARE(await(std::move(task)), std::optional<json>());
}

void FormKitTest::saveFormLeftShowsNothing()
{
    // The reply is held back so that the form can be deleted while the request is still out. It is
    // a failure, which would bring up the error dialog if the form were still there.
    _api.on("POST", QStringLiteral("pessoas/Pessoas"), FakeApi::Reply::fail(QStringLiteral("falhou")).after(300));
    FormSave::Request pedido{FormSave::Method::post, QStringLiteral("pessoas/Pessoas"), json::object(),
                             QStringLiteral("Ocorreu um erro ao tentar cadastrar o cliente")};
    bool leu = false;
    FormSave::Reader ler = [&leu](const json &) { leu = true; };
    auto task = FormSave::save(_form, std::move(pedido), std::move(ler));
    QTRY_VERIFY(openDialog());
    delete _form;
    // The task must still end after its form is gone, with an empty result, or a caller awaiting
    // it would hang.
    QCOMPARE(await(std::move(task)), std::optional<json>());
    QVERIFY(!leu);
    QVERIFY(!openDialog());
}

void FormKitTest::saveKeepsHandedOverWaitingDialog()
{
    _api.on("POST", QStringLiteral("produtos/Produtos"), FakeApi::Reply::ok(nullptr).after(100));
    auto espera = showLoadingModal(_form);
    // Taken before espera is moved into save. It lets the test check that the very same dialog
    // stays up, with no second one beside it, and later that it is destroyed.
    QPointer<QDialog> primeira = espera.dialog();
    FormSave::Request pedido{FormSave::Method::post, QStringLiteral("produtos/Produtos"), json::object(),
                             QStringLiteral("Ocorreu um erro ao tentar salvar o produto")};
    auto task = FormSave::save(_form, std::move(pedido), {}, std::move(espera));
    QCOMPARE(openLoadingModals(_form), 1);
    QCOMPARE(openDialog(), primeira.data());
    const auto salvo = await(std::move(task));
    QVERIFY(salvo);
    // The reply is a JSON null, yet the save succeeded: the optional holds a value, and that value
    // is null. Callers have to test the optional, not the JSON, to learn whether a save worked.
    QVERIFY(salvo->is_null());
    // Along with the dialog, save takes over the duty to close it when the request is done.
    QTRY_VERIFY(!primeira);
    QVERIFY(!openDialog());
}

TARVICO_TEST_MAIN(FormKitTest)
#include "form_kit_test.moc"
