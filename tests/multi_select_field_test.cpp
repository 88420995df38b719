/*
 * Drives a field that opens a modal dialog of tickable chips, and checks what it shows, what it
 * signals and what it keeps. A test builds a window with a field, sets the options and then any
 * preset choice, shows the window, clicks the field's button and waits for openDialog() before it
 * touches a chip. What is offered and ticked is read from the chips of the dialog; what was chosen
 * is read from the labels of the field and from selecionados(). Closing is waited for too, because
 * a result read while the dialog is still closing could pass too early.
 */
#include "test_support.h"
#include "widgets/multi_select_field.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

using namespace TestSupport;

namespace {

// The order counts: the tests expect the chips in it. The names overlap on purpose for the search
// rows: two hold "São" and two hold "Rio", so a filter that stops at the first match or looks only
// at the start of a name is noticed.
QList<OpcaoMulti> cidades()
{
    return {{3550308, QStringLiteral("São Paulo")},
            {3509502, QStringLiteral("Campinas")},
            {3549805, QStringLiteral("São José do Rio Preto")},
            {3304557, QStringLiteral("Rio de Janeiro")}};
}

// Finds chips at any depth and includes those hidden by the search; visiveis() narrows them down.
// The pointers belong to the dialog, so fetch them again after it has been closed and reopened.
QList<QPushButton *> chips(QWidget *dialogo)
{
    return dialogo->findChildren<QPushButton *>(QStringLiteral("chip"));
}

// Compares the whole label, accents and case included, and gives the first match. Callers use the
// result without a null check, so they must ask for a label that is among the options.
QPushButton *chip(QWidget *dialogo, const QString &rotulo)
{
    for (auto *c : chips(dialogo))
        if (c->text() == rotulo)
            return c;
    // A chip hidden by the search is still found, so null means that the dialog has no chip with
    // that label.
    return nullptr;
}

// Labels of the chips that the search leaves, in the dialog's order.
QStringList visiveis(QWidget *dialogo)
{
    // isVisibleTo(dialogo) asks only whether something below the dialog hides the chip. A chip
    // scrolled out of view therefore still counts, which listaLonga() needs to count 300.
    QStringList textos;
    for (auto *c : chips(dialogo))
        if (c->isVisibleTo(dialogo))
            textos << c->text();
    return textos;
}

// Labels that the field itself shows for its choice. A chosen value with no matching option has no
// label here: with 3304557 and 3509502 chosen and only the second offered, the result is just
// "Campinas", while selecionados() still has both.
QStringList escolhidos(const QWidget *campo)
{
    QStringList textos;
    for (const auto *c : campo->findChildren<QLabel *>(QStringLiteral("chipEscolhido")))
        textos << c->text();
    return textos;
}

} // namespace

// Each window is a local of its test and the parent of the field made with new, so both go when
// the test returns, also when a failed QCOMPARE returns early.
class MultiSelectFieldTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup();

    void abreComEscolhidosEConfirma();
    // Qt Test links the rows to their test by this name: the test's own name plus "_data".
    void cancelarEsaFecharMantem_data();
    void cancelarEsaFecharMantem();
    void confirmarDaSoOsOferecidos();
    void busca_data();
    void busca();
    void semBuscaQuandoNaoPesquisavel();
    void teclado();
    void listaLonga();
};

// Runs after every test row, passed or failed, once the locals of the test are gone.
void MultiSelectFieldTest::cleanup()
{
    // Dialogs may be stacked, so they are closed one by one until none is found. The loop ends
    // only because done() takes a dialog out of openDialog()'s sight.
    while (auto *d = openDialog())
        d->done(0);
}

