/*
 * Drives the NF-e list page through its real widgets, with a local fake API behind it and a fake
 * in place of the system's save dialog. Each test fills page 1 of the fake, opens the list, clicks
 * a button or moves a filter, and then reads the dialogs, the files written and the requests
 * recorded. The replies come back through the event loop, so the checks on them poll until the
 * expected state shows. The fakes are put in place before the list exists and taken away after it
 * is deleted.
 */
#include "fake_save_file.h"
#include "core/app_error.h"
#include "models/json_read.h"
#include "services/file_output.h"
#include "pages/erp/nfe_form.h"
#include "pages/erp/nfe_list.h"
#include "platform/save_file_dialog.h"
#include "services/api_query.h"
#include "test_support.h"
#include "widgets/filter_bar.h"
#include "widgets/message_bar.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUrlQuery>

using namespace TestSupport;
using json = nlohmann::json;

namespace {

// "%PDF-1.4\n%DANFE\n"
const std::string danfeBase64 = "JVBERi0xLjQKJURBTkZFCg==";
// Accents as the server sends them: the file holds their UTF-8 bytes.
const std::string xmlNfe = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc><xNome>Comércio São João</xNome></nfeProc>";

// One listed note as the web API sends it: the people and lists at the top, the note under "nfe".
json nota(int id, json numero, json status, json extra = json::object())
{
    // The ids derive from id: nota(2, ...) has "uuid-2" and "local-2", which lets a test tell from
    // a request or an opened form which note was meant and which of its two uuids was used. The
    // defaults make a complete note except for its key, which is null.
    json n = {{"idNfeNuvemFiscal", id}, {"uuidNfe", "uuid-" + std::to_string(id)}, {"uuidNfeLocal", "local-" + std::to_string(id)},
              {"idOrg", 3}, {"idFilial", 11}, {"valorTotal", 1234.5}, {"numeroNfe", numero}, {"chave", nullptr},
              {"statusFinal", status}, {"base64PdfDanfe", danfeBase64}, {"xmlNfeProcessada", xmlNfe},
              {"natOp", "Venda"}, {"dhEmi", "2026-12-16T09:30:00"}, {"tpNf", 1}, {"idDest", 1}, {"tpEmis", 1},
              {"finNfe", 1}, {"indFinal", 1}, {"indPres", 1}, {"procEmi", 0}, {"modFrete", 9}};
    // Merged after the defaults, so an extra key replaces the default of the same name, and a null
    // there makes the field empty. It reaches the fields under "nfe" alone; the recipient has to
    // be changed on the returned value.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        n[it.key()] = it.value();
    return json{{"nfe", n},
                {"destinatario", {{"idPessoa", 1}, {"nome", "Maria da Silva"}, {"documento", "123.456.789-09"}}}};
}

// Reads one query parameter fully decoded. Tests that check the encoding or the order of the
// parameters compare the raw query instead.
QString param(const FakeApi::Request &r, const QString &chave)
{
    return QUrlQuery(QString::fromLatin1(r.query)).queryItemValue(chave, QUrl::FullyDecoded);
}

// A null dialog or a missing label gives an empty text, so this can be polled while the dialog has
// yet to open.
QString mensagemDe(QDialog *d)
{
    auto *m = d ? d->findChild<QLabel *>(QStringLiteral("modalMessage")) : nullptr;
    return m ? m->text() : QString();
}

// Gives an empty text under the same conditions as mensagemDe. Several dialogs share the button
// "Confirmar", so waiting for the title is how a test knows which one is on top.
QString titulo(QDialog *d)
{
    auto *t = d ? d->findChild<QLabel *>(QStringLiteral("modalTitle")) : nullptr;
    return t ? t->text() : QString();
}

// The marker for a file that does not open keeps a missing file apart from an empty one in a
// failed comparison.
QByteArray lerArquivo(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ausente>");
}

// The form that a test puts in place of the NF-e form: it records what it was given and
// finishes at once, as a sheet closed by the user.
QList<std::optional<QString>> formAberto;
// An empty optional is recorded for a new note and the local uuid for a listed one. Since it
// finishes without waiting, what the list does after its form closes follows right after the
// click.
QCoro::Task<> nfeFormDeTeste(QWidget *, std::optional<NFe> nfe)
{
    formAberto.append(nfe ? std::optional<QString>(nfe->uuidNfeLocal) : std::nullopt);
    co_return;
}

} // namespace

// Qt Test runs init() before and cleanup() after every test, and for each row of a test with data,
// so requests, dialogs and the list start anew. The object itself lives for the whole run, and
// with it the temporary directory.
class NfeListTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void botoesDoStatus_data();
    void botoesDoStatus();
    void primeiraBuscaDoDiaDaFilialPadrao();
    void filtrosNaBusca();
    void paginaVaziaAindaAvanca();
    void paginaComFalhaMantemOsCartoes();
    void textosDoCartao();
    void todaParadaDoTabTemNome();
    void cartaoSemDados();
    void salvarPdfEXml();
    void salvarSemDocumento_data();
    void salvarSemDocumento();
    void falhaAoGravarAvisada();
    void compartilharEmailDepoisWpp();
    void compartilharSoWpp();
    void compartilharRecusado_data();
    void compartilharRecusado();
    void falhaDoEnvioAvisada();
    void cancelarMotivoCurto();
    void cancelarEnviaEBuscaDeNovo();
    void cancelarFalha();
    void cancelarDesistir();
    void formAbertoEBuscaAoFechar();
    void cartasBuscaAoFechar();
    void inutilizarBuscaAoFechar();
    void olharLista();
    void fixturesDaDemoLidas();

