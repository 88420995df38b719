/*
 * Drives the application's modal dialogs as a user would and checks what they show, what closes
 * them, and what the caller gets back. Each test opens a dialog over a window, finds it through
 * openDialog(), clicks or types in it by object name or button text, then waits for the returned
 * task or handle to end. Most tests share one host window, so init() waits until no dialog is left
 * and cleanup() closes and destroys what a test, even a failed one, leaves behind. Data functions
 * supply the rows for the tests that cover several ways of opening, closing or clicking.
 */
#include "test_support.h"
#include "widgets/bottom_sheet.h"
#include "widgets/message_bar.h"
#include "widgets/modais.h"
#include "widgets/modal_dialog.h"

#include <QBuffer>
#include <QCoro/QCoroTask>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace TestSupport;

namespace {

// Finds the buttons by their shared object name and keeps the order findChildren gives, because
// the tests compare the whole list: a missing, extra or reordered button fails them.
QStringList actionTexts(QDialog *dialog)
{
    QStringList texts;
    for (auto *b : dialog->findChildren<QPushButton *>(QStringLiteral("modalAction")))
        texts << b->text();
    return texts;
}

// A missing title and a hidden one both give an empty string. isHidden() is true just for a label
// hidden explicitly, so the answer does not depend on the dialog itself being on screen.
QString titleOf(QDialog *dialog)
{
    auto *t = dialog->findChild<QLabel *>(QStringLiteral("modalTitle"));
    return t && !t->isHidden() ? t->text() : QString();
}

// A click on the dimmed area, away from the card.
void clickOutside(QDialog *dialog) { tapOutside(dialog); }

// Encodes a generated picture in memory, so no file is needed. The 40 x 30 size is what
// imageOpensAndIsNotDismissable expects to find in the dialog, so change both together.
QString pngBase64()
{
    QImage image(40, 30, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

} // namespace

// Qt Test runs initTestCase() once, then init() and cleanup() around each test and each data row,
// so a row starts with no dialog open whatever the row before it did.
class ModaisTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void confirmButtons_data();
    void confirmButtons();
    void confirmIgnoresOutsideAndEsc();
    void errorClosesThenCallsBack();
    void errorOutsideOrEscSkipsCallback_data();
    void errorOutsideOrEscSkipsCallback();
    void successReturnsAtOnce();
    void inputMinLengthTrims();
    void inputDefaultsAndFechar();
    void motivoKeepsBlanks();
    void motivoOutsideGivesNone();
    void restOfDoubleClickKeepsDialog_data();
    void restOfDoubleClickKeepsDialog();
    void secondClickPressesNoButton_data();
    void secondClickPressesNoButton();
    void imageBadBase64ShowsMessageBar();
    void imageOpensAndIsNotDismissable();
    void loadingClosesItsOwnDialog();
    void closedDialogGivesTheFocusBack_data();
    void closedDialogGivesTheFocusBack();
    void backdropShowsPageDimmed_data();
    void backdropShowsPageDimmed();

private:
    // Parent window of most dialogs here, created once in initTestCase(). Tests that need to
    // control focus or page colour build a window of their own instead.
    QWidget *_host = nullptr;
};

void ModaisTest::initTestCase()
{
    _host = new QWidget();
    _host->setObjectName(QStringLiteral("host"));
    _host->resize(900, 640);
    _host->show();
    // The tests rely on isVisible() and on real mouse positions, so they start once the window
    // system has actually shown the host.
    QVERIFY(QTest::qWaitForWindowExposed(_host));
}

// Retries rather than checking once, since a dialog closed at the end of the previous test may
// need the event loop to go away.
void ModaisTest::init() { QTRY_VERIFY(openDialog() == nullptr); }

void ModaisTest::cleanup()
{
    // Dialogs can be stacked, so this repeats until none is reported open. It calls done() because
    // some dialogs, such as the confirm one, ignore close().
    while (auto *d = openDialog())
        d->done(0);
    // Runs pending deleteLater() calls now, so no dialog object from this test is destroyed in the
    // middle of the next one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The second column is the object name of the widget that must hold the focus at the end. With
// "editar" deleted, "outro" is the other button in the same section.
void ModaisTest::closedDialogGivesTheFocusBack_data()
{
    QTest::addColumn<bool>("openerGone");
    QTest::addColumn<QString>("focus");
    QTest::newRow("to what opened it") << false << "editar";
    QTest::newRow("opener gone: to what is left around it") << true << "outro";
}

// A dialog closed by Esc: the window behind has the keys again, and the focus is on the button
// that opened the dialog, or, when that went meanwhile, in the part of the screen that held it
// (never on the window's first button).
void ModaisTest::closedDialogGivesTheFocusBack()
{
    QFETCH(bool, openerGone);
    QFETCH(QString, focus);
    QWidget window;
    auto *v = new QVBoxLayout(&window);
    // First in the window, so it is where the focus would land if it were merely handed to the
    // first focusable widget. The test tells that apart from a real return of focus.
    auto *primeiro = new QPushButton(QStringLiteral("Menu de navegação"), &window);
    primeiro->setObjectName(QStringLiteral("primeiro"));
    v->addWidget(primeiro);
    auto *secao = new QWidget(&window);
    auto *h = new QHBoxLayout(secao);
    auto *outro = new QPushButton(QStringLiteral("Outro"), secao);
    outro->setObjectName(QStringLiteral("outro"));
    // Guarded pointer, since one of the rows deletes this button while the dialog is open.
    QPointer<QPushButton> editar = new QPushButton(QStringLiteral("Editar"), secao);
    editar->setObjectName(QStringLiteral("editar"));
    h->addWidget(outro);
    h->addWidget(editar);
    v->addWidget(secao);
    window.resize(600, 400);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The button must hold the focus before the dialog opens, otherwise there would be nothing to
    // give back.
    editar->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), editar.data());