// Takes the field through a preset choice, a confirmation that adds to it and a confirmation that
// empties it, with one spy counting the signals over both rounds.
void MultiSelectFieldTest::abreComEscolhidosEConfirma()
{
    QWidget janela;
    janela.resize(800, 600);
    // The first text becomes the title of the dialog, the second the text of the button. The last
    // argument asks for the search box; left out, as in semBuscaQuandoNaoPesquisavel(), there is
    // none.
    auto *campo = new MultiSelectField({QStringLiteral("Cidades do carregamento"), QStringLiteral("Cidades"), true}, &janela);
    campo->setOpcoes(cidades());
    campo->setSelecionados({3509502});
    // No layout manages the field, so its size is set by hand, after the choice is in place so
    // that sizeHint() can take it into account.
    campo->resize(300, campo->sizeHint().height());
    janela.show();
    QCOMPARE(campo->botao()->text(), QStringLiteral("Cidades"));
    QCOMPARE(campo->botao()->accessibleName(), QStringLiteral("Cidades"));
    QCOMPARE(escolhidos(campo), QStringList({QStringLiteral("Campinas")}));

    // The spy records only what is emitted after it is made, so it comes before the first click.
    QSignalSpy confirmado(campo, &MultiSelectField::confirmado);
    QTest::mouseClick(campo->botao(), Qt::LeftButton);
    // Spins the event loop until the dialog is there; the click need not have opened it by the
    // time it returns.
    QTRY_VERIFY(openDialog());
    auto *dialogo = openDialog();
    QCOMPARE(dialogo->objectName(), QStringLiteral("multiSelectDialog"));
    QCOMPARE(dialogo->findChild<QLabel *>(QStringLiteral("modalTitle"))->text(), QStringLiteral("Cidades do carregamento"));
    // Text and accessible name are gathered apart, so that a chip that looks right but is
    // announced wrongly still fails.
    QStringList rotulos, nomes;
    for (auto *c : chips(dialogo)) {
        rotulos << c->text();
        nomes << c->accessibleName();
    }
    const QStringList esperados{QStringLiteral("São Paulo"), QStringLiteral("Campinas"), QStringLiteral("São José do Rio Preto"),
                                QStringLiteral("Rio de Janeiro")};
    QCOMPARE(rotulos, esperados);
    QCOMPARE(nomes, esperados);
    QVERIFY(chip(dialogo, QStringLiteral("Campinas"))->isChecked());
    QVERIFY(!chip(dialogo, QStringLiteral("São Paulo"))->isChecked());
    grab(dialogo, QStringLiteral("multi_select_dialog"));

    // The values come back in the order chosen: the one already chosen first.
    QTest::mouseClick(chip(dialogo, QStringLiteral("Rio de Janeiro")), Qt::LeftButton);
    QTest::mouseClick(chip(dialogo, QStringLiteral("São Paulo")), Qt::LeftButton);
    QVERIFY(clickButton(dialogo, QStringLiteral("CONFIRMAR")));
    QTRY_COMPARE(confirmado.size(), 1);
    QVERIFY(!openDialog());
    // Campinas was preset, then Rio de Janeiro and São Paulo were clicked. The order of the
    // options would give São Paulo first, so this list tells the two orders apart.
    const QList<int> ordem{3509502, 3304557, 3550308};
    // First emission, first argument. The signal and the field's own state must agree.
    QCOMPARE(confirmado.at(0).at(0).value<QList<int>>(), ordem);
    QCOMPARE(campo->selecionados(), ordem);
    QCOMPARE(escolhidos(campo), QStringList({QStringLiteral("Campinas"), QStringLiteral("Rio de Janeiro"), QStringLiteral("São Paulo")}));

    // Confirming with none ticked leaves none.
    QTest::mouseClick(campo->botao(), Qt::LeftButton);
    QTRY_VERIFY(openDialog());
    // The list of pointers is taken before the first click, so unticking must not replace the
    // chips while the loop runs.
    for (auto *c : chips(openDialog()))
        if (c->isChecked())
            QTest::mouseClick(c, Qt::LeftButton);
    QVERIFY(clickButton(openDialog(), QStringLiteral("CONFIRMAR")));
    // An empty choice is a confirmation like another: the signal comes a second time.
    QTRY_COMPARE(confirmado.size(), 2);
    QVERIFY(campo->selecionados().isEmpty());
    QVERIFY(escolhidos(campo).isEmpty());
}

// Three ways out of the dialog with one expected result. A text that is neither "cancelar" nor
// "esc" takes the last branch of the test, the tap outside.
void MultiSelectFieldTest::cancelarEsaFecharMantem_data()
{
    QTest::addColumn<QString>("como");
    QTest::newRow("CANCELAR") << QStringLiteral("cancelar");
    QTest::newRow("Esc") << QStringLiteral("esc");
    QTest::newRow("clique fora") << QStringLiteral("fora");
}