private:
    // The searches recorded since the last _api->clear(), oldest first. The method is checked
    // because cancelling a note sends a DELETE to the same path.
    QList<FakeApi::Request> gets() const
    {
        QList<FakeApi::Request> out;
        for (const auto &r : _api->requestsTo(QStringLiteral("Fiscal/NFe")))
            if (r.method == "GET")
                out << r;
        return out;
    }
    // Opens the list on the given first page and returns when that page has been taken in. An
    // empty page counts too: pagina() becomes 1 with no cards, which is what the default argument
    // relies on.
    void abrir(json pagina1 = json::array())
    {
        // Set before the list is built, because the fake reads it when the first search arrives.
        _pagina1 = std::move(pagina1);
        _list = new NfeList();
        _list->resize(1100, 760);
        _list->show();
        QVERIFY(QTest::qWaitForWindowExposed(_list));
        QTRY_COMPARE(_list->pagina(), 1);
    }
    // An index past the last card gives null instead of failing, so the result can be polled.
    QWidget *cartao(int i) const { return _list->lista()->cartoes().value(i); }
    // Finds the button by object name inside one card, since the same names repeat from card to
    // card. Null means that the card or the button is not there.
    QAbstractButton *botao(int i, const char *nome) const
    {
        auto *c = cartao(i);
        return c ? c->findChild<QAbstractButton *>(QString::fromLatin1(nome)) : nullptr;
    }
    // The button's name doubles as the failure message, so a missing button is told by name.
    void clicar(int i, const char *nome)
    {
        auto *b = botao(i, nome);
        QVERIFY2(b, nome);
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // Fills the share prompt that is open and confirms it.
    void responderCompartilhar(const QString &email, const QString &wpp)
    {
        // Waits for the e-mail field and not just for a dialog, as the prompt opens some time
        // after the click. Passing an empty text types nothing and leaves that field blank.
        QTRY_VERIFY(openDialog() && openDialog()->findChild<QLineEdit *>(QStringLiteral("emailField")));
        auto *prompt = openDialog();
        QTest::keyClicks(prompt->findChild<QLineEdit *>(QStringLiteral("emailField")), email);
        QTest::keyClicks(prompt->findChild<QLineEdit *>(QStringLiteral("wppField")), wpp);
        QVERIFY(clickButton(prompt, QStringLiteral("Confirmar")));
    }

    // Owns the fake server; it has to outlive the list that sends requests to it.
    std::unique_ptr<FakeApi> _api;
    // Shared with SaveFileDialog: the test sets the answer here and reads back the names that were
    // proposed.
    std::shared_ptr<FakeSaveFile> _save;
    // Becomes null by itself when the list is deleted, so no old pointer is carried into the next
    // test.
    QPointer<NfeList> _list;
    // What the fake replies to a search for page 1. It is read at each request, so a repeated
    // search gets the same notes again.
    json _pagina1 = json::array();
    // One directory for the whole run. salvarPdfEXml counts the files in it, so a test that runs
    // earlier must not leave any there.
    QTemporaryDir _dir;
};

// The session is reset and logged in first, then the fakes are set, and the list is left to
// abrir(), so a test can still change a reply before the first search.
void NfeListTest::init()
{
    resetState();
    setLoggedIn();
    _api = std::make_unique<FakeApi>();
    QVERIFY(_api->start());
    // Page 1 gives the notes of the test and any other page gives an empty list, which is a
    // successful reply and not a failure.
    _api->on("GET", QStringLiteral("Fiscal/NFe"), [this](const FakeApi::Request &r) {
        return FakeApi::Reply::ok(param(r, QStringLiteral("pagina")) == QStringLiteral("1") ? _pagina1 : json::array());
    });
    // By default sending and cancelling succeed. A test that needs a failure registers the same
    // method and path again, and the later reply takes over.
    _api->on("POST", QStringLiteral("Email"), FakeApi::Reply::ok(nullptr));
    _api->on("POST", QStringLiteral("wpp/Wpp"), FakeApi::Reply::ok(true));
    _api->on("DELETE", QStringLiteral("Fiscal/NFe"), FakeApi::Reply::ok(true));
    // A new fake for each test, so its list of proposed names starts empty and can be compared by
    // size and index.
    _save = std::make_shared<FakeSaveFile>();
    SaveFileDialog::setForTesting(_save);
    formAberto.clear();
    NfeList::setAbrirNfeForm(&nfeFormDeTeste);
}

// Undoes init() in an order that matters: dialogs first, then the list, then the static hooks, and
// the server last.
void NfeListTest::cleanup()
{
    // Closing a dialog may let the code that waited for it go on and open another, so events are
    // processed after each one and the loop runs until none is open.
    while (auto *d = openDialog()) {
        d->done(0);
        QCoreApplication::processEvents();
    }
    delete _list;
    // Objects given to deleteLater() are destroyed here, while the server still exists. A plain
    // processEvents() would not deliver these deletions.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The save dialog and the form opener are set through static functions, so they would
    // otherwise stay in force after this test.
    SaveFileDialog::setForTesting(nullptr);
    NfeList::setAbrirNfeForm({});
    _api.reset();
}

using Acoes = QList<NfeList::Acao>;

// Fixes the rule from status to buttons. "Autorizado" must match to the letter, while "Rejeitado",
// "Encerrado" and "Erro" match in any case. Those three and a note without status get the pencil;
// every other status in the table gets no button.
void NfeListTest::botoesDoStatus_data()
{
    using A = NfeList::Acao;
    QTest::addColumn<std::optional<QString>>("status");
    QTest::addColumn<Acoes>("acoes");
    QTest::addColumn<QStringList>("botoes");
    const Acoes autorizado{A::baixarPdf, A::baixarXml, A::compartilhar, A::cartasCorrecao, A::cancelar};
    const QStringList todos{QStringLiteral("baixarPdf"), QStringLiteral("baixarXml"), QStringLiteral("compartilhar"),
                            QStringLiteral("cartasCorrecao"), QStringLiteral("cancelar")};
    const QStringList lapis{QStringLiteral("continuar")};
    QTest::newRow("Autorizado") << std::optional<QString>(QStringLiteral("Autorizado")) << autorizado << todos;
    // Another case, or a trailing blank as in the next row, is not the authorised status and falls
    // through to no buttons at all.
    QTest::newRow("AUTORIZADO") << std::optional<QString>(QStringLiteral("AUTORIZADO")) << Acoes{} << QStringList{};
    QTest::newRow("autorizado ") << std::optional<QString>(QStringLiteral("Autorizado ")) << Acoes{} << QStringList{};
    // An empty optional means that the server sent null: the note can still be continued.
    QTest::newRow("sem status") << std::optional<QString>() << Acoes{A::continuar} << lapis;
    QTest::newRow("Rejeitado") << std::optional<QString>(QStringLiteral("Rejeitado")) << Acoes{A::continuar} << lapis;
    QTest::newRow("rejeitado") << std::optional<QString>(QStringLiteral("rejeitado")) << Acoes{A::continuar} << lapis;
    QTest::newRow("ENCERRADO") << std::optional<QString>(QStringLiteral("ENCERRADO")) << Acoes{A::continuar} << lapis;
    QTest::newRow("eRrO") << std::optional<QString>(QStringLiteral("eRrO")) << Acoes{A::continuar} << lapis;
    QTest::newRow("Cancelado") << std::optional<QString>(QStringLiteral("Cancelado")) << Acoes{} << QStringList{};
    // Here the optional holds a text, though an empty one. That is not the same as no status, so
    // the pencil is not offered.
    QTest::newRow("vazio") << std::optional<QString>(QString()) << Acoes{} << QStringList{};
}