    auto *dialog = new ModalDialog(editar, true, QStringLiteral("Editar"));
    dialog->addAction(QStringLiteral("Fechar"), [dialog] { dialog->finish(0); });
    auto task = ModalDialog::openAndWait(dialog);
    QTRY_VERIFY(dialog->isActiveWindow());
    // The dialog was built with this button as its opener, and it has to survive the button's
    // deletion: the next step sends Esc to it.
    if (openerGone)
        delete editar;
    QTest::keyClick(dialog, Qt::Key_Escape);
    QTRY_VERIFY(task.isReady());
    // Activation comes back through the window system, hence the retries. The window is checked
    // first because focusWidget() is null while no window of the application is active.
    QTRY_VERIFY(QApplication::activeWindow() == &window);
    QTRY_VERIFY(QApplication::focusWidget());
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
}

// The last column is the expected event log. "closed" comes first when a callback found the dialog
// already hidden, and "finished" is added after the task ends. Answering "Não" without a dismiss
// callback leaves nothing to log but "finished".
void ModaisTest::confirmButtons_data()
{
    QTest::addColumn<bool>("simOuNao");
    QTest::addColumn<QString>("cancel");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<bool>("pressConfirm");
    QTest::addColumn<bool>("withDismiss");
    QTest::addColumn<QString>("expected");
    QTest::newRow("confirmar") << false << "Cancelar" << "Confirmar" << true << true << "closed,confirm,finished";
    QTest::newRow("cancelar") << false << "Cancelar" << "Confirmar" << false << true << "closed,dismiss,finished";
    QTest::newRow("sim") << true << QStringLiteral("Não") << "Sim" << true << false << "closed,confirm,finished";
    QTest::newRow("nao sem onDimiss") << true << QStringLiteral("Não") << "Sim" << false << false << "finished";
}

void ModaisTest::confirmButtons()
{
    QFETCH(bool, simOuNao);
    QFETCH(QString, cancel);
    QFETCH(QString, confirm);
    QFETCH(bool, pressConfirm);
    QFETCH(bool, withDismiss);
    QFETCH(QString, expected);

    QStringList events;
    QPointer<QDialog> dialog;
    // Logs "closed" ahead of the callback's own name if the dialog exists but is no longer
    // visible. A callback run too early would give "confirm,finished" instead of
    // "closed,confirm,finished", and so would a dialog already deleted by then.
    const auto mark = [&](const QString &what) {
        if (dialog && !dialog->isVisible())
            events << QStringLiteral("closed");
        events << what;
    };
    // Stays empty in the row without a dismiss callback, which checks that the negative answer
    // still ends the task when there is nothing to call.
    Callback onDimiss;
    if (withDismiss)
        onDimiss = [&] { mark(QStringLiteral("dismiss")); };
    auto task = showConfirmModal(_host, QStringLiteral("Deseja excluir o produto?"), [&] { mark(QStringLiteral("confirm")); },
                                 simOuNao, onDimiss);
    // The dialog is already open when the call returns, with no event loop in between. The pointer
    // has to be set before the click, because mark() reads it when the callback runs.
    dialog = openDialog();
    QVERIFY(dialog);
    QCOMPARE(titleOf(dialog), QStringLiteral("Deseja excluir o produto?"));
    QCOMPARE(actionTexts(dialog), (QStringList{cancel, confirm}));
    QVERIFY(!task.isReady());

    QVERIFY(clickButton(dialog, pressConfirm ? confirm : cancel));
    // Runs an event loop until the task ends, so "finished" can be logged only after the dialog's
    // flow is over.
    QCoro::waitFor(task);
    events << QStringLiteral("finished");
    QCOMPARE(events.join(QLatin1Char(',')), expected);
    QVERIFY(openDialog() == nullptr);
}