// Leaving without confirming must emit nothing and leave both the values and the labels as they
// were.
void MultiSelectFieldTest::cancelarEsaFecharMantem()
{
    QFETCH(QString, como);
    QWidget janela;
    janela.resize(800, 600);
    auto *campo = new MultiSelectField({QStringLiteral("Filiais"), QStringLiteral("Filiais")}, &janela);
    campo->setOpcoes(cidades());
    campo->setSelecionados({3550308});
    janela.show();
    QSignalSpy confirmado(campo, &MultiSelectField::confirmado);
    QTest::mouseClick(campo->botao(), Qt::LeftButton);
    QTRY_VERIFY(openDialog());
    auto *dialogo = openDialog();
    // One chip is ticked here and the preset one unticked next, so the pending choice differs from
    // the kept one both ways and a leak of either change is seen.
    QTest::mouseClick(chip(dialogo, QStringLiteral("Campinas")), Qt::LeftButton);
    QTest::mouseClick(chip(dialogo, QStringLiteral("São Paulo")), Qt::LeftButton);
    if (como == QLatin1String("cancelar")) {
        QVERIFY(clickButton(dialogo, QStringLiteral("CANCELAR")));
    } else if (como == QLatin1String("esc")) {
        // The key goes to the widget with the focus, as a real one would, and an unhandled one
        // passes up to the dialog. Without a focus widget it is sent to the dialog itself.
        QTest::keyClick(dialogo->focusWidget() ? dialogo->focusWidget() : dialogo, Qt::Key_Escape);
    } else {
        // The point must lie outside the dialog's content for the tap to count as one outside.
        tapOutside(dialogo, QPoint(3, 3));
    }
    // Waiting for escolhendo() as well lets the field finish its own step after the dialog is
    // gone. Without it, the count of 0 signals below could be read before a wrong signal had its
    // chance.
    QTRY_VERIFY(!openDialog() && !campo->escolhendo());
    QCOMPARE(confirmado.size(), 0);
    QCOMPARE(campo->selecionados(), QList<int>({3550308}));
    QCOMPARE(escolhidos(campo), QStringList({QStringLiteral("São Paulo")}));

    // Opened again, the dialog shows the kept choice, not what was ticked before cancelling.
    QTest::mouseClick(campo->botao(), Qt::LeftButton);
    QTRY_VERIFY(openDialog());
    QVERIFY(chip(openDialog(), QStringLiteral("São Paulo"))->isChecked());
    QVERIFY(!chip(openDialog(), QStringLiteral("Campinas"))->isChecked());
}

// The choice holds a value that the options no longer offer (a city of the UF chosen before):
// it is kept until the dialog is confirmed, and confirming gives only what the dialog showed
// ticked.
void MultiSelectFieldTest::confirmarDaSoOsOferecidos()
{
    QWidget janela;
    janela.resize(800, 600);
    auto *campo = new MultiSelectField({QStringLiteral("Cidades do carregamento"), QStringLiteral("Cidades"), true}, &janela);
    // Only two options, so 3304557 in the choice below has no chip to stand for it.
    campo->setOpcoes({{3550308, QStringLiteral("São Paulo")}, {3509502, QStringLiteral("Campinas")}});
    campo->setSelecionados({3304557, 3509502});
    janela.show();
    QCOMPARE(escolhidos(campo), QStringList({QStringLiteral("Campinas")}));
    QSignalSpy confirmado(campo, &MultiSelectField::confirmado);

    QTest::mouseClick(campo->botao(), Qt::LeftButton);
    QTRY_VERIFY(openDialog());
    QCOMPARE(visiveis(openDialog()), QStringList({QStringLiteral("São Paulo"), QStringLiteral("Campinas")}));
    // The first round cancels: the value without an option must survive, still in first place.
    QVERIFY(clickButton(openDialog(), QStringLiteral("CANCELAR")));
    QTRY_VERIFY(!openDialog() && !campo->escolhendo());
    QCOMPARE(campo->selecionados(), QList<int>({3304557, 3509502}));

    QTest::mouseClick(campo->botao(), Qt::LeftButton);
    QTRY_VERIFY(openDialog());
    QTest::mouseClick(chip(openDialog(), QStringLiteral("São Paulo")), Qt::LeftButton);
    QVERIFY(clickButton(openDialog(), QStringLiteral("CONFIRMAR")));
    QTRY_COMPARE(confirmado.size(), 1);
    // Campinas was already ticked and São Paulo was ticked now, so they come in that order;
    // 3304557 is dropped although it had been chosen before both.
    QCOMPARE(confirmado.at(0).at(0).value<QList<int>>(), QList<int>({3509502, 3550308}));
    QCOMPARE(campo->selecionados(), QList<int>({3509502, 3550308}));
    QCOMPARE(escolhidos(campo), QStringList({QStringLiteral("Campinas"), QStringLiteral("São Paulo")}));
}

