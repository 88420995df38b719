/*
 * Checks how the forms look by drawing widgets into images and comparing pixels, positions and
 * icons. render() gives an image in widget coordinates, which pixelsOf() searches for a colour and
 * plainLike() uses to make the reference for a drop-down. Around each test, init() starts a fake
 * API and shows a host window, and cleanup() closes the dialogs before it deletes that host. The
 * light palette is set once, before the tests make their widgets, because the expected colours are
 * read from the palette.
 */
#include "test_support.h"

#include "pages/erp/empresa_form.h"
#include "pages/erp/pessoas_form.h"
#include "pages/erp/pessoas_list.h"
#include "pages/erp/produto_form.h"
#include "screens/theme.h"
#include "services/error_guard.h"
#include "widgets/bottom_sheet.h"
#include "widgets/definir_impressora_padrao.h"
#include "widgets/icons.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>
#include <functional>

using namespace TestSupport;
using json = nlohmann::json;

namespace {

// Sums the differences of the three channels, from 0 for the same colour to 765 between black and
// white. Alpha is ignored.
int distance(QRgb a, const QColor &b)
{
    return qAbs(qRed(a) - b.red()) + qAbs(qGreen(a) - b.green()) + qAbs(qBlue(a) - b.blue());
}

// How many pixels of the area are (nearly) the colour.
int pixelsOf(const QImage &image, const QRect &area, const QColor &color)
{
    // QRect's bottom() and right() are the last pixels inside it, hence the <= in both loops. The
    // area must lie within the image. The tolerance is on the sum: 7 off in each channel gives 21
    // and counts, 8 off gives 24 and does not.
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (distance(image.pixel(x, y), color) < 24)
                ++n;
    return n;
}

QImage render(QWidget *widget)
{
    // Delivers pending layout and style events first, so the image shows the settled widget. On a
    // scaled screen grab() returns more pixels than the widget's size; scaling back makes one
    // pixel equal one widget coordinate, which the fixed positions in the tests rely on.
    QCoreApplication::sendPostedEvents();
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32).scaled(widget->size());
}

// A drop-down that no form has touched, showing what the given one shows, at its size.
QImage plainLike(QComboBox *shown)
{
    QComboBox plain;
    plain.setFont(shown->font());
    plain.setPlaceholderText(shown->placeholderText());
    // With no current index the copy stays without items and draws the placeholder, as the
    // original does. Otherwise the one item it shows is enough, since the list is closed.
    if (shown->currentIndex() >= 0) {
        plain.addItem(shown->currentText());
        plain.setCurrentIndex(0);
    }
    plain.setEnabled(shown->isEnabled());
    plain.resize(shown->size());
    plain.ensurePolished();
    return render(&plain);
}

// Opens the person form as every module does, and lets it run.
QCoro::Task<> abrirPessoa(QWidget *host)
{
    std::function<void()> nada = [] {};
    co_await PessoasForm::show(host, std::nullopt, std::move(nada), true);
}

bool hasInk(const QIcon &icon)
{
    // A null icon gives an empty image, so the loops do not run and the answer is false. A pixel
    // must be more than half opaque to count, which leaves out faint edges.
    const QImage image = icon.pixmap(24, 24).toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 128)
                return true;
    return false;
}

} // namespace

class UiLookTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void dropDownColours_data();
    void dropDownColours();
    void everyFormDrawsDropDownsAlike_data();
    void everyFormDrawsDropDownsAlike();
    void sheetKeepsActionsInView();
    void configTabIcons();
    void printerDialogIconsAndHeader();

private:
    void closeDialogs();
    std::unique_ptr<FakeApi> _api;
    QPointer<QWidget> _host;
    QPalette _palette;
};

// Replaces the palette of the whole application, so it has to run before the tests create widgets
// and read their expected colours.
void UiLookTest::initTestCase()
{
    _palette = QApplication::palette();
    // The product's light theme: its button text (purple) is not its text colour, so a
    // drop-down drawing its value as a button would show.
    QApplication::setPalette(Theme::lightPalette());
}