// Tries the outside click, Esc and close() in turn. None of them may answer the question, so the
// task stays pending until a button is pressed.
void ModaisTest::confirmIgnoresOutsideAndEsc()
{
    bool confirmed = false;
    auto task = showConfirmModal(_host, QStringLiteral("Continuar?"), [&] { confirmed = true; });
    auto *dialog = openDialog();
    QVERIFY(dialog);
    clickOutside(dialog);
    QTest::keyClick(dialog, Qt::Key_Escape);
    dialog->close();
    // Lets any queued closing take effect, so that the visibility check below cannot pass just
    // because it came too early.
    QCoreApplication::processEvents();
    QVERIFY(dialog->isVisible());
    QCOMPARE(openDialog(), dialog);
    QVERIFY(!task.isReady());
    QVERIFY(clickButton(dialog, QStringLiteral("Confirmar")));
    QCoro::waitFor(task);
    QVERIFY(confirmed);
}

void ModaisTest::errorClosesThenCallsBack()
{
    // The callback runs once the dialog has closed, and a dialog it opens goes over the
    // screen, not over the closed one.
    QStringList events;
    // Guarded pointers, because the callback looks at the first dialog at a moment when it may
    // already be gone, and the second one is created inside the callback.
    QPointer<QDialog> dialog;
    QPointer<QDialog> next;
    auto task = showErrorModal(_host, QStringLiteral("Falha ao salvar"), [&] {
        events << (dialog && dialog->isVisible() ? QStringLiteral("still open") : QStringLiteral("closed"));
        showSuccessModal(_host, QStringLiteral("depois"));
        next = openDialog();
        events << QStringLiteral("callback");
    });
    dialog = openDialog();
    QVERIFY(dialog);
    QCOMPARE(titleOf(dialog), QStringLiteral("Erro"));
    QCOMPARE(messageOf(dialog), QStringLiteral("Falha ao salvar"));
    QCOMPARE(actionTexts(dialog), QStringList{QStringLiteral("OK")});

    QVERIFY(clickButton(dialog, QStringLiteral("OK")));
    // Compared before the task is awaited: the callback must have run by the time the click
    // returns, with the dialog already closed.
    QCOMPARE(events, (QStringList{QStringLiteral("closed"), QStringLiteral("callback")}));
    QCoro::waitFor(task);
    QVERIFY(next);
    // A parent other than the host would mean that the new dialog was attached to the one that had
    // just closed.
    QCOMPARE(next->parentWidget(), _host);
    QCOMPARE(titleOf(next), QStringLiteral("Sucesso"));
}

void ModaisTest::errorOutsideOrEscSkipsCallback_data()
{
    QTest::addColumn<bool>("esc");
    QTest::newRow("click outside") << false;
    QTest::newRow("esc") << true;
}

// Both ways of dismissing an error end the task but do not count as pressing OK, so the callback
// must not run.
void ModaisTest::errorOutsideOrEscSkipsCallback()
{
    QFETCH(bool, esc);
    int calls = 0;
    auto task = showErrorModal(_host, QStringLiteral("x"), [&] { ++calls; });
    auto *dialog = openDialog();
    QVERIFY(dialog);
    // A click on the card itself does not close it.
    auto *card = dialog->findChild<QWidget *>(QStringLiteral("modalCard"));
    QTest::mouseClick(dialog, Qt::LeftButton, {}, card->geometry().center());
    QVERIFY(dialog->isVisible());
    if (esc)
        QTest::keyClick(dialog, Qt::Key_Escape);
    else
        clickOutside(dialog);
    // Returning from here is itself a check: a dismissal that left the task pending would block
    // the test.
    QCoro::waitFor(task);
    QCOMPARE(calls, 0);
    QVERIFY(openDialog() == nullptr);
}