// Checks the rule on its own first and then on a real card, so a failure tells whether the mapping
// or the drawing of the buttons is wrong.
void NfeListTest::botoesDoStatus()
{
    QFETCH(std::optional<QString>, status);
    QFETCH(Acoes, acoes);
    QFETCH(QStringList, botoes);
    QCOMPARE(NfeList::acoesDoStatus(status), acoes);

    // The card shows those buttons, left to right, each named for screen readers.
    abrir(json::array({nota(1, 1001, status ? json(status->toStdString()) : json(nullptr))}));
    QList<QAbstractButton *> vistos;
    for (auto *b : cartao(0)->findChildren<QAbstractButton *>())
        vistos << b;
    // findChildren() follows the object tree and not the screen, so the buttons are sorted by x to
    // compare the order the user sees.
    std::sort(vistos.begin(), vistos.end(), [](auto *a, auto *b) { return a->x() < b->x(); });
    QStringList nomes;
    for (auto *b : vistos) {
        nomes << b->objectName();
        QVERIFY(!b->accessibleName().isEmpty());
    }
    QCOMPARE(nomes, botoes);
}

// Opening the page makes exactly one search, with no click: the default branch and the current
// day.
void NfeListTest::primeiraBuscaDoDiaDaFilialPadrao()
{
    abrir();
    QCOMPARE(gets().size(), 1);
    const QString hoje = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // The raw query is compared, which fixes the order of the parameters and the encoding of the
    // colons as %3A. The day runs from 00:00:00 to 23:59:59, both ends included.
    QCOMPARE(QString::fromLatin1(gets().at(0).query), QStringLiteral("pagina=1&unico=false&idFiliaisIN=11&dataEmissaoDe=") + hoje +
                                                          QStringLiteral("T00%3A00%3A00&dataEmissaoAte=") + hoje +
                                                          QStringLiteral("T23%3A59%3A59"));
    QCOMPARE(gets().at(0).header("Authorization"), QByteArray("Bearer tok-1"));
}

void NfeListTest::filtrosNaBusca()
{
    abrir();
    // Changing a filter does not search: only the magnifier (or Enter) does.
    auto *numero = _list->findChild<QLineEdit *>(QStringLiteral("filtroNumero"));
    auto *chave = _list->findChild<QLineEdit *>(QStringLiteral("filtroChave"));
    // The ampersand would split the query if it were sent as typed, and the blank in the key needs
    // encoding too. They must arrive as %26 and %20.
    QTest::keyClicks(numero, QStringLiteral("12&3"));
    QTest::keyClicks(chave, QStringLiteral("3526 12"));
    // The last day of a leap February: the end of the period has to keep the 29th and reach its
    // last second.
    _list->filtros()->setPeriodo(QDate(2024, 2, 1), QDate(2024, 2, 29));
    _list->filtros()->setFiliaisSelecionadas({11, 12});
    // Still the search made on opening, after four filters were changed.
    QCOMPARE(gets().size(), 1);
    QTest::mouseClick(_list->findChild<QToolButton *>(QStringLiteral("buscar")), Qt::LeftButton);
    QTRY_COMPARE(gets().size(), 2);
    // The branches go in one parameter joined by a plain comma, and the key comes before the
    // number.
    QCOMPARE(gets().at(1).query, QByteArray("pagina=1&unico=false&idFiliaisIN=11,12&dataEmissaoDe=2024-02-01T00%3A00%3A00"
                                            "&dataEmissaoAte=2024-02-29T23%3A59%3A59&chaveNFCe=3526%2012&numero=12%263"));

    // Every branch unticked in its dialog, the number and the key erased: none of them is sent.
    QTRY_COMPARE(_list->pagina(), 1);
    QTest::mouseClick(_list->findChild<QPushButton *>(QStringLiteral("filtroFiliais")), Qt::LeftButton);
    QTRY_VERIFY(openDialog());
    // A chip toggles when clicked, so just the ticked ones are clicked; clicking the others would
    // select them.
    for (auto *chip : openDialog()->findChildren<QPushButton *>(QStringLiteral("chip")))
        if (chip->isChecked())
            QTest::mouseClick(chip, Qt::LeftButton);
    QVERIFY(clickButton(openDialog(), QStringLiteral("CONFIRMAR")));
    // The selection reaches the filter bar after the dialog closes. Searching before that would
    // still send the old branches.
    QTRY_VERIFY(_list->filtros()->filiaisSelecionadas().isEmpty());
    numero->clear();
    chave->clear();
    QTest::keyClick(numero, Qt::Key_Return);
    QTRY_COMPARE(gets().size(), 3);
    // An empty filter is left out of the query altogether instead of being sent without a value.
    // The period stays, as it was not erased.
    QCOMPARE(gets().at(2).query,
             QByteArray("pagina=1&unico=false&dataEmissaoDe=2024-02-01T00%3A00%3A00&dataEmissaoAte=2024-02-29T23%3A59%3A59"));
}

// Scrolling near the end asks for the next page, and the page number grows even when that page
// brings nothing.
void NfeListTest::paginaVaziaAindaAvanca()
{
    // Thirty cards are more than the window can show, so the grid has something to scroll.
    json muitas = json::array();
    for (int i = 1; i <= 30; ++i)
        muitas.push_back(nota(i, 1000 + i, "Autorizado"));
    abrir(muitas);
    QCOMPARE(_list->nfes().size(), 30);
    auto *barra = _list->findChild<QScrollArea *>(QStringLiteral("gradeNfe"))->verticalScrollBar();
    // The range of the bar is known after the cards are laid out; until then maximum() is 0 and
    // the positions below would mean nothing.
    QTRY_VERIFY(barra->maximum() > 0);
    // Short of the last 100 pixels nothing is asked.
    barra->setValue(barra->maximum() - 150);
    QCoreApplication::processEvents();
    QCOMPARE(gets().size(), 1);
    // With 90 pixels left the position is inside the last 100, while the 150 tried before was
    // outside.
    barra->setValue(barra->maximum() - 90);
    QTRY_COMPARE(_list->pagina(), 2); // page 2 came back empty
    QCOMPARE(param(gets().last(), QStringLiteral("pagina")), QStringLiteral("2"));
    QCOMPARE(_list->nfes().size(), 30);
    // The page number still grew: scrolling to the end again asks for page 3.
    barra->setValue(0);
    // Leaving the end and coming back makes the scroll bar report a new position, which is what
    // asks for the page.
    barra->setValue(barra->maximum());
    QTRY_COMPARE(gets().size(), 3);
    QTRY_COMPARE(_list->pagina(), 3);
    const QString hoje = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // Later pages repeat the filters of the first search, with nothing but the page number
    // changed.
    QCOMPARE(QString::fromLatin1(gets().last().query),
             QStringLiteral("pagina=3&unico=false&idFiliaisIN=11&dataEmissaoDe=%1T00%3A00%3A00&dataEmissaoAte=%1T23%3A59%3A59")
                 .arg(hoje));
    QCOMPARE(_list->nfes().size(), 30);
    // A new search starts over from page 1 and replaces the cards: thirty notes again, not sixty.
    _list->_refreshSearch();
    QTRY_COMPARE(gets().size(), 4);
    QCOMPARE(param(gets().last(), QStringLiteral("pagina")), QStringLiteral("1"));
    QTRY_COMPARE(_list->nfes().size(), 30);
}