// The filter ignores case and accents on both sides and matches anywhere in the name: "sao" finds
// "São Paulo", "jOSÉ" finds "São José do Rio Preto", and "rio" finds both a name that holds it in
// the middle and one that starts with it.
void MultiSelectFieldTest::busca_data()
{
    QTest::addColumn<QString>("busca");
    QTest::addColumn<QStringList>("esperados");
    QTest::newRow("sem acento") << QStringLiteral("sao") << QStringList{QStringLiteral("São Paulo"), QStringLiteral("São José do Rio Preto")};
    QTest::newRow("maiúsculas") << QStringLiteral("CAMPINAS") << QStringList{QStringLiteral("Campinas")};
    QTest::newRow("acento na busca") << QStringLiteral("jOSÉ") << QStringList{QStringLiteral("São José do Rio Preto")};
    QTest::newRow("no meio") << QStringLiteral("rio") << QStringList{QStringLiteral("São José do Rio Preto"), QStringLiteral("Rio de Janeiro")};
    QTest::newRow("nada") << QStringLiteral("Curitiba") << QStringList{};
}

// Types a search, ticks the first chip it leaves, clears the search and confirms, so the filter is
// shown to change what is visible and not what is ticked.
void MultiSelectFieldTest::busca()
{
    QFETCH(QString, busca);
    QFETCH(QStringList, esperados);
    QWidget janela;
    janela.resize(800, 600);
    auto *campo = new MultiSelectField({QStringLiteral("Cidades do descarregamento"), QStringLiteral("Selecionar Cidades"), true}, &janela);
    campo->setOpcoes(cidades());
    janela.show();
    QTest::mouseClick(campo->botao(), Qt::LeftButton);
    QTRY_VERIFY(openDialog());
    auto *dialogo = openDialog();
    auto *caixa = dialogo->findChild<QLineEdit *>(QStringLiteral("busca"));
    QVERIFY(caixa);
    QCOMPARE(caixa->accessibleName(), QStringLiteral("Pesquisar"));
    // Sent key by key. The visible chips are compared right after, without waiting, so the filter
    // has to be applied within the key event.
    QTest::keyClicks(caixa, busca);
    QCOMPARE(visiveis(dialogo), esperados);
    // A chip ticked while filtered stays ticked when the search is cleared.
    if (!esperados.isEmpty())
        QTest::mouseClick(chip(dialogo, esperados.first()), Qt::LeftButton);
    caixa->clear();
    // Clearing the text brings back all four options, whatever the row had hidden.
    QCOMPARE(visiveis(dialogo).size(), 4);
    QVERIFY(clickButton(dialogo, QStringLiteral("CONFIRMAR")));
    QTRY_VERIFY(!openDialog() && !campo->escolhendo());
    // The row that finds nothing ticked nothing, so it confirms an empty choice.
    QCOMPARE(escolhidos(campo), esperados.isEmpty() ? QStringList() : QStringList{esperados.first()});
}

void MultiSelectFieldTest::semBuscaQuandoNaoPesquisavel()
{
    QWidget janela;
    janela.resize(800, 600);
    auto *campo = new MultiSelectField({QStringLiteral("Filiais"), QStringLiteral("Filiais")}, &janela);
    campo->setOpcoes(cidades());
    janela.show();
    QTest::mouseClick(campo->botao(), Qt::LeftButton);
    QTRY_VERIFY(openDialog());
    // Looked up by type and not by name, so a text field under another name would fail too.
    QVERIFY(!openDialog()->findChild<QLineEdit *>());
    QVERIFY(findButton(openDialog(), QStringLiteral("CANCELAR")));
    QVERIFY(findButton(openDialog(), QStringLiteral("CONFIRMAR")));
}