// Unlike the error and confirm tests, nothing is awaited here. The callback count alone tells the
// Fechar button, which raises it to 1, from an outside click, which leaves it at 1.
void ModaisTest::successReturnsAtOnce()
{
    int calls = 0;
    showSuccessModal(_host, QStringLiteral("Produto salvo!"), [&] { ++calls; });
    auto *dialog = openDialog(); // the code after the call runs while the dialog is open
    QVERIFY(dialog);
    QCOMPARE(titleOf(dialog), QStringLiteral("Sucesso"));
    QCOMPARE(messageOf(dialog), QStringLiteral("Produto salvo!"));
    QCOMPARE(actionTexts(dialog), QStringList{QStringLiteral("Fechar")});
    QVERIFY(clickButton(dialog, QStringLiteral("Fechar")));
    QCOMPARE(calls, 1);
    QTRY_VERIFY(openDialog() == nullptr);

    showSuccessModal(_host, QStringLiteral("outra"), [&] { ++calls; });
    clickOutside(openDialog());
    QTRY_VERIFY(openDialog() == nullptr);
    QCOMPARE(calls, 1);
}

// The minimum applies to the trimmed text. A text that is too short puts an error dialog over the
// input one, which stays open with what was typed, so the user can correct it.
void ModaisTest::inputMinLengthTrims()
{
    auto task = showInputModal(_host, QStringLiteral("Correção"), 15);
    QPointer<QDialog> input = openDialog();
    QVERIFY(input);
    QCOMPARE(titleOf(input), QStringLiteral("Correção"));
    QCOMPARE(actionTexts(input), (QStringList{QStringLiteral("Fechar"), QStringLiteral("OK")}));
    auto *field = input->findChild<QLineEdit *>(QStringLiteral("inputField"));
    QCOMPARE(field->placeholderText(), QStringLiteral("Digite algo..."));

    // Three letters between blanks: 3 characters once trimmed.
    QTest::keyClicks(field, QStringLiteral("      abc      "));
    // The raw text is 6 + 3 + 6 = 15 characters, exactly the minimum, so it would be accepted if
    // the blanks were counted.
    QVERIFY(clickButton(input, QStringLiteral("OK")));
    QTRY_VERIFY(openDialog() != input);
    auto *error = openDialog();
    QCOMPARE(titleOf(error), QStringLiteral("Erro"));
    QCOMPARE(messageOf(error), QStringLiteral("Digite ao menos 15 caracteres"));
    QVERIFY(input->isVisible());
    QVERIFY(clickButton(error, QStringLiteral("OK")));
    // Closing the error makes the input dialog the current one again, with its text untouched,
    // blanks included.
    QTRY_COMPARE(openDialog(), input.data());
    QCOMPARE(field->text(), QStringLiteral("      abc      "));
    QVERIFY(!task.isReady());

    field->setText(QStringLiteral("  abcdefghijklmno  ")); // 15 once trimmed
    QVERIFY(clickButton(input, QStringLiteral("OK")));
    const auto result = QCoro::waitFor(task);
    // The text comes back trimmed as well: 19 characters go in and the 15 letters come out.
    QCOMPARE(result, std::optional<QString>(QStringLiteral("abcdefghijklmno")));
}

// With no minimum given, OK on an empty field is a valid answer. It yields an optional holding an
// empty string, while Fechar yields no value even though something was typed, so callers must test
// the optional and not the text.
void ModaisTest::inputDefaultsAndFechar()
{
    auto ok = showInputModal(_host, QStringLiteral("Motivo"));
    auto *dialog = openDialog();
    clickOutside(dialog);
    QTest::keyClick(dialog, Qt::Key_Escape);
    QVERIFY(dialog->isVisible());
    QVERIFY(clickButton(dialog, QStringLiteral("OK")));
    QCOMPARE(QCoro::waitFor(ok), std::optional<QString>(QString()));

    auto fechar = showInputModal(_host, QStringLiteral("Motivo"));
    QTRY_VERIFY(openDialog());
    QTest::keyClicks(openDialog()->findChild<QLineEdit *>(QStringLiteral("inputField")), QStringLiteral("algo"));
    QVERIFY(clickButton(openDialog(), QStringLiteral("Fechar")));
    QCOMPARE(QCoro::waitFor(fechar), std::nullopt);
}