// A failed page changes neither the page number nor the cards, so the next attempt asks for the
// same page.
void NfeListTest::paginaComFalhaMantemOsCartoes()
{
    abrir(json::array({nota(1, 1001, "Autorizado"), nota(2, 1002, "Rejeitado")}));
    // Registered after abrir(), so page 1 loaded normally and the failure hits page 2.
    _api->on("GET", QStringLiteral("Fiscal/NFe"), FakeApi::Reply::fail(QStringLiteral("fora do ar")));
    _list->_loadMore();
    QTRY_COMPARE(gets().size(), 2);
    // Waits for the load to end, failed or not, so that the next call does not arrive while one is
    // running.
    QTRY_VERIFY(!_list->carregando());
    QCOMPARE(_list->pagina(), 1);
    QCOMPARE(_list->nfes().size(), 2);
    // The same page is asked again.
    _list->_loadMore();
    QTRY_COMPARE(gets().size(), 3);
    QCOMPARE(param(gets().last(), QStringLiteral("pagina")), QStringLiteral("2"));

    // A reply that is not a list, or an element that does not read, fails the page too.
    QTRY_VERIFY(!_list->carregando());
    // The reply itself succeeds, but its note has nothing except a branch. One unreadable element
    // is enough to refuse the page.
    _api->on("GET", QStringLiteral("Fiscal/NFe"), FakeApi::Reply::ok(json::array({json{{"nfe", {{"idFilial", 11}}}}})));
    _list->_loadMore();
    QTRY_COMPARE(gets().size(), 4);
    QTRY_VERIFY(!_list->carregando());
    QCOMPARE(_list->pagina(), 1);
    QCOMPARE(_list->nfes().size(), 2);
}

// The list walked with Tab, filters, actions and cards: each stop is heard with its name (the
// cards' scroll area was a silent stop between "Buscar" and "Inutilizar").
void NfeListTest::todaParadaDoTabTemNome()
{
    // An authorised note brings the most buttons to a card, and so the most stops to check.
    abrir(json::array({nota(1, 1001, "Autorizado", {{"chave", "35261211222333000181550010000010011000070071"}, {"valorTotal", 1234.5}})}));
    QTRY_VERIFY(cartao(0));
    // The helper returns the stops that have no name; comparing with an empty list prints them
    // when the test fails.
    QCOMPARE(unnamedTabStops(_list), QStringList());
}

void NfeListTest::textosDoCartao()
{
    abrir(json::array({nota(1, 1001, "Autorizado", {{"chave", "35261211222333000181550010000010011000070071"}, {"valorTotal", 1234.5}})}));
    // A missing label gives a marker instead of an empty text, so the comparison tells the two
    // apart.
    const auto texto = [this](const char *nome) {
        auto *l = cartao(0)->findChild<QLabel *>(QString::fromLatin1(nome));
        return l ? l->text() : QStringLiteral("<ausente>");
    };
    QCOMPARE(texto("numero"), QStringLiteral("Nº: 1001"));
    QCOMPARE(texto("status"), QStringLiteral("Status: Autorizado"));
    QCOMPARE(texto("chave"), QStringLiteral("Chave: 35261211222333000181550010000010011000070071"));
    // The card shows the day of dhEmi without its time: 2026-12-16T09:30:00 becomes 16/12/2026.
    QCOMPARE(texto("dataEmissao"), QStringLiteral("Data Emissão: 16/12/2026"));
    // Two decimals after a comma and no thousands separator: 1234.5 becomes 1234,50.
    QCOMPARE(texto("total"), QStringLiteral("Total: R$ 1234,50"));
    QCOMPARE(texto("docDestinatario"), QStringLiteral("Doc destinatario: 123.456.789-09"));
    QCOMPARE(texto("nomeDestinatario"), QStringLiteral("Nome destinatario: Maria da Silva"));
    QVERIFY(cartao(0)->findChild<QLabel *>(QStringLiteral("numero"))->font().bold());
    QVERIFY(cartao(0)->findChild<QLabel *>(QStringLiteral("status"))->font().bold());
}

// Each missing value has its own replacement text. The first card lacks the whole recipient; the
// second has a recipient with an id but no name or document, and must read the same.
void NfeListTest::cartaoSemDados()
{
    json n = nota(1, nullptr, nullptr, {{"dhEmi", nullptr}, {"valorTotal", 0.1}});
    n["destinatario"] = nullptr;
    json semDoc = nota(2, 7, "Erro", {{"valorTotal", 1000000.0}});
    semDoc["destinatario"] = {{"idPessoa", 2}};
    abrir(json::array({n, semDoc}));
    QStringList textos;
    // Seven texts per card, the first card before the second, gathered in one list so that a
    // failure points at the index that differs.
    for (int i : {0, 1})
        for (const char *nome : {"numero", "status", "chave", "dataEmissao", "total", "docDestinatario", "nomeDestinatario"})
            textos << cartao(i)->findChild<QLabel *>(QString::fromLatin1(nome))->text();
    // A null status reads "Não Emitida". The totals cover both ends of the format: 0.1 gets its
    // second decimal, and a million is written out without grouping or an exponent.
    QCOMPARE(textos, (QStringList{QStringLiteral("Nº: Não encontrado"), QStringLiteral("Status: Não Emitida"),
                                  QStringLiteral("Chave: Chave não encontrado"), QStringLiteral("Data Emissão: Data nao encontrada"),
                                  QStringLiteral("Total: R$ 0,10"), QStringLiteral("Doc destinatario: Doc nao encontrado"),
                                  QStringLiteral("Nome destinatario: Nome nao encontrado"),
                                  QStringLiteral("Nº: 7"), QStringLiteral("Status: Erro"),
                                  QStringLiteral("Chave: Chave não encontrado"), QStringLiteral("Data Emissão: 16/12/2026"),
                                  QStringLiteral("Total: R$ 1000000,00"), QStringLiteral("Doc destinatario: Doc nao encontrado"),
                                  QStringLiteral("Nome destinatario: Nome nao encontrado")}));
}