void UiLookTest::init()
{
    resetState();
    setLoggedIn();
    _api = std::make_unique<FakeApi>();
    QVERIFY(_api->start());
    // Every table the forms load answers empty.
    _api->setFallback([](const FakeApi::Request &) { return FakeApi::Reply::ok(json::array()); });
    _host = new QWidget();
    _host->resize(1366, 800);
    _host->show();
    // Widgets inside the host only report themselves visible once the host is shown, and the tests
    // wait on that.
    QVERIFY(QTest::qWaitForWindowExposed(_host));
}

void UiLookTest::closeDialogs()
{
    // Presses "Cancelar" where the dialog has it and otherwise ends the dialog directly. The limit
    // of 20 rounds keeps a dialog that will not close from hanging the run, and the events
    // processed in each round let the closing take effect before the next look.
    for (int i = 0; i < 20 && openDialog(); ++i) {
        if (!clickButton(openDialog(), QStringLiteral("Cancelar")))
            openDialog()->done(0);
        QCoreApplication::processEvents();
    }
}

void UiLookTest::cleanup()
{
    closeDialogs();
    delete _host;
    // Objects released with deleteLater() normally wait for an event loop, so their deletion is
    // forced here. That way they are gone before the fake API is, and do not reach into the next
    // test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    _api.reset();
}

void UiLookTest::dropDownColours_data()
{
    QTest::addColumn<bool>("chosen");
    QTest::newRow("a chosen value") << true;
    QTest::newRow("the placeholder") << false;
}

void UiLookTest::dropDownColours()
{
    QFETCH(bool, chosen);
    const QPalette pal = QApplication::palette();
    QComboBox combo;
    combo.setPlaceholderText(QStringLiteral("Selecione"));
    combo.addItem(QStringLiteral("Equipamento"));
    // Index -1 selects nothing, which makes the drop-down draw its placeholder although it has an
    // item.
    combo.setCurrentIndex(chosen ? 0 : -1);
    QFont f = combo.font();
    f.setPixelSize(16);
    combo.setFont(f);
    combo.resize(240, 40);
    const QImage image = render(&combo);
    grab(&combo, chosen ? QStringLiteral("drop_down_value") : QStringLiteral("drop_down_placeholder"));

    // Covers x 8 to 157 and y 4 to 35 of the 240 × 40 box: the text, without the outline or the
    // arrow at the right.
    const QRect text(8, 4, 150, 32);
    const QColor textColour = pal.color(QPalette::Text);
    const QColor muted = pal.color(QPalette::PlaceholderText);
    if (chosen) {
        QVERIFY2(pixelsOf(image, text, textColour) > 20, "the value is drawn in the text colour");
    } else {
        QVERIFY2(pixelsOf(image, text, muted) > 20, "the placeholder is drawn muted");
        // Without this, a placeholder drawn partly in the full text colour would still pass the
        // count above.
        QCOMPARE(pixelsOf(image, text, textColour), 0);
    }
    QCOMPARE(pixelsOf(image, text, pal.color(QPalette::ButtonText)), 0);
    // Inside the outline the field is the base colour, the arrow's corner included: no frame
    // of its own around the arrow.
    QCOMPARE(QColor(image.pixel(combo.width() - 30, 6)), pal.color(QPalette::Base));
    // In the 240 × 40 box the point above is (210, 6) and this one is (234, 32). Both must match
    // exactly, without the tolerance of pixelsOf().
    QCOMPARE(QColor(image.pixel(combo.width() - 6, combo.height() - 8)), pal.color(QPalette::Base));
}

void UiLookTest::everyFormDrawsDropDownsAlike_data()
{
    using Open = std::function<QWidget *(QWidget *)>;
    // Each row carries the function that opens its screen. It takes the host as a parameter
    // because Qt Test builds the rows before init() has created one.
    QTest::addColumn<Open>("open");
    QTest::addColumn<QString>("comboName");

    QTest::newRow("people list, Tipo pessoa") << Open([](QWidget *host) -> QWidget * {
        auto *list = new PessoasList(host);
        list->resize(host->size());
        list->show();
        return list;
    }) << QStringLiteral("filtroTipo");
    QTest::newRow("person form, Tipo pessoa") << Open([](QWidget *host) -> QWidget * {
        // The dialog has to be open by the time launch() returns: the test checks the returned
        // pointer at once and only waits for it to become visible.
        launch(abrirPessoa(host));
        return openDialog();
    }) << QStringLiteral("tipoPessoa");
    QTest::newRow("configuration, Filial") << Open([](QWidget *host) -> QWidget * {
        auto *page = new ConfigTarvicoForm(host);
        page->resize(host->size());
        page->show();
        return page;
    }) << QStringLiteral("Filial");
    QTest::newRow("default printer, Protocolo") << Open([](QWidget *host) -> QWidget * {
        DefinirImpressoraPadrao::show(host);
        return openDialog();
    }) << QStringLiteral("protocolo");
    QTest::newRow("product form, Unidade de Venda") << Open([](QWidget *host) -> QWidget * {
        // The empty name in this row accepts whichever visible drop-down is found first.
        return ProdutoForm::open(host, std::nullopt, [] {});
    }) << QString();
}