// This dialog returns the text exactly as typed, unlike the input one, which trims it. Confirming
// an empty field gives an empty string, and Cancelar gives no value.
void ModaisTest::motivoKeepsBlanks()
{
    auto empty = showCancelarNFCeMotivo(_host, QStringLiteral("Motivo do cancelamento"));
    auto *dialog = openDialog();
    QCOMPARE(titleOf(dialog), QStringLiteral("Motivo do cancelamento"));
    QCOMPARE(actionTexts(dialog), (QStringList{QStringLiteral("Cancelar"), QStringLiteral("Confirmar")}));
    QVERIFY(clickButton(dialog, QStringLiteral("Confirmar")));
    QCOMPARE(QCoro::waitFor(empty), std::optional<QString>(QString()));

    auto typed = showCancelarNFCeMotivo(_host, QStringLiteral("Motivo"));
    QTRY_VERIFY(openDialog());
    auto *field = openDialog()->findChild<QPlainTextEdit *>(QStringLiteral("motivoField"));
    QTest::keyClicks(field, QStringLiteral("  erro de digitacao  "));
    QVERIFY(clickButton(openDialog(), QStringLiteral("Confirmar")));
    QCOMPARE(QCoro::waitFor(typed), std::optional<QString>(QStringLiteral("  erro de digitacao  ")));

    auto cancelled = showCancelarNFCeMotivo(_host, QStringLiteral("Motivo"));
    QTRY_VERIFY(openDialog());
    QVERIFY(clickButton(openDialog(), QStringLiteral("Cancelar")));
    QCOMPARE(QCoro::waitFor(cancelled), std::nullopt);
}

// A click outside closes this dialog, while the input dialog ignores it. The typed text is dropped
// and the result is the same as for Cancelar.
void ModaisTest::motivoOutsideGivesNone()
{
    auto task = showCancelarNFCeMotivo(_host, QStringLiteral("Motivo"));
    auto *dialog = openDialog();
    QTest::keyClicks(dialog->findChild<QPlainTextEdit *>(QStringLiteral("motivoField")), QStringLiteral("digitado"));
    clickOutside(dialog);
    QCOMPARE(QCoro::waitFor(task), std::nullopt);
}

// Three dialogs by three ways of arriving make nine rows. The second column is searched for
// "press" and "duplo", so "press+duplo" sends both events.
void ModaisTest::restOfDoubleClickKeepsDialog_data()
{
    QTest::addColumn<QString>("dialogo");  // which dismissable dialog
    QTest::addColumn<QString>("segundo");  // how the second click of the double click arrives
    for (const char *d : {"erro", "sucesso", "motivo"})
        for (const char *s : {"press", "press+duplo", "duplo"})
            QTest::newRow((QByteArray(d) + ' ' + s).constData()) << QString::fromLatin1(d) << QString::fromLatin1(s);
}

// A double click whose first click opened the dialog: its second click lands on the dimmed area
// at once, as a press, as a press and then a double-click event, or as the double-click event
// alone. The dialog stays and runs nothing; a tap after the double-click time closes it, without
// its callback.
void ModaisTest::restOfDoubleClickKeepsDialog()
{
    QFETCH(QString, dialogo);
    QFETCH(QString, segundo);
    int calls = 0;
    // Optionals, because a task exists just for the dialog the row opens; the success dialog gives
    // nothing to wait for.
    std::optional<QCoro::Task<>> espera;
    std::optional<QCoro::Task<std::optional<QString>>> motivo;
    if (dialogo == QStringLiteral("erro"))
        espera.emplace(showErrorModal(_host, QStringLiteral("Falha ao salvar"), [&] { ++calls; }));
    else if (dialogo == QStringLiteral("sucesso"))
        showSuccessModal(_host, QStringLiteral("Produto salvo!"), [&] { ++calls; });
    else
        motivo.emplace(showCancelarNFCeMotivo(_host, QStringLiteral("Motivo")));
    QPointer<QDialog> dialog = openDialog();
    QVERIFY(dialog);
    // A point near the corner. The next check makes sure the card does not cover it, or the clicks
    // would prove nothing about the dimmed area.
    const QPoint fora(4, 4);
    QVERIFY(!dialog->findChild<QWidget *>(QStringLiteral("modalCard"))->geometry().contains(fora));
    if (segundo.contains(QStringLiteral("press")))
        QTest::mousePress(dialog, Qt::LeftButton, {}, fora);
    if (segundo.contains(QStringLiteral("duplo")))
        QTest::mouseDClick(dialog, Qt::LeftButton, {}, fora);
    // Sent for each of the variants, so the button is up again before the later tap. A dialog that
    // closes on release would be caught here too.
    QTest::mouseRelease(dialog, Qt::LeftButton, {}, fora);
    QCoreApplication::processEvents();
    QVERIFY(dialog && dialog->isVisible());
    QCOMPARE(openDialog(), dialog.data());
    QCOMPARE(calls, 0);

    tapOutside(dialog, fora);
    // The dialog may be hidden or already destroyed at this point; either counts as closed.
    QTRY_VERIFY(!dialog || !dialog->isVisible());
    if (espera)
        QCoro::waitFor(*espera);
    if (motivo)
        QCOMPARE(QCoro::waitFor(*motivo), std::nullopt);
    QCOMPARE(calls, 0);
    QTRY_VERIFY(openDialog() == nullptr);
}

