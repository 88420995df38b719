/*
 * Checks how a filter bar turns its fields into the query string of an API request. The tests
 * build a bar, add fields under the keys they are sent with, change them by setter or by simulated
 * clicks and typing, and compare the query that comes out on the bare path "p". An employee is
 * logged in before each test, because the branch field takes its starting choice from that login;
 * the branches 11 and 12 come from this shared state.
 */
#include "providers/app_controller.h"
#include "services/api_query.h"
#include "test_support.h"
#include "widgets/filter_bar.h"
#include "widgets/icons.h"
#include "widgets/multi_select_field.h"

#include <QLabel>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

using namespace TestSupport;

namespace {

// Fills a fresh query on every call, so calls on the same bar don't add up. With nothing to send
// the result is just "p", without a question mark.
QString consulta(const FilterBar &barra)
{
    ApiQuery q(QStringLiteral("p"));
    barra.preencher(q);
    return q.toString();
}

// The chips under the branch field: what the user sees chosen.
QStringList escolhidos(const QWidget *barra)
{
    QStringList textos;
    for (const auto *chip : barra->findChildren<QLabel *>(QStringLiteral("chipEscolhido")))
        textos << chip->text();
    return textos;
}

} // namespace

class FilterBarTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    // QTest feeds each row of a _data function to the test of the same name, and runs init and
    // cleanup around every row.
    void periodo_data();
    void periodo();
    void periodoComecaHoje();
    void variasFiliais();
    void umaFilial();
    void semFuncionario();
    void textosEBusca();
};

void FilterBarTest::init()
{
    // The reset has to come first, as it would wipe the login.
    resetState();
    setLoggedIn();
}

void FilterBarTest::cleanup()
{
    // Closes what a failed check left open, so that it can't get in the way of the next test. The
    // loop ends only when openDialog finds no further dialog.
    while (auto *d = openDialog())
        d->done(0);
}

void FilterBarTest::periodo_data()
{
    // Each row sends the same two days, and its format also sets the precision: the last moment,
    // 23:59:59.999, goes out whole in the milliseconds row, without .999 in the date-time row and
    // as a plain day in the date row.
    QTest::addColumn<QString>("formato");
    QTest::addColumn<QString>("esperado");
    // The upper bound is the last moment of its day, however it is written.
    QTest::newRow("date-time") << QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")
                               << QStringLiteral("p?de=2024-03-05T00%3A00%3A00&ate=2024-03-07T23%3A59%3A59");
    QTest::newRow("date") << QStringLiteral("yyyy-MM-dd") << QStringLiteral("p?de=2024-03-05&ate=2024-03-07");
    QTest::newRow("milliseconds") << QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")
                                  << QStringLiteral("p?de=2024-03-05%2000%3A00%3A00.000&ate=2024-03-07%2023%3A59%3A59.999");
}