void NfeListTest::salvarPdfEXml()
{
    abrir(json::array({nota(1, 1001, "Autorizado")}));
    const QString pdfPath = _dir.filePath(QStringLiteral("escolhido.pdf"));
    // The path the user would choose. It has to be set before the click, since the fake answers
    // with it when asked.
    _save->answer = pdfPath;
    clicar(0, "baixarPdf");
    QTRY_VERIFY(QFile::exists(pdfPath));
    // The proposed name comes from the number of the note and not from the chosen path.
    QCOMPARE(_save->proposed, QStringList{QStringLiteral("NFe_1001.pdf")});
    // The file holds the decoded bytes, not the base64 text that the API sends.
    QCOMPARE(lerArquivo(pdfPath), QByteArray::fromBase64(QByteArray::fromStdString(danfeBase64)));
    QCOMPARE(lerArquivo(pdfPath), QByteArray("%PDF-1.4\n%DANFE\n"));

    // The XML replaces a file of that name, written whole, as the UTF-8 bytes of its text.
    const QString xmlPath = _dir.filePath(QStringLiteral("nota.xml"));
    {
        // The old file is 5000 bytes, longer than the XML, so a write that did not cut it short
        // would leave a tail of x behind.
        QFile antigo(xmlPath);
        QVERIFY(antigo.open(QIODevice::WriteOnly));
        antigo.write(QByteArray(5000, 'x'));
    }
    _save->answer = xmlPath;
    clicar(0, "baixarXml");
    // The names pile up over the saves of one test, so the second save is at index 1 and the
    // cancelled one below makes three.
    QTRY_COMPARE(_save->proposed.size(), 2);
    QCOMPARE(_save->proposed.at(1), QStringLiteral("NFe_xml_1001.xml"));
    QTRY_COMPARE(lerArquivo(xmlPath), QByteArray::fromStdString(xmlNfe));

    // Cancelling the save dialog writes nothing and tells nothing.
    _save->answer.reset();
    clicar(0, "baixarPdf");
    QTRY_COMPARE(_save->proposed.size(), 3);
    QCoreApplication::processEvents();
    QVERIFY(!openDialog());
    // The PDF and the XML are the two files; the cancelled save added none.
    QCOMPARE(QDir(_dir.path()).entryList(QDir::Files).size(), 2);
}

// nulo chooses between a null and an empty text in the field named by chave. For the PDF both
// cases count as missing.
void NfeListTest::salvarSemDocumento_data()
{
    QTest::addColumn<QString>("chave");
    QTest::addColumn<bool>("nulo");
    QTest::addColumn<QString>("botao");
    QTest::addColumn<QString>("texto");
    QTest::newRow("sem PDF") << QStringLiteral("base64PdfDanfe") << true << QStringLiteral("baixarPdf")
                             << QStringLiteral("Pdf da nota não encontrado!");
    QTest::newRow("PDF vazio") << QStringLiteral("base64PdfDanfe") << false << QStringLiteral("baixarPdf")
                               << QStringLiteral("Pdf da nota não encontrado!");
    QTest::newRow("sem XML") << QStringLiteral("xmlNfeProcessada") << true << QStringLiteral("baixarXml")
                             << QStringLiteral("XML da nota não encontrado!");
}

void NfeListTest::salvarSemDocumento()
{
    QFETCH(QString, chave);
    QFETCH(bool, nulo);
    QFETCH(QString, botao);
    QFETCH(QString, texto);
    abrir(json::array({nota(1, 1001, "Autorizado", {{chave.toStdString(), nulo ? json(nullptr) : json("")}})}));
    // A path is ready, so if the document check were skipped the save would go ahead and the
    // proposed name would show it.
    _save->answer = _dir.filePath(QStringLiteral("x"));
    clicar(0, botao.toLatin1().constData());
    QTRY_VERIFY(openDialog());
    QCOMPARE(titulo(openDialog()), QStringLiteral("Erro"));
    QCOMPARE(mensagemDe(openDialog()), texto);
    // The document is checked before the user is asked where to save it.
    QVERIFY(_save->proposed.isEmpty());
}

void NfeListTest::falhaAoGravarAvisada()
{
    // A PDF that is not base64, and a place that cannot be written: told in the message bar.
    abrir(json::array({nota(1, 1001, "Autorizado", {{"base64PdfDanfe", "não é base64"}})}));
    _save->answer = _dir.filePath(QStringLiteral("x.pdf"));
    // Created before the click, so that it is already listening when the error is logged.
    MessageCapture console;
    clicar(0, "baixarPdf");
    QTRY_COMPARE(messageBarText(_list),
                 QStringLiteral("Não foi possível salvar o arquivo: O documento recebido não é um texto base64 válido."));
    QVERIFY(console.contains(QStringLiteral("Erro ao baixar a NFe: ")));
    // Decoding comes before the dialog: a bad document is told without asking for a path.
    QVERIFY(_save->proposed.isEmpty());

    // The XML is plain text and has nothing to decode, so what fails here is the writing, into a
    // folder that does not exist.
    _save->answer = _dir.filePath(QStringLiteral("pasta/que/nao/existe/x.xml"));
    clicar(0, "baixarXml");
    // Both messages begin alike, and the first may still be on the bar. Asking for one without
    // "base64" waits for the new message.
    QTRY_VERIFY(messageBarText(_list).startsWith(QStringLiteral("Não foi possível salvar o arquivo: ")) &&
                !messageBarText(_list).contains(QStringLiteral("base64")));
}