// Four dialogs by four ways of delivering the click make sixteen rows. The button named beside
// each dialog is both the target of the stray click and the one pressed on purpose later.
void ModaisTest::secondClickPressesNoButton_data()
{
    QTest::addColumn<QString>("dialogo"); // what the first click opens
    QTest::addColumn<QString>("botao");   // where the second click lands
    QTest::addColumn<SecondClick>("segundo");
    const QList<QPair<const char *, SecondClick>> modos{{"janela", SecondClick::throughWindow},
                                                        {"press", SecondClick::press},
                                                        {"press+duplo", SecondClick::pressAndDouble},
                                                        {"duplo", SecondClick::doubleOnly}};
    const QList<QPair<const char *, const char *>> dialogos{
        {"sucesso", "Fechar"}, {"pergunta", "Confirmar"}, {"senha", "OK"}, {"folha", "Salvar"}};
    for (const auto &[dialogo, botao] : dialogos)
        for (const auto &[nome, modo] : modos)
            QTest::newRow((QByteArray(dialogo) + ' ' + nome).constData())
                << QString::fromLatin1(dialogo) << QString::fromUtf8(botao) << modo;
}

// A double click whose first click opened a dialog at once: its second click lands on a button
// of that dialog, however it arrives. The button does nothing, the dialog stays, and the focus
// stays where the dialog put it; a deliberate click later presses the button.
void ModaisTest::secondClickPressesNoButton()
{
    QFETCH(QString, dialogo);
    QFETCH(QString, botao);
    QFETCH(SecondClick, segundo);
    // Counts the presses that reach the dialog's button. The password dialog has no callback here,
    // so its press is seen through the task's result instead.
    int pressionado = 0;
    std::optional<QCoro::Task<>> pergunta;
    std::optional<QCoro::Task<std::optional<QString>>> senha;
    QPointer<BottomSheet> folha;
    QPushButton abrir(QStringLiteral("Abrir"), _host);
    abrir.setGeometry(20, 20, 120, 40);
    abrir.show();
    // The dialog is opened inside the first click's handler, so it is already there when the
    // second click of the pair arrives.
    connect(&abrir, &QPushButton::clicked, this, [&] {
        if (dialogo == QLatin1String("sucesso")) {
            showSuccessModal(_host, QStringLiteral("Responsavel cadastrado com sucesso"), [&] { ++pressionado; });
        } else if (dialogo == QLatin1String("pergunta")) {
            pergunta.emplace(showConfirmModal(_host, QStringLiteral("Deseja realmente emitir o cupom fiscal?"), [&] { ++pressionado; }));
        } else if (dialogo == QLatin1String("senha")) {
            senha.emplace(showSenhaModal(_host, QStringLiteral("Senha de cancelamento de venda")));
        } else {
            folha = new BottomSheet(_host);
            auto *corpo = new QWidget;
            new QVBoxLayout(corpo);
            corpo->layout()->addWidget(new QLineEdit(corpo));
            folha->setBody(corpo);
            auto *acoes = new QWidget;
            auto *salvar = new QPushButton(QStringLiteral("Salvar"), acoes);
            (new QVBoxLayout(acoes))->addWidget(salvar);
            // The handler counts and does not close the sheet, so the test has to finish the sheet
            // itself at the end.
            connect(salvar, &QPushButton::clicked, folha, [&] { ++pressionado; });
            folha->setActions(acoes);
            folha->open();
        }
    });

    // The target is passed as a function because the button does not exist until the first click
    // has opened the dialog.
    QPointer<QWidget> alvo = doubleClickAcross(&abrir, [&]() -> QWidget * { return findButton(openDialog(), botao); }, segundo);
    QVERIFY(alvo);
    QPointer<QDialog> dialog = openDialog();
    QVERIFY(dialog && dialog->isVisible());
    QCoreApplication::processEvents();
    QCOMPARE(pressionado, 0);
    QCOMPARE(openDialog(), dialog.data());
    // A button left looking pressed would mean that it had taken the stray press, even if it had
    // not fired.
    QVERIFY(!static_cast<QAbstractButton *>(alvo.data())->isDown());
    // Null for the dialogs that have no password field; it is used only when a password task
    // exists.
    auto *campoSenha = dialog->findChild<QLineEdit *>(QStringLiteral("senhaField"));
    if (senha) {
        QVERIFY(!senha->isReady());
        // The system's click reached no widget: the password field keeps the focus, so what the
        // user types next goes there.
        if (segundo == SecondClick::throughWindow)
            QCOMPARE(dialog->focusWidget(), static_cast<QWidget *>(campoSenha));
        QTest::keyClicks(campoSenha, QStringLiteral("4321"));
    }

    // Without this wait the next click could still be taken for the rest of the double click and
    // be ignored.
    pastDoubleClickTime();
    QVERIFY(clickButton(dialog, botao));
    if (senha) {
        QCOMPARE(QCoro::waitFor(*senha), std::optional<QString>(QStringLiteral("4321")));
    } else {
        // Exactly 1 shows both that the stray click was not counted and that the deliberate one
        // was.
        QTRY_COMPARE(pressionado, 1);
        if (pergunta)
            QCoro::waitFor(*pergunta);
    }
    if (folha)
        folha->finish(QDialog::Accepted);
    QTRY_VERIFY(openDialog() == nullptr);
}