void FilterBarTest::periodo()
{
    QFETCH(QString, formato);
    QFETCH(QString, esperado);
    FilterBar barra;
    barra.addPeriodo(QStringLiteral("Data Emissão de"), QStringLiteral("Data Emissão ate"), "de", "ate", formato);
    barra.setPeriodo(QDate(2024, 3, 5), QDate(2024, 3, 7));
    QCOMPARE(consulta(barra), esperado);
    // The bounds themselves don't depend on the format: fim keeps its 999 milliseconds in every
    // row, even when fewer are sent.
    QCOMPARE(barra.inicio(), QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    QCOMPARE(barra.fim(), QDateTime(QDate(2024, 3, 7), QTime(23, 59, 59, 999)));
}

void FilterBarTest::periodoComecaHoje()
{
    FilterBar barra;
    barra.addPeriodo(QStringLiteral("Data Emissão de"), QStringLiteral("Data Emissão ate"), "de", "ate");
    const QDate hoje = QDate::currentDate();
    QCOMPARE(barra.dataDe(), hoje);
    QCOMPARE(barra.dataAte(), hoje);
    // A range of one day covers that whole day.
    QCOMPARE(barra.inicio().msecsTo(barra.fim()), qint64(24 * 3600 * 1000 - 1));
    auto *de = barra.findChild<QDateEdit *>(QStringLiteral("filtroDataDe"));
    QCOMPARE(de->accessibleName(), QStringLiteral("Data Emissão de"));
    QCOMPARE(de->text(), hoje.toString(QStringLiteral("dd/MM/yyyy")));
    QCOMPARE(de->minimumDate(), QDate(2000, 1, 1));
}

void FilterBarTest::variasFiliais()
{
    QWidget janela;
    janela.resize(800, 600);
    auto *barra = new FilterBar(&janela);
    barra->addFiliais(FilterBar::Filiais::Varias, "idFiliaisIN");
    barra->addPeriodo(QStringLiteral("De"), QStringLiteral("Até"), "de", "ate", QStringLiteral("yyyy-MM-dd"));
    barra->setPeriodo(QDate(2024, 1, 2), QDate(2024, 1, 3));
    barra->novaLinha();
    barra->addTexto(QStringLiteral("Nº NFe"), "numero");
    barra->addTexto(QStringLiteral("Chave"), "chaveNFCe");
    barra->addBuscar(FilterBar::botaoIcone(Icons::busca(), QStringLiteral("Buscar"), QStringLiteral("buscar")));
    barra->resize(800, barra->sizeHint().height());
    janela.show();
    grab(barra, QStringLiteral("filter_bar"));
    // The employee's default branch starts chosen, shown by its trade name under the button.
    QCOMPARE(barra->filiaisSelecionadas(), QList<int>({11}));
    auto *campo = barra->findChild<QPushButton *>(QStringLiteral("filtroFiliais"));
    QCOMPARE(campo->text(), QStringLiteral("Filiais"));
    QCOMPARE(campo->accessibleName(), QStringLiteral("Filiais"));
    QCOMPARE(escolhidos(barra), QStringList({QStringLiteral("Loja Centro")}));
    // Keys follow the order in which the fields were added, branches before period. The two empty
    // text fields leave no key.
    QCOMPARE(consulta(*barra), QStringLiteral("p?idFiliaisIN=11&de=2024-01-02&ate=2024-01-03"));

    auto marcar = [&](const QString &nome, bool marcado, const QString &botao) {
        QTest::mouseClick(campo, Qt::LeftButton);
        QTRY_VERIFY(openDialog() && openDialog()->objectName() == QStringLiteral("filiaisDialog"));
        QCOMPARE(openDialog()->findChild<QLabel *>(QStringLiteral("modalTitle"))->text(), QStringLiteral("Filiais"));
        // A click toggles a chip, so only one whose state differs from the wanted one is clicked;
        // otherwise asking for a state it already has would undo it.
        for (auto *chip : openDialog()->findChildren<QPushButton *>(QStringLiteral("chip")))
            if (chip->text() == nome && chip->isChecked() != marcado)
                QTest::mouseClick(chip, Qt::LeftButton);
        QVERIFY(clickButton(openDialog(), botao));
        // The field must have left its choosing state too, since the next call clicks it again
        // right away.
        QTRY_VERIFY(!openDialog() && !barra->findChild<MultiSelectField *>()->escolhendo());
    };
    marcar(QStringLiteral("Loja Norte"), true, QStringLiteral("CONFIRMAR"));
    QCOMPARE(barra->filiaisSelecionadas(), QList<int>({11, 12}));
    QCOMPARE(escolhidos(barra), QStringList({QStringLiteral("Loja Centro"), QStringLiteral("Loja Norte")}));
    QCOMPARE(consulta(*barra), QStringLiteral("p?idFiliaisIN=11,12&de=2024-01-02&ate=2024-01-03"));

    // Cancelling keeps the choice.
    marcar(QStringLiteral("Loja Centro"), false, QStringLiteral("CANCELAR"));
    QCOMPARE(barra->filiaisSelecionadas(), QList<int>({11, 12}));
    QCOMPARE(consulta(*barra), QStringLiteral("p?idFiliaisIN=11,12&de=2024-01-02&ate=2024-01-03"));

    // None chosen: the key is left out.
    marcar(QStringLiteral("Loja Centro"), false, QStringLiteral("CONFIRMAR"));
    marcar(QStringLiteral("Loja Norte"), false, QStringLiteral("CONFIRMAR"));
    QVERIFY(barra->filiaisSelecionadas().isEmpty());
    QVERIFY(escolhidos(barra).isEmpty());
    QCOMPARE(consulta(*barra), QStringLiteral("p?de=2024-01-02&ate=2024-01-03"));
}

// With Uma the field is a drop-down, and picking a branch replaces the old one where Varias would
// add to it: the query goes from idFilial=11 to idFilial=12.
void FilterBarTest::umaFilial()
{
    FilterBar barra;
    barra.addFiliais(FilterBar::Filiais::Uma, "idFilial", QStringLiteral("Filial"));
    auto *combo = barra.findChild<QComboBox *>(QStringLiteral("filtroFilial"));
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->currentText(), QStringLiteral("Loja Centro"));
    QCOMPARE(combo->accessibleName(), QStringLiteral("Filial"));
    QCOMPARE(consulta(barra), QStringLiteral("p?idFilial=11"));
    combo->setCurrentIndex(combo->findText(QStringLiteral("Loja Norte")));
    QCOMPARE(barra.filiaisSelecionadas(), QList<int>({12}));
    QCOMPARE(consulta(barra), QStringLiteral("p?idFilial=12"));
}