void NfeListTest::compartilharEmailDepoisWpp()
{
    abrir(json::array({nota(1, 1001, "Autorizado")}));
    clicar(0, "compartilhar");
    QTRY_VERIFY(openDialog());
    QCOMPARE(titulo(openDialog()), QStringLiteral("Compartilhar NF-e Nº 1001"));
    // Forgets the search made on opening, so the requests counted below are the two that the
    // sharing sends.
    _api->clear();
    responderCompartilhar(QStringLiteral("cliente@exemplo.com.br"), QStringLiteral("11987654321"));
    QTRY_COMPARE(_api->apiRequests().size(), 2);
    const auto pedidos = _api->apiRequests();
    // With both fields filled the e-mail goes first and the WhatsApp message second.
    QCOMPARE(pedidos.at(0).path, QStringLiteral("Email"));
    QCOMPARE(pedidos.at(1).path, QStringLiteral("wpp/Wpp"));
    // The XML is listed as text, so it has to be encoded from its UTF-8 bytes to be attached; the
    // PDF is base64 already and goes as it came.
    const std::string xmlBase64 = QByteArray::fromStdString(xmlNfe).toBase64().toStdString();
    const auto email = nlohmann::ordered_json::parse(R"([{"Tos": ["cliente@exemplo.com.br"],
        "Subject": "Nota Fiscal Nº 1001 - Demo Comércio Ltda", "Body": "Segue Nota Fiscal Nº 1001",
        "Attachments": [{"FileName": "NFe_1001.pdf", "Base64Data": ")" + danfeBase64 + R"(", "ContentType": "application/pdf"},
                        {"FileName": "NFe_xml_1001.xml", "Base64Data": ")" + xmlBase64 + R"(", "ContentType": "application/xml"}]}])");
    // ordered_json keeps the keys in the order they were written, so comparing the dumps checks
    // that order as well as the values.
    QCOMPARE(pedidos.at(0).orderedJson().dump(), email.dump());
    // The eleven digits typed arrive as (11) 98765-4321. This message carries the PDF alone,
    // without the XML.
    const auto wpp = nlohmann::ordered_json::parse(R"([{"numero": "(11) 98765-4321",
        "mensagem": "Nota Fiscal Nº 1001 - Demo Comércio Ltda", "anexo": ")" + danfeBase64 + R"(",
        "mimetype": "application/pdf", "filename": "NFe_1001.pdf"}])");
    QCOMPARE(pedidos.at(1).orderedJson().dump(), wpp.dump());
    // No waiting dialog, no result dialog.
    QCoreApplication::processEvents();
    QVERIFY(!openDialog());
}

void NfeListTest::compartilharSoWpp()
{
    // Only a WhatsApp number: the note needs no XML, and a branch without a legal name ends the text with nothing.
    abrir(json::array({nota(1, 55, "Autorizado", {{"idFilial", 12}, {"xmlNfeProcessada", nullptr}})}));
    clicar(0, "compartilhar");
    _api->clear();
    responderCompartilhar(QString(), QStringLiteral("11987654321"));
    // A blank e-mail field means no e-mail request, and the missing XML does not stop the message.
    QTRY_COMPARE(_api->apiRequests().size(), 1);
    const auto pedido = _api->apiRequests().at(0);
    QCOMPARE(pedido.path, QStringLiteral("wpp/Wpp"));
    QCOMPARE(QString::fromStdString(pedido.json().at(0).at("mensagem").get<std::string>()), QStringLiteral("Nota Fiscal Nº 55 - "));
}

// The missing PDF is noticed before the prompt opens; the other two cases are refused after it is
// confirmed, which is what abrePrompt tells.
void NfeListTest::compartilharRecusado_data()
{
    QTest::addColumn<QString>("chave");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("abrePrompt");
    QTest::newRow("filial desconhecida") << QStringLiteral("idFilial") << QStringLiteral("Ocorreu um erro ao tentar compartilhar a NF-e!")
                                         << true;
    QTest::newRow("e-mail sem XML") << QStringLiteral("xmlNfeProcessada") << QStringLiteral("Ocorreu um erro ao tentar compartilhar a NF-e!")
                                    << true;
    QTest::newRow("sem PDF") << QStringLiteral("base64PdfDanfe") << QStringLiteral("Pdf da nota não encontrado!") << false;
}

void NfeListTest::compartilharRecusado()
{
    QFETCH(QString, chave);
    QFETCH(QString, texto);
    QFETCH(bool, abrePrompt);
    // 99 stands for a branch that the session does not know. The other rows empty the document
    // field itself.
    json valor = chave == QStringLiteral("idFilial") ? json(99) : json(nullptr);
    abrir(json::array({nota(1, 1001, "Autorizado", {{chave.toStdString(), valor}})}));
    _api->clear();
    clicar(0, "compartilhar");
    if (abrePrompt)
        responderCompartilhar(QStringLiteral("cliente@exemplo.com.br"), QStringLiteral("11987654321"));
    // The prompt may still be open, so the test waits for the title to change. Both fields were
    // filled, so a check made between the two sends would have let one request out.
    QTRY_COMPARE(titulo(openDialog()), QStringLiteral("Erro"));
    QCOMPARE(mensagemDe(openDialog()), texto);
    QCoreApplication::processEvents();
    QVERIFY(_api->apiRequests().isEmpty()); // neither the e-mail nor the WhatsApp message
}

void NfeListTest::falhaDoEnvioAvisada()
{
    abrir(json::array({nota(1, 1001, "Autorizado")}));
    _api->on("POST", QStringLiteral("Email"), FakeApi::Reply::fail(QStringLiteral("Caixa de correio cheia")));
    MessageCapture console;
    clicar(0, "compartilhar");
    responderCompartilhar(QStringLiteral("cliente@exemplo.com.br"), QString());
    // The dialog shows the server's text after "Erro POST", while the console line also keeps the
    // "Exception: " in front of it.
    QTRY_COMPARE(mensagemDe(openDialog()), QStringLiteral("Não foi possível enviar o e-mail da NF-e: Erro POST Caixa de correio cheia"));
    QVERIFY(console.contains(QStringLiteral("Erro ao enviar o e-mail da NF-e: Exception: Erro POST Caixa de correio cheia")));
}

// Cancelling takes two dialogs, a confirmation and then the reason. A reason that is too short
// ends in a message and sends nothing.
void NfeListTest::cancelarMotivoCurto()
{
    abrir(json::array({nota(1, 1001, "Autorizado")}));
    _api->clear();
    clicar(0, "cancelar");
    QTRY_COMPARE(titulo(openDialog()), QStringLiteral("Deseja realmente cancelar a NFe ?"));
    QVERIFY(clickButton(openDialog(), QStringLiteral("Confirmar")));
    // Both dialogs have a "Confirmar", so the title is awaited before typing; otherwise the first
    // dialog could be taken for the second.
    QTRY_COMPARE(titulo(openDialog()), QStringLiteral("Motivo do cancelamento da NFe:"));
    // Fourteen characters, blanks included, are not enough.
    QTest::keyClicks(openDialog()->findChild<QPlainTextEdit *>(QStringLiteral("motivoField")), QStringLiteral(" erro de valor"));
    QVERIFY(clickButton(openDialog(), QStringLiteral("Confirmar")));
    QTRY_COMPARE(mensagemDe(openDialog()), QStringLiteral("O motivo de cancelamento deve ter no minimo 15 caracteres!"));
    QCoreApplication::processEvents();
    QVERIFY(_api->apiRequests().isEmpty());
}