// Each text must be refused as a whole, with a message bar and no dialog. The third is the text
// that imageOpensAndIsNotDismissable decodes, with a blank put inside it, so blanks are not
// skipped.
void ModaisTest::imageBadBase64ShowsMessageBar()
{
    for (const QString &bad : {QStringLiteral("isto não é base64"), QStringLiteral("abc"), QStringLiteral("aGVs bG8=")}) {
        auto task = showImageModalBase64(_host, bad);
        QVERIFY2(task.isReady(), qPrintable(bad)); // finishes at once
        QVERIFY(openDialog() == nullptr);
        QCOMPARE(messageBarText(_host), QStringLiteral("Erro ao carregar a imagem"));
    }
    // The bar goes away by itself after 4 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(messageBarText(_host).isEmpty(), 6000);
}

void ModaisTest::imageOpensAndIsNotDismissable()
{
    auto task = showImageModalBase64(_host, pngBase64());
    auto *dialog = openDialog();
    QVERIFY(dialog);
    auto *picture = dialog->findChild<QLabel *>(QStringLiteral("modalImage"));
    // The same size as the picture from pngBase64(), so a small picture is shown without being
    // scaled.
    QCOMPARE(picture->pixmap().size(), QSize(40, 30));
    QCOMPARE(actionTexts(dialog), QStringList{QStringLiteral("OK")});
    clickOutside(dialog);
    QTest::keyClick(dialog, Qt::Key_Escape);
    QVERIFY(dialog->isVisible());
    QVERIFY(clickButton(dialog, QStringLiteral("OK")));
    QCoro::waitFor(task);

    // Bytes that decode but are no picture: the dialog opens with an empty picture area.
    auto notPicture = showImageModalBase64(_host, QStringLiteral("aGVsbG8="));
    dialog = openDialog();
    QVERIFY(dialog);
    QVERIFY(dialog->findChild<QLabel *>(QStringLiteral("modalImage"))->pixmap().isNull());
    QVERIFY(clickButton(dialog, QStringLiteral("OK")));
    QCoro::waitFor(notPicture);
}

// The caller holds a handle instead of a task, and that handle decides when the dialog closes.
// There is no button to press, and neither Esc nor an outside click closes it.
void ModaisTest::loadingClosesItsOwnDialog()
{
    auto espera = showLoadingModal(_host);
    QPointer<QDialog> loading = openDialog();
    QVERIFY(loading);
    QCOMPARE(loading->findChild<QLabel *>(QStringLiteral("loadingText"))->text(), QStringLiteral("Carregando..."));
    QVERIFY(loading->findChildren<QPushButton *>().isEmpty());
    clickOutside(loading);
    QTest::keyClick(loading, Qt::Key_Escape);
    QVERIFY(espera.isOpen());

    // Another dialog goes on top meanwhile; closing the handle closes the loading one only.
    auto error = showErrorModal(_host, QStringLiteral("por cima"));
    QPointer<QDialog> top = openDialog();
    QVERIFY(top && top != loading);
    espera.close();
    QVERIFY(!espera.isOpen());
    // The pointer turning null shows that the dialog was destroyed and not merely hidden.
    QTRY_VERIFY(!loading);
    QCOMPARE(openDialog(), top.data());
    QVERIFY(top->isVisible());
    QVERIFY(clickButton(top, QStringLiteral("OK")));
    QCoro::waitFor(error);

    // A dropped handle closes its dialog as well.
    {
        // Leaving the block destroys the handle without close() having been called, as happens
        // when a caller returns early.
        auto dropped = showLoadingModal(_host);
        QVERIFY(openDialog());
    }
    QTRY_VERIFY(openDialog() == nullptr);
}