// Goes through the dialog with keys alone: Tab to move, Space to tick, Enter to confirm.
void MultiSelectFieldTest::teclado()
{
    QWidget janela;
    janela.resize(800, 600);
    auto *campo = new MultiSelectField({QStringLiteral("Filiais"), QStringLiteral("Filiais")}, &janela);
    campo->setOpcoes(cidades());
    janela.show();
    QSignalSpy confirmado(campo, &MultiSelectField::confirmado);
    QTest::mouseClick(campo->botao(), Qt::LeftButton);
    QTRY_VERIFY(openDialog());
    auto *dialogo = openDialog();
    // QApplication::focusWidget() gives a widget only while one of the application's windows is
    // active, so this wait comes before the focus checks.
    QTRY_VERIFY(dialogo->isActiveWindow());
    // Tab walks every chip in order; Space toggles the one in focus.
    QTRY_COMPARE(QApplication::focusWidget(), chip(dialogo, QStringLiteral("São Paulo")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), chip(dialogo, QStringLiteral("Campinas")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(chip(dialogo, QStringLiteral("Campinas"))->isChecked());
    // Two steps from Campinas: over "São José do Rio Preto", left unticked, to "Rio de Janeiro".
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), chip(dialogo, QStringLiteral("Rio de Janeiro")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    // Enter confirms; it does not toggle the chip in focus. (An Enter sooner after the dialog's
    // showing is the rest of what opened it and presses nothing.)
    pastDoubleClickTime();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_COMPARE(confirmado.size(), 1);
    QVERIFY(!openDialog());
    // Had Enter also toggled the chip in focus, Rio de Janeiro would be missing here.
    QCOMPARE(campo->selecionados(), QList<int>({3509502, 3304557}));
}

// Opens and filters 300 chips, and bounds the time of each step.
void MultiSelectFieldTest::listaLonga()
{
    QWidget janela;
    janela.resize(1000, 700);
    QList<OpcaoMulti> muitas;
    for (int i = 1; i <= 300; ++i)
        muitas.append({i, QStringLiteral("Município %1 de São Tomé").arg(i)});
    auto *campo = new MultiSelectField({QStringLiteral("Cidades"), QStringLiteral("Cidades"), true}, &janela);
    campo->setOpcoes(muitas);
    janela.show();
    QElapsedTimer relogio;
    // Started just before the click, so the time covers building the dialog as well as showing it.
    relogio.start();
    QTest::mouseClick(campo->botao(), Qt::LeftButton);
    QTRY_VERIFY(openDialog() && openDialog()->isVisible());
    QApplication::processEvents();
    // restart() gives the time so far and begins again from zero, so the typing is measured apart
    // from the opening.
    const qint64 abrir = relogio.restart();
    auto *caixa = openDialog()->findChild<QLineEdit *>(QStringLiteral("busca"));
    QTest::keyClicks(caixa, QStringLiteral("TOME"));
    QApplication::processEvents();
    const qint64 filtrar = relogio.elapsed();
    // "TOME" matches the "Tomé" that every label ends with, so the filter goes over all 300 chips
    // at each key and hides none.
    QCOMPARE(visiveis(openDialog()).size(), 300);
    caixa->setText(QStringLiteral("município 27 de"));
    // The closing " de" matters: "município 27" alone would also match 270 to 279. Number 127 is
    // left out because "município " is not followed by 27 there.
    QCOMPARE(visiveis(openDialog()), QStringList({QStringLiteral("Município 27 de São Tomé")}));
    qInfo("300 chips: opened in %lld ms, four letters filtered in %lld ms", abrir, filtrar);
    // Generous bounds: a loaded test machine is slower than a user's, but a rebuild of the
    // whole dialog per key would take seconds.
    QVERIFY2(abrir < 1500, qPrintable(QString::number(abrir)));
    QVERIFY2(filtrar < 1500, qPrintable(QString::number(filtrar)));
}

TARVICO_TEST_MAIN(MultiSelectFieldTest)
#include "multi_select_field_test.moc"