// One character more than in cancelarMotivoCurto is accepted, which fixes the limit at exactly
// fifteen.
void NfeListTest::cancelarEnviaEBuscaDeNovo()
{
    abrir(json::array({nota(1, 1001, "Autorizado")}));
    _api->clear();
    clicar(0, "cancelar");
    QTRY_VERIFY(openDialog());
    QVERIFY(clickButton(openDialog(), QStringLiteral("Confirmar")));
    QTRY_COMPARE(titulo(openDialog()), QStringLiteral("Motivo do cancelamento da NFe:"));
    // Fifteen characters, the blanks included and kept.
    QTest::keyClicks(openDialog()->findChild<QPlainTextEdit *>(QStringLiteral("motivoField")), QStringLiteral(" erro de valor&"));
    QVERIFY(clickButton(openDialog(), QStringLiteral("Confirmar")));
    QTRY_COMPARE(mensagemDe(openDialog()), QStringLiteral("NFe cancelada com sucesso!"));
    // This path receives the DELETE and the search after it, so index 0 also checks that the
    // cancelling went first.
    const auto apagar = _api->requestsTo(QStringLiteral("Fiscal/NFe"));
    QCOMPARE(apagar.at(0).method, QByteArray("DELETE"));
    // The note is named by uuidNfe and not by its local uuid. The leading blank of the reason is
    // sent as %20 instead of being trimmed, and the ampersand as %26.
    QCOMPARE(apagar.at(0).query, QByteArray("idFilial=11&uuid=uuid-1&justificativa=%20erro%20de%20valor%26"));
    QCOMPARE(apagar.at(0).body, QByteArray("{}"));
    // The list searches again at once, without waiting for the message to close.
    QTRY_COMPARE(gets().size(), 1);
    QCOMPARE(param(gets().at(0), QStringLiteral("pagina")), QStringLiteral("1"));
}

void NfeListTest::cancelarFalha()
{
    abrir(json::array({nota(1, 1001, "Autorizado")}));
    _api->on("DELETE", QStringLiteral("Fiscal/NFe"), FakeApi::Reply::fail(QStringLiteral("Prazo de cancelamento expirado")));
    // Clearing drops the recorded requests and keeps the registered replies, so the failure set
    // just above still applies.
    _api->clear();
    clicar(0, "cancelar");
    QTRY_VERIFY(openDialog());
    QVERIFY(clickButton(openDialog(), QStringLiteral("Confirmar")));
    QTRY_COMPARE(titulo(openDialog()), QStringLiteral("Motivo do cancelamento da NFe:"));
    QTest::keyClicks(openDialog()->findChild<QPlainTextEdit *>(QStringLiteral("motivoField")),
                     QStringLiteral("Nota emitida em duplicidade"));
    QVERIFY(clickButton(openDialog(), QStringLiteral("Confirmar")));
    // The dialog has a fixed text; the reason given by the server is not part of it.
    QTRY_COMPARE(mensagemDe(openDialog()), QStringLiteral("Erro ao cancelar NFe"));
    // The waiting dialog must not stay over the page after a failure, whether it was destroyed or
    // just hidden.
    QVERIFY(!_list->findChild<QDialog *>(QStringLiteral("loadingModal")) || !_list->findChild<QDialog *>(QStringLiteral("loadingModal"))->isVisible());
    QCOMPARE(gets().size(), 0); // no new search after a failure
}

// Giving up at either of the two dialogs leaves the note alone: no DELETE and no new search.
void NfeListTest::cancelarDesistir()
{
    abrir(json::array({nota(1, 1001, "Autorizado")}));
    _api->clear();
    clicar(0, "cancelar");
    QTRY_VERIFY(openDialog());
    QVERIFY(clickButton(openDialog(), QStringLiteral("Cancelar")));
    QTRY_VERIFY(!openDialog());
    // Or the reason prompt is cancelled.
    clicar(0, "cancelar");
    QTRY_VERIFY(openDialog());
    QVERIFY(clickButton(openDialog(), QStringLiteral("Confirmar")));
    QTRY_COMPARE(titulo(openDialog()), QStringLiteral("Motivo do cancelamento da NFe:"));
    QVERIFY(clickButton(openDialog(), QStringLiteral("Cancelar")));
    QTRY_VERIFY(!openDialog());
    QCoreApplication::processEvents();
    QVERIFY(_api->apiRequests().isEmpty());
}

void NfeListTest::formAbertoEBuscaAoFechar()
{
    // The second note has no number and no status, so its card offers the pencil like the rejected
    // one.
    abrir(json::array({nota(1, 1001, "Rejeitado"), nota(2, nullptr, nullptr)}));
    _api->clear();
    QTest::mouseClick(_list->findChild<QToolButton *>(QStringLiteral("novaNfe")), Qt::LeftButton);
    QTRY_COMPARE(gets().size(), 1);
    // The search after the form rebuilds the cards, so the list has to be filled again before a
    // button on them is clicked.
    QTRY_COMPARE(_list->nfes().size(), 2);
    clicar(1, "continuar");
    QTRY_COMPARE(gets().size(), 2);
    // The new note opened the form with nothing, and the pencil on the second card passed that
    // very note.
    QCOMPARE(formAberto, (QList<std::optional<QString>>{std::nullopt, QStringLiteral("local-2")}));
    QCOMPARE(param(gets().at(1), QStringLiteral("pagina")), QStringLiteral("1"));

    // By default the pencil opens the NF-e form itself with the listed note.
    NfeList::setAbrirNfeForm({});
    // The real form loads its own lists when it opens. They are made to fail here, so its error
    // dialogs are certain to appear.
    for (const char *rota : {"pessoas/ListaUfs", "Impostos/Impostos", "produtos/UndVendas"})
        _api->on("GET", QString::fromLatin1(rota), FakeApi::Reply::fail(QStringLiteral("fora do ar")));
    QTRY_COMPARE(_list->nfes().size(), 2);
    clicar(0, "continuar");
    QTRY_VERIFY(openDialog() && openDialog()->findChild<NfeForm *>());
    QCOMPARE(openDialog()->findChild<NfeForm *>()->nfe->uuidNfeLocal, QStringLiteral("local-1"));
    // The load has to be under way before the sheet is looked for, or its errors could open later
    // and cover it.
    QTRY_COMPARE(_api->requestsTo(QStringLiteral("produtos/UndVendas")).size(), 1);
    // The form tells its failed loads; once they are read, its "Fechar" closes it.
    const auto formNoTopo = [] {
        // Each poll closes at most one error dialog and then looks at what is on top. QTRY_VERIFY
        // repeats it until the errors are gone and the sheet shows.
        if (openDialog() && openDialog()->objectName() == QStringLiteral("errorModal"))
            clickButton(openDialog(), QStringLiteral("OK"));
        return openDialog() && openDialog()->objectName() == QStringLiteral("nfeSheet");
    };
    QTRY_VERIFY(formNoTopo());
    QVERIFY(clickButton(openDialog(), QStringLiteral("Fechar")));
    // The third search since the requests were cleared: the real form triggers it on closing, as
    // the test form did.
    QTRY_COMPARE(gets().size(), 3);
}