void UiLookTest::everyFormDrawsDropDownsAlike()
{
    using Open = std::function<QWidget *(QWidget *)>;
    QFETCH(Open, open);
    QFETCH(QString, comboName);
    // The guarded pointer turns null if the screen is deleted while the test waits.
    QPointer<QWidget> root = open(_host);
    QVERIFY(root);
    QTRY_VERIFY(root->isVisible());
    // The first one on screen (the others may sit on tabs not shown).
    QComboBox *combo = nullptr;
    // The whole lambda runs again at each try, and its return line also stores the match in combo.
    // Once the wait succeeds combo is therefore set.
    QTRY_VERIFY([&] {
        for (auto *c : root->findChildren<QComboBox *>())
            if (c->isVisible() && (comboName.isEmpty() || c->objectName() == comboName))
                return (combo = c) != nullptr;
        return false;
    }());
    // The look at rest is compared: no focus frame.
    combo->setFocusPolicy(Qt::NoFocus);
    combo->clearFocus();
    const QImage shown = render(combo);
    // An exact comparison of size and pixels. Both images come from render(), so a difference lies
    // in how the two widgets draw themselves.
    QCOMPARE(shown, plainLike(combo));
}

void UiLookTest::sheetKeepsActionsInView()
{
    // A window of a 1366 × 800 screen; the person form is taller than that.
    launch(abrirPessoa(_host));
    QTRY_VERIFY(qobject_cast<BottomSheet *>(openDialog()));
    auto *sheet = qobject_cast<BottomSheet *>(openDialog());
    QTRY_VERIFY(sheet->isVisible());
    // Lets the layout settle before positions are measured.
    QCoreApplication::sendPostedEvents();
    auto *scroll = sheet->findChild<QScrollArea *>(QStringLiteral("bottomSheetScroll"));
    QVERIFY(scroll);
    // If everything fitted, the maximum would be 0 and the checks on scrolling below would prove
    // nothing.
    QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0); // the fields scroll

    for (const QString &text : {QStringLiteral("Cancelar"), QStringLiteral("Confirmar")}) {
        auto *button = findButton(sheet, text);
        QVERIFY(button);
        // A button inside the scroll area could be in view now and still move away with the
        // fields.
        QVERIFY(!scroll->isAncestorOf(button));
        const QRect where(button->mapTo(sheet, QPoint(0, 0)), button->size());
        QVERIFY2(sheet->rect().contains(where), qPrintable(text + QStringLiteral(" is below the fold")));
    }
    // Scrolling the fields to their end leaves the buttons where they are, and the last field
    // comes into view above them.
    auto *confirmar = findButton(sheet, QStringLiteral("Confirmar"));
    const QPoint before = confirmar->mapTo(sheet, QPoint(0, 0));
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QCOMPARE(confirmar->mapTo(sheet, QPoint(0, 0)), before);
    auto *ultimo = findButton(sheet, QStringLiteral("Tipo Clasificação"));
    QVERIFY(ultimo);
    // Measured against the viewport, not the sheet: a field scrolled out of sight would still have
    // a position within the sheet's coordinates.
    const QRect campo(ultimo->mapTo(scroll->viewport(), QPoint(0, 0)), ultimo->size());
    QVERIFY(scroll->viewport()->rect().contains(campo));
    grab(sheet, QStringLiteral("sheet_1366x800"));

    QVERIFY(clickButton(sheet, QStringLiteral("Cancelar")));
    QTRY_VERIFY(openDialog() == nullptr);
}