void ModaisTest::backdropShowsPageDimmed_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("confirm") << QStringLiteral("confirm");
    QTest::newRow("input") << QStringLiteral("input");
    QTest::newRow("loading") << QStringLiteral("loading");
}

// Samples the pixel at (8, 8), near the corner and away from the card, through four stages: one
// dialog, a changed page, two stacked dialogs, and the upper dialog alone.
void ModaisTest::backdropShowsPageDimmed()
{
    // A page of one colour; the dialog's own pixels must show it dimmed, as a desktop without
    // a compositor shows them (it blends nothing: a translucent dialog turns black there).
    QWidget page;
    page.setAutoFillBackground(true);
    const QColor colour(200, 120, 40);
    QPalette pal = page.palette();
    pal.setColor(QPalette::Window, colour);
    page.setPalette(pal);
    page.resize(640, 480);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));

    QFETCH(QString, kind);
    std::optional<QCoro::Task<>> confirm;
    std::optional<QCoro::Task<std::optional<QString>>> input;
    std::optional<LoadingModal> espera;
    if (kind == QStringLiteral("confirm"))
        confirm.emplace(showConfirmModal(&page, QStringLiteral("Deseja realmente excluir esta conta?"), [] {}));
    else if (kind == QStringLiteral("input"))
        input.emplace(showInputModal(&page, QStringLiteral("Motivo do cancelamento"), 15));
    else
        espera.emplace(showLoadingModal(&page));
    QPointer<QDialog> dialog = openDialog();
    QVERIFY(dialog);
    // The dialog covers the page exactly, so a point near its corner has the page behind it.
    QCOMPARE(dialog->geometry(), page.geometry());

    // Dimming keeps 117/255 of each channel, in whole numbers: (200, 120, 40) becomes (91, 55,
    // 18).
    const auto dimmed = [](const QColor &c) { return QColor(c.red() * 117 / 255, c.green() * 117 / 255, c.blue() * 117 / 255); };
    // Allows a difference of 2 per channel for rounding, but none in alpha: the pixel must be
    // fully opaque, which is what shows that the dialog paints the backdrop itself.
    const auto near = [](QRgb a, const QColor &b) {
        return qAlpha(a) == 255 && qAbs(qRed(a) - b.red()) <= 2 && qAbs(qGreen(a) - b.green()) <= 2 && qAbs(qBlue(a) - b.blue()) <= 2;
    };
    QImage shot(grab(dialog, QStringLiteral("modal_") + kind));
    QVERIFY2(near(shot.pixel(8, 8), dimmed(colour)), qPrintable(QColor(shot.pixel(8, 8)).name()));

    // The page changes behind the dialog: the backdrop follows.
    const QColor other(40, 160, 220);
    pal.setColor(QPalette::Window, other);
    page.setPalette(pal);
    page.update();
    // Retried, since the backdrop follows the page once the repaint has gone through the event
    // loop. The expected colour is now (18, 73, 100).
    QTRY_VERIFY(near(dialog->grab().toImage().pixel(8, 8), dimmed(other)));

    // A dialog over this one shows it, dimmed once more.
    auto error = showErrorModal(&page, QStringLiteral("por cima"));
    QPointer<QDialog> top = openDialog();
    QVERIFY(top && top != dialog);
    // Dimmed twice, (40, 160, 220) goes to (18, 73, 100) and then to (8, 33, 45).
    QVERIFY(near(top->grab().toImage().pixel(8, 8), dimmed(dimmed(other))));

    // The one below closes first: the one on top shows the page alone behind it.
    if (espera)
        espera->close();
    else
        dialog->done(ModalDialog::Dismissed);
    QTRY_VERIFY(!dialog || !dialog->isVisible());
    // With the lower dialog gone, the colour goes back to a single dimming, (18, 73, 100). Staying
    // at (8, 33, 45) would mean that the upper one kept an old picture of what was below.
    QVERIFY(near(top->grab().toImage().pixel(8, 8), dimmed(other)));
    QVERIFY(clickButton(top, QStringLiteral("OK")));
    QCoro::waitFor(error);
    // Closing through done() must end the caller's task too, so whichever task the row started is
    // awaited before the page goes out of scope.
    if (confirm)
        QCoro::waitFor(*confirm);
    if (input)
        QCoro::waitFor(*input);
}

TARVICO_TEST_MAIN(ModaisTest)
#include "modais_test.moc"