void FilterBarTest::semFuncionario()
{
    // Undoes the login made by init. Without an employee there is no default branch, so nothing
    // starts chosen and the key is left out.
    resetState();
    FilterBar barra;
    barra.addFiliais(FilterBar::Filiais::Varias, "idFiliaisIN");
    QVERIFY(barra.filiaisSelecionadas().isEmpty());
    QCOMPARE(consulta(barra), QStringLiteral("p"));
}

void FilterBarTest::textosEBusca()
{
    QWidget janela;
    auto *barra = new FilterBar(&janela);
    auto *numero = barra->addTexto(QStringLiteral("Nº NFe"), "numero");
    auto *chave = barra->addTexto(QStringLiteral("Chave"), "chaveNFCe");
    auto *documento = barra->addTexto(QStringLiteral("Documento"), "documentoParam", FilterBar::Envio::Sempre);
    auto *buscar = barra->addBuscar(FilterBar::botaoIcone(Icons::busca(), QStringLiteral("Buscar"), QStringLiteral("buscar")));
    janela.show();
    QCOMPARE(numero->accessibleName(), QStringLiteral("Nº NFe"));
    QSignalSpy buscas(barra, &FilterBar::buscar);

    // Typing alone searches nothing; an empty text is left out unless it is always sent.
    QTest::keyClicks(numero, QStringLiteral("12 & 3"));
    QCOMPARE(buscas.size(), 0);
    // The ampersand must go out as %26, since a bare one would end the value and begin a new
    // parameter. The empty chaveNFCe is missing, while documentoParam, added with Envio::Sempre,
    // is sent without a value.
    QCOMPARE(consulta(*barra), QStringLiteral("p?numero=12%20%26%203&documentoParam="));
    QCOMPARE(barra->texto("numero"), QStringLiteral("12 & 3"));
    QTest::keyClicks(chave, QStringLiteral("3524"));
    // chaveNFCe lands between the other two, by its place in the bar and not by when it was typed.
    QCOMPARE(consulta(*barra), QStringLiteral("p?numero=12%20%26%203&chaveNFCe=3524&documentoParam="));
    numero->clear();
    QCOMPARE(consulta(*barra), QStringLiteral("p?chaveNFCe=3524&documentoParam="));

    // Return in a text field searches as the button does, even when that field is empty.
    QTest::keyClick(documento, Qt::Key_Return);
    QCOMPARE(buscas.size(), 1);
    QTest::mouseClick(buscar, Qt::LeftButton);
    QCOMPARE(buscas.size(), 2);
    QCOMPARE(buscar->accessibleName(), QStringLiteral("Buscar"));
}

// The Q_OBJECT class is defined in a .cpp, so its moc output has to be included here, after the
// class.
TARVICO_TEST_MAIN(FilterBarTest)
#include "filter_bar_test.moc"