void UiLookTest::configTabIcons()
{
    auto *page = new ConfigTarvicoForm(_host);
    page->resize(_host->size());
    page->show();
    auto *tabs = page->findChild<QTabWidget *>(QStringLiteral("abasConfiguracao"));
    QVERIFY(tabs);
    QCOMPARE(tabs->count(), 4);
    const QColor cor = page->palette().color(QPalette::WindowText);
    const Icons::Kind expected[] = {Icons::home, Icons::person, Icons::lock, Icons::apps};
    for (int i = 0; i < 4; ++i) {
        // Checked before the comparison, because two empty icons would compare equal.
        QVERIFY2(hasInk(tabs->tabIcon(i)), qPrintable(tabs->tabText(i)));
        QCOMPARE(tabs->tabIcon(i).pixmap(24, 24).toImage(), Icons::icon(expected[i], cor).pixmap(24, 24).toImage());
    }
    // The buttons the page names with an icon: the printer, and "Salvar" with a save icon.
    const QColor corBotao = page->palette().color(QPalette::ButtonText);
    auto *impressora = page->findChild<QPushButton *>(QStringLiteral("definirImpressora"));
    QVERIFY(impressora);
    QCOMPARE(impressora->icon().pixmap(24, 24).toImage(), Icons::icon(Icons::printer, corBotao).pixmap(24, 24).toImage());
    // The search for "Salvar" starts at the current tab's page, so the tab has to be switched
    // first.
    tabs->setCurrentIndex(2);
    auto *salvar = findButton(tabs->currentWidget(), QStringLiteral("Salvar"));
    QVERIFY(salvar && hasInk(salvar->icon()));
    QCOMPARE(salvar->icon().pixmap(24, 24).toImage(), Icons::icon(Icons::save, corBotao).pixmap(24, 24).toImage());
    grab(page, QStringLiteral("config_tab_icons"));
}

void UiLookTest::printerDialogIconsAndHeader()
{
    DefinirImpressoraPadrao::show(_host);
    QTRY_VERIFY(openDialog() && openDialog()->isVisible());
    QDialog *dialog = openDialog();
    QCoreApplication::sendPostedEvents();
    auto *tabs = dialog->findChild<QTabWidget *>(QStringLiteral("abasImpressao"));
    QVERIFY(tabs);
    QCOMPARE(tabs->count(), 3);
    for (int i = 0; i < 3; ++i)
        QVERIFY2(hasInk(tabs->tabIcon(i)), qPrintable(tabs->tabText(i)));
    const QColor cor = dialog->palette().color(QPalette::WindowText);
    QCOMPARE(tabs->tabIcon(0).pixmap(24, 24).toImage(), Icons::icon(Icons::wifi, cor).pixmap(24, 24).toImage());
    QCOMPARE(tabs->tabIcon(1).pixmap(24, 24).toImage(), Icons::icon(Icons::usb, cor).pixmap(24, 24).toImage());
    // The second and third tabs share the USB icon.
    QCOMPARE(tabs->tabIcon(2).pixmap(24, 24).toImage(), Icons::icon(Icons::usb, cor).pixmap(24, 24).toImage());

    // The title and the close button share one row, and the tabs follow without a band between.
    auto *title = dialog->findChild<QLabel *>(QStringLiteral("modalTitle"));
    auto *close = dialog->findChild<QToolButton *>(QStringLiteral("fecharImpressao"));
    QVERIFY(title && close);
    // Both rectangles are brought into the dialog's coordinates so that they can be compared. The
    // title counts as on the button's row when its vertical centre falls within the button's
    // height.
    const QRect t(title->mapTo(dialog, QPoint(0, 0)), title->size());
    const QRect c(close->mapTo(dialog, QPoint(0, 0)), close->size());
    QVERIFY(c.top() <= t.center().y() && t.center().y() <= c.bottom());
    QVERIFY(c.left() > t.left());
    const int tabsTop = tabs->mapTo(dialog, QPoint(0, 0)).y();
    QVERIFY(tabsTop > c.bottom());
    // bottom() is the button's last row of pixels. With a button at y 12 and 32 high it is 43, so
    // the tabs may start anywhere from 44 to 67.
    QVERIFY2(tabsTop - c.bottom() <= 24, "no empty band between the title row and the tabs");
    grab(dialog, QStringLiteral("definir_impressora_header"));
}

TARVICO_TEST_MAIN(UiLookTest)
#include "ui_look_test.moc"
