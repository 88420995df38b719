#include "services/error_guard.h"
#include "test_support.h"
#include "widgets/bottom_sheet.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

using namespace TestSupport;

namespace {

// Drags the sheet's handle by `dy` pixels (down when positive) as a mouse would: press on
// the handle, two moves, release. The points are fixed on the sheet, which stays put while
// the handle moves with the sheet's edge.
void arrastar(QWidget *sheet, QWidget *alca, int dy)
{
    const QPoint inicio = alca->mapTo(sheet, alca->rect().center());
    const auto naAlca = [&](int y) { return alca->mapFrom(sheet, inicio + QPoint(0, y)); };
    QTest::mousePress(alca, Qt::LeftButton, {}, naAlca(0));
    QTest::mouseMove(alca, naAlca(dy / 2));
    QTest::mouseMove(alca, naAlca(dy));
    QTest::mouseRelease(alca, Qt::LeftButton, {}, naAlca(dy));
}

QWidget *corpo(int altura)
{
    auto *w = new QWidget();
    auto *l = new QVBoxLayout(w);
    auto *texto = new QLabel(QStringLiteral("Conteúdo"), w);
    texto->setMinimumHeight(altura);
    l->addWidget(texto);
    return w;
}

} // namespace

class BottomSheetTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void redimensionaEntreOsLimites_data();
    void redimensionaEntreOsLimites();
    void arrastarParaBaixoFechaSoQuemPode_data();
    void arrastarParaBaixoFechaSoQuemPode();
    void semAlcaNaoArrasta();

private:
    QPointer<BottomSheet> abrir(bool redimensiona, bool fecha, int alturaConteudo = 200);

    QWidget *_host = nullptr;
    // Whether the sheet opened last has closed (each sheet has its own flag: an earlier one
    // may finish closing after the next has opened).
    std::shared_ptr<bool> _fechou;
};

void BottomSheetTest::initTestCase()
{
    _host = new QWidget();
    _host->resize(1000, 800);
    _host->show();
    QVERIFY(QTest::qWaitForWindowExposed(_host));
}

void BottomSheetTest::cleanup()
{
    while (auto *d = openDialog())
        d->done(0);
}

QPointer<BottomSheet> BottomSheetTest::abrir(bool redimensiona, bool fecha, int alturaConteudo)
{
    auto *sheet = new BottomSheet(_host);
    sheet->setBody(corpo(alturaConteudo));
    if (redimensiona)
        sheet->setResizable(0.40, 0.95, 0.70);
    sheet->setCloseOnDragDown(fecha);
    _fechou = std::make_shared<bool>(false);
    auto tarefa = [](BottomSheet *s, std::shared_ptr<bool> fechou) -> QCoro::Task<> {
        co_await ModalDialog::openAndWait(s);
        *fechou = true;
    };
    launch(tarefa(sheet, _fechou));
    [&] { QTRY_VERIFY(openDialog() == sheet && sheet->isVisible()); }();
    return sheet;
}

void BottomSheetTest::redimensionaEntreOsLimites_data()
{
    QTest::addColumn<int>("dy");
    QTest::addColumn<double>("fracao");
    // The window is 800 high: the sheet opens at 560 (70 %).
    QTest::newRow("sobe 120") << -120 << 0.85;
    QTest::newRow("desce 160") << 160 << 0.50;
    QTest::newRow("para em 95 %") << -600 << 0.95;
    QTest::newRow("para em 40 %") << 700 << 0.40;
}

void BottomSheetTest::redimensionaEntreOsLimites()
{
    QFETCH(int, dy);
    QFETCH(double, fracao);
    auto sheet = abrir(true, false);
    QCOMPARE(*sheet->heightFraction(), 0.70);
    QTRY_VERIFY(qAbs(sheet->card()->height() - 560) <= 1);
    arrastar(sheet, sheet->dragHandle(), dy);
    QVERIFY(sheet && sheet->isVisible());
    QVERIFY2(qAbs(*sheet->heightFraction() - fracao) < 0.001, qPrintable(QString::number(*sheet->heightFraction())));
    // The card follows, within the window less the dimmed strip above it.
    const int esperada = std::min(int(800 * fracao), 800 - 24);
    QTRY_VERIFY2(qAbs(sheet->card()->height() - esperada) <= 1, qPrintable(QString::number(sheet->card()->height())));
    QVERIFY(!*_fechou);
}

void BottomSheetTest::arrastarParaBaixoFechaSoQuemPode_data()
{
    QTest::addColumn<bool>("redimensiona");
    QTest::addColumn<bool>("fecha");
    QTest::addColumn<int>("dy");
    QTest::addColumn<bool>("fechou");
    // A sheet of its content's height (about 240 high) closes past a third of it.
    QTest::newRow("conteúdo: pouco") << false << true << 60 << false;
    QTest::newRow("conteúdo: além de um terço") << false << true << 120 << true;
    // A resizable one closes only once dragged a third of its lower bound (320) below it.
    QTest::newRow("redimensiona: até o limite") << true << true << 240 << false;
    QTest::newRow("redimensiona: abaixo do limite") << true << true << 400 << true;
    QTest::newRow("não fecha: muito") << true << false << 700 << false;
}

void BottomSheetTest::arrastarParaBaixoFechaSoQuemPode()
{
    QFETCH(bool, redimensiona);
    QFETCH(bool, fecha);
    QFETCH(int, dy);
    QFETCH(bool, fechou);
    auto sheet = abrir(redimensiona, fecha);
    QTRY_VERIFY(sheet->card()->height() > 0);
    const int antes = sheet->card()->height();
    arrastar(sheet, sheet->dragHandle(), dy);
    if (fechou) {
        QTRY_VERIFY(*_fechou);
        QVERIFY(!sheet || !sheet->isVisible());
        QTRY_VERIFY(!sheet);
    } else {
        QVERIFY(sheet->isVisible());
        QVERIFY(!*_fechou);
        if (!redimensiona) // a drag that stops short gives the sheet its height back
            QTRY_COMPARE(sheet->card()->height(), antes);
    }
}

void BottomSheetTest::semAlcaNaoArrasta()
{
    auto sheet = abrir(false, false);
    QVERIFY(!sheet->dragHandle());
    QVERIFY(!sheet->heightFraction());
    QVERIFY(!sheet->findChild<QWidget *>(QStringLiteral("bottomSheetHandle")));
}

TARVICO_TEST_MAIN(BottomSheetTest)
#include "bottom_sheet_test.moc"