// Closing the sheet of correction letters searches again, even though nothing in it was changed.
void NfeListTest::cartasBuscaAoFechar()
{
    json comCartas = nota(1, 1001, "Autorizado");
    // The letters stand beside "nfe" at the top of the listed element, so they are added after
    // nota() and not through its extra.
    comCartas["cartasDeCorrecao"] = json::array({{{"idNfeNuvemFiscalCartaCorrecao", 1}, {"correcao", "Endereço corrigido"},
                                                  {"statusFinal", "Autorizado"}, {"uuidCartaCorrecaoNfeAssinador", "abc"}}});
    // The second note is authorised, so its button is there, but it has no uuidNfe to work with.
    abrir(json::array({comCartas, nota(2, 1002, "Autorizado", {{"uuidNfe", nullptr}})}));
    _api->clear();
    clicar(0, "cartasCorrecao");
    QTRY_VERIFY(openDialog() && openDialog()->objectName() == QStringLiteral("cartasCorrecaoSheet"));
    QCOMPARE(openDialog()->findChildren<QWidget *>(QStringLiteral("cartaCorrecao")).size(), 1);
    QVERIFY(clickButton(openDialog(), QStringLiteral("Sair")));
    QTRY_COMPARE(gets().size(), 1);

    // A note without its id cannot open its letters.
    QTRY_COMPARE(_list->nfes().size(), 2);
    clicar(1, "cartasCorrecao");
    QTRY_COMPARE(mensagemDe(openDialog()), QStringLiteral("Ocorreu um erro ao tentar listar as cartas de correção!"));
}

// The search follows the closing of the dialog even when the user cancels it.
void NfeListTest::inutilizarBuscaAoFechar()
{
    abrir();
    _api->clear();
    QTest::mouseClick(_list->findChild<QToolButton *>(QStringLiteral("inutilizar")), Qt::LeftButton);
    QTRY_COMPARE(titulo(openDialog()), QStringLiteral("Inutilizar bloco de NFe"));
    QVERIFY(clickButton(openDialog(), QStringLiteral("Cancelar")));
    QTRY_COMPARE(gets().size(), 1);
    // The one request is that new search, counted over every path.
    QCOMPARE(_api->apiRequests().size(), 1); // nothing voided
}

// Checks the layout of four cards with different statuses and keeps a picture of the page.
void NfeListTest::olharLista()
{
    json n1 = nota(1, 1001, "Autorizado", {{"chave", "35261211222333000181550010000010011000070071"}});
    json n2 = nota(2, 1002, "Rejeitado", {{"valorTotal", 89.9}});
    json n3 = nota(3, nullptr, nullptr, {{"valorTotal", 75.25}});
    n3["destinatario"] = nullptr;
    json n4 = nota(4, 1004, "Cancelado");
    abrir(json::array({n1, n2, n3, n4}));
    // The key of 44 digits stays inside its card, and the buttons at its bottom.
    auto *chave = cartao(0)->findChild<QLabel *>(QStringLiteral("chave"));
    QVERIFY(chave->geometry().right() <= cartao(0)->width());
    // The label wraps, so it needs the height that its own width asks for; with less, the last
    // line of the key would be cut. The next check makes sure that it really took two lines.
    QVERIFY(chave->height() >= chave->heightForWidth(chave->width()));
    QVERIFY(chave->height() >= 2 * chave->fontMetrics().height());
    // The tooltip holds the bare key, without the "Chave: " of the label.
    QCOMPARE(chave->toolTip(), QStringLiteral("35261211222333000181550010000010011000070071"));
    QVERIFY(botao(0, "cancelar")->geometry().bottom() <= cartao(0)->height());
    QVERIFY(cartao(0)->width() <= 300);
    QVERIFY(!grab(_list, QStringLiteral("nfe_list")).isEmpty());
}

void NfeListTest::fixturesDaDemoLidas()
{
    // What the demo API serves must read as notes with documents, or `./dev run` shows nothing to save.
    const QString dir = QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../tools/demo_api/fixtures/Fiscal/");
    // __FILE__ may be a relative path that leads nowhere from the directory of the run. The test
    // is then skipped, as nothing could be read.
    if (!QFileInfo::exists(dir))
        QSKIP("source tree not found from this build (relative __FILE__)");
    QFile f(dir + QStringLiteral("NFe[pagina=1].GET.json"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Read with NFe::fromJson, the model's own reader, so a change in the required fields shows up
    // here.
    const auto notas = JsonRead::readList<NFe>(json::parse(f.readAll().toStdString()), "nfes", &NFe::fromJson);
    QSet<QString> status;
    for (const auto &n : notas) {
        // A null status is counted under a name of its own, so the set below can require such a
        // note.
        status << n.statusFinal.value_or(QStringLiteral("(nenhum)"));
        // A note may lack the PDF, but one that is present has to decode to a PDF. The letters
        // below are stricter: one without its document fails, since an empty text cannot start
        // with the PDF mark.
        if (n.base64PdfDanfe)
            QVERIFY(FileOutput::fromBase64(*n.base64PdfDanfe).value_or(QByteArray()).startsWith("%PDF-"));
        for (const auto &c : n.cartasDeCorrecao.value_or(QList<NFeCartaDeCorrecao>()))
            QVERIFY(FileOutput::fromBase64(c.base64PdfCartaCorrecao.value_or(QString())).value_or(QByteArray()).startsWith("%PDF-"));
    }
    // A set, so how often a status appears does not matter: all five must be there and no other.
    QCOMPARE(status, (QSet<QString>{QStringLiteral("Autorizado"), QStringLiteral("Rejeitado"), QStringLiteral("(nenhum)"),
                                    QStringLiteral("Cancelado"), QStringLiteral("Erro")}));
    // The first note must carry the XML and at least one letter, so changing the order of the
    // fixture breaks this test.
    QVERIFY(notas.at(0).xmlNfeProcessada.has_value());
    QVERIFY(!notas.at(0).cartasDeCorrecao.value_or(QList<NFeCartaDeCorrecao>()).isEmpty());
}

// The class has Q_OBJECT inside a .cpp file, so the generated .moc has to be included at the end,
// after its declaration.
TARVICO_TEST_MAIN(NfeListTest)
#include "nfe_list_test.moc"
