/*
 * Drives the service-order page and the dialogs it opens through real widgets, against a local
 * fake HTTP server and a fake save dialog. A test usually opens the page, presses search, works on
 * a card's buttons, then compares the text on screen with the requests the server recorded. The
 * fake server, the save dialog and the login are set up again around each test, so a test that
 * needs another reply registers it over the default one before the step that asks for it. The
 * media viewer is tested apart from the page, over a plain window. Waits go through the QTRY
 * macros because replies, dialogs and animations arrive through the event loop.
 */
#include "fake_api.h"
#include "fake_save_file.h"
#include "pages/erp/os_list.h"
#include "providers/app_controller.h"
#include "services/error_guard.h"
#include "test_support.h"
#include "widgets/filter_bar.h"
#include "widgets/gerar_nfse_os.h"
#include "widgets/media_gallery_modal.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>

using namespace TestSupport;
using json = nlohmann::json;

namespace {

// Already base64, so it goes unchanged both into the server's JSON as an attachment and into the
// viewer's Media.
const QString png = QStringLiteral("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");

json ordem(int id, const json &nome, const json &medias)
{
    // A null service total beside products of 10.5 must still give the card "Total: 10,50". The
    // emission date is also what the NFSe dialog shows as its start date.
    return {{"idOs", id}, {"idFilial", 11}, {"idCliente", 101}, {"statusOs", "ABERTA"}, {"nome", nome},
            {"totalprodutos", 10.5}, {"totalservicos", nullptr}, {"dataEmissao", "2026-12-15T10:30:00"},
            {"servicos", json::array({{{"idOsServico", 4201}, {"idServico", 1}, {"tecnicoResponsavel", 1}, {"servico", "Troca de fonte"},
                                       {"descricaoServicoAdicional", ""}, {"preco", 1234.5}, {"idFilial", 11}, {"idOrganizacao", 3}, {"idOs", id}, {"sequencia", 1}},
                                      {{"idOsServico", 4202}, {"idServico", 2}, {"tecnicoResponsavel", 1}, {"servico", "Limpeza"},
                                       {"descricaoServicoAdicional", ""}, {"preco", 50}, {"idFilial", 11}, {"idOrganizacao", 3}, {"idOs", id}, {"sequencia", 2}}})},
            {"produtos", json::array()}, {"medias", medias}};
}

// The page's default search range is the current day, so the expected query has to be built from
// the clock.
QString hoje() { return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")); }

// The names come in the order findChildren walks the card, so comparing the whole list checks the
// order of the buttons as well as their presence.
QStringList acoesDe(QWidget *cartao)
{
    QStringList nomes;
    for (auto *b : cartao->findChildren<QToolButton *>())
        nomes << b->objectName();
    return nomes;
}

// Three pictures in the viewer, over a window of its own.
MediaViewerModal *abrirTresFotos(QWidget &janela)
{
    janela.resize(1200, 800);
    janela.show();
    const Media foto{png, QString(), QStringLiteral("image/png")};
    showMediaViewerModal(&janela, {foto, foto, foto});
    // QVERIFY returns without a value and cannot be used in a function that returns a pointer. A
    // viewer that does not show in time is therefore reported as nullptr, and the callers check
    // it.
    if (!QTest::qWaitFor([] { return qobject_cast<MediaViewerModal *>(openDialog()) && openDialog()->isVisible(); }))
        return nullptr;
    return qobject_cast<MediaViewerModal *>(openDialog());
}

// A scroll area receives its mouse events on the viewport, so a drag sent to the area itself would
// miss the path a real one takes. Pages of another kind take the events directly.
QWidget *superficieDaPagina(MediaViewerModal *v)
{
    auto *vista = qobject_cast<QAbstractScrollArea *>(v->paginaAtual());
    return vista ? vista->viewport() : v->paginaAtual();
}

} // namespace

// Qt Test runs the private slots as tests, with init() and cleanup() around each run, data rows
// included. A slot ending in _data fills the table for the test of the same name, whose QFETCH
// calls must use the same column names and types.
class OsListTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void naoBuscaAoAbrirEPrimeiraBusca();
    void filtros();
    void cartoes();
    void excluir();
    void excluirUmaVez();
    void imprimir();
    void imprimirSemPdf();
    void compartilhar();
    void nfseDaOs();
    void nfseDaOsUmaVez_data();
    void nfseDaOsUmaVez();
    void nfseDaOsChecagens_data();
    void nfseDaOsChecagens();
    void nfseFalhaDosCodigos_data();
    void nfseFalhaDosCodigos();
    void visualizadorDeMidias();
    void visualizadorPorTeclas_data();
    void visualizadorPorTeclas();
    void visualizadorArrastado();
    void videoQueNaoAbre_data();
    void videoQueNaoAbre();

private:
    // Shows the page and waits for its one request for the people in charge. A failed check in a
    // helper returns from the helper alone, so the calling test goes on to its next line.
    void abrir()
    {
        _list = new OsList();
        _list->resize(1100, 800);
        _list->show();
        QVERIFY(QTest::qWaitForWindowExposed(_list));
        QTRY_COMPARE(_api->requestsTo(QStringLiteral("OS/Responsaveis")).size(), 1);
    }
    // Presses search and returns once the cards are in place. The route is shared with DELETE, so
    // the count is compared with the one taken just before the click and not with a fixed number.
    // A dialog left open fails the check and its message is printed.
    void buscar()
    {
        const auto antes = _api->requestsTo(QStringLiteral("OS/OS")).size();
        _list->findChild<QToolButton *>(QStringLiteral("buscar"))->click();
        QTRY_COMPARE(_api->requestsTo(QStringLiteral("OS/OS")).size(), antes + 1);
        QTRY_VERIFY(!_list->lista()->carregando());
        QTRY_VERIFY2(!openDialog(), qPrintable(messageOf(openDialog())));
    }
    // Gives the raw target, percent escapes included. At least one request must have been made,
    // since last() needs a non-empty list, and after a deletion it may be the DELETE.
    QString ultimaBusca() const { return QString::fromLatin1(_api->requestsTo(QStringLiteral("OS/OS")).last().target); }
    // Looked up anew on each call, so no pointer to a card is kept across a new search. Past the
    // last card it is nullptr, which linha() would dereference, so the index must exist.
    QWidget *cartao(int i) const { return _list->lista()->cartoes().value(i); }
    QString linha(int i, const char *nome) const
    {
        // A missing label turns into a text that no card shows, and the comparison then fails with
        // a readable message instead of a crash.
        auto *l = cartao(i)->findChild<QLabel *>(QString::fromLatin1(nome));
        return l ? l->text() : QStringLiteral("(sem linha)");
    }
    // Replaces the user set by init() with one whose first company has the given NFSe provider.
    // The tests call it before abrir(), so the page starts with that login.
    void logarComProvedor(int provedor)
    {
        auto login = loginReply();
        login["empresas"][0]["provedorNfse"] = provedor;
        AppController::instance().setFuncionario(Funcionario::fromJson(login));
    }

    // Lives longer than the page in each test: cleanup() resets it last.
    std::unique_ptr<FakeApi> _api;
    // Shared with SaveFileDialog, so a test can set the answer and read the proposed names while
    // the dialog code uses the same object.
    std::shared_ptr<FakeSaveFile> _save;
    // Turns null when the page is destroyed, which lets cleanup() delete it even after a test that
    // never opened it.
    QPointer<OsList> _list;
    // One directory for the whole run, removed with the test object. Files written by one test are
    // still there for the next.
    QTemporaryDir _dir;
};

// Puts a fresh server with working default replies behind every test. The login comes before any
// page exists, because the page reads the current user for its branch and employee ids.
void OsListTest::init()
{
    resetState();
    setLoggedIn();
    _api = std::make_unique<FakeApi>();
    QVERIFY(_api->start());
    // The second person has a null name, to bring out the text the filter shows in its place.
    _api->on("GET", QStringLiteral("OS/Responsaveis"),
             FakeApi::Reply::ok(json::array({{{"idResponsavel", 5}, {"nome", "Carlos"}}, {{"idResponsavel", 6}, {"nome", nullptr}}})));
    // The two orders differ on purpose. Order 42 has an attachment and a name of 22 characters;
    // order 43 has no attachment and a name of exactly 20, the longest that is shown whole.
    _api->on("GET", QStringLiteral("OS/OS"),
             FakeApi::Reply::ok(json::array({ordem(42, "Maria Aparecida Santos", json::array({{{"base64Content", png.toStdString()},
                                                                                              {"mimeType", "image/png"}, {"key", "a"}}})),
                                             ordem(43, "Exatamente vinte car", json::array())})));
    _api->on("DELETE", QStringLiteral("OS/OS"), FakeApi::Reply::ok(true));
    // The ticket travels as base64 text. The file saved by the page must hold the decoded bytes.
    _api->on("GET", QStringLiteral("OS/TicketOS"), FakeApi::Reply::ok(QByteArray("%PDF-1.4 ticket").toBase64().toStdString()));
    _api->on("POST", QStringLiteral("OS/TicketOS"), FakeApi::Reply::ok(true));
    _api->on("GET", QStringLiteral("pessoas/Pessoas"),
             FakeApi::Reply::ok(json::array({{{"idPessoa", 101}, {"email", "maria@exemplo.com.br"}, {"telefoneCelular", "(11) 98765-4321"}}})));
    _save = std::make_shared<FakeSaveFile>();
    SaveFileDialog::setForTesting(_save);
}

// Takes things down from the top: open dialogs, then the page, then the server they talk to.
void OsListTest::cleanup()
{
    // Closing one dialog can uncover another, so the top one is asked for again after the events
    // of the last close have run.
    while (auto *d = openDialog()) {
        d->done(0);
        QCoreApplication::processEvents();
    }
    delete _list;
    // Objects given to deleteLater() would otherwise wait for a later event loop. They are
    // destroyed here, while the fake server still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SaveFileDialog::setForTesting(nullptr);
    // The makers set by the viewer tests capture local variables by reference. Left in place, one
    // would be called in a later test with those variables gone.
    MediaViewer::setVideoPlayerMakerForTesting({});
    _api.reset();
}

void OsListTest::naoBuscaAoAbrirEPrimeiraBusca()
{
    abrir();
    // An absent request can't be waited for, so the test lets pending work finish and then checks
    // that none was made.
    QVERIFY(settle());
    QVERIFY(_api->requestsTo(QStringLiteral("OS/OS")).isEmpty());
    QVERIFY(_list->lista()->cartoes().isEmpty());
    auto *responsavel = _list->findChild<QComboBox *>(QStringLiteral("filtroResponsavel"));
    // Three entries are the "Todas" choice and the two people from the server.
    QTRY_COMPARE(responsavel->count(), 3);
    QCOMPARE(responsavel->itemText(0), QStringLiteral("Todas"));
    QCOMPARE(responsavel->itemText(2), QStringLiteral("Nome não encontrado"));
    buscar();
    // Whole days, the default branch, and the server's own key "dateAte".
    QCOMPARE(ultimaBusca(), QStringLiteral("/OS/OS?numeroPorPagina=99999&idsFiliaisIN=11&dataDe=%1%2000%3A00%3A00.000"
                                           "&dateAte=%1%2023%3A59%3A59.999")
                                .arg(hoje()));
    QCOMPARE(_list->lista()->cartoes().size(), 2);
    // The registers' menu is named for what it opens: the app bar has a "Menu" of its own.
    QCOMPARE(_list->findChild<QToolButton *>(QStringLiteral("menuOsBotao"))->accessibleName(),
             QStringLiteral("Menu de cadastros da OS"));
}

void OsListTest::filtros()
{
    abrir();
    // With no branch selected the query must leave out idsFiliaisIN altogether.
    _list->filtros()->setFiliaisSelecionadas({});
    // The first query below has no numeroOS, so a number with a letter in it is dropped whole and
    // not cut down to 12.
    QTest::keyClicks(_list->findChild<QLineEdit *>(QStringLiteral("filtroNumero")), QStringLiteral("12a"));
    auto *placa = _list->findChild<QLineEdit *>(QStringLiteral("filtroPlaca"));
    _list->findChild<QToolButton *>(QStringLiteral("alternarFiltros"))->click();
    QVERIFY(_list->maisFiltros()->isVisible());
    // Typed and erased again: a plate filter that was touched sends an empty "placa=", while the
    // untouched one in the first-search test sends nothing.
    QTest::keyClicks(placa, QStringLiteral("AB"));
    QTest::keyClick(placa, Qt::Key_Backspace);
    QTest::keyClick(placa, Qt::Key_Backspace);
    auto *status = _list->findChild<QComboBox *>(QStringLiteral("filtroStatus"));
    status->setCurrentIndex(status->findText(QStringLiteral("Aberta")));
    auto *faturada = _list->findChild<QComboBox *>(QStringLiteral("filtroFaturada"));
    faturada->setCurrentIndex(faturada->findText(QStringLiteral("Só Faturas")));
    // The space and the ampersand must arrive as %20 and %26. A bare ampersand would end the
    // parameter and start another.
    QTest::keyClicks(_list->findChild<QLineEdit *>(QStringLiteral("filtroSerie")), QStringLiteral("SN 1&2"));
    // Folding the extra filters away hides them but keeps their values, as the query that follows
    // shows.
    _list->findChild<QToolButton *>(QStringLiteral("alternarFiltros"))->click();
    QVERIFY(!_list->maisFiltros()->isVisible());
    buscar();
    QCOMPARE(ultimaBusca(), QStringLiteral("/OS/OS?numeroPorPagina=99999&dataDe=%1%2000%3A00%3A00.000&dateAte=%1%2023%3A59%3A59.999"
                                           "&status=ABERTA&faturada=SIM&num_serie=SN%201%262&placa=")
                                .arg(hoje()));
    // A second search with a valid number: numeroOS now appears, and the filters set earlier are
    // still sent.
    auto *numero = _list->findChild<QLineEdit *>(QStringLiteral("filtroNumero"));
    numero->clear();
    QTest::keyClicks(numero, QStringLiteral("77"));
    buscar();
    QVERIFY2(ultimaBusca().endsWith(QStringLiteral("&faturada=SIM&numeroOS=77&num_serie=SN%201%262&placa=")), qPrintable(ultimaBusca()));
}

void OsListTest::cartoes()
{
    abrir();
    buscar();
    QCOMPARE(linha(0, "numero"), QStringLiteral("Nº 42"));
    QCOMPARE(linha(0, "status"), QStringLiteral("Status: ABERTA"));
    // The name of 22 characters is cut to its first 20, "Maria Aparecida Sant", and three dots are
    // added. The next card's 20 characters stay as they are.
    QCOMPARE(linha(0, "cliente"), QStringLiteral("Cliente: Maria Aparecida Sant..."));
    QCOMPARE(linha(1, "cliente"), QStringLiteral("Cliente: Exatamente vinte car"));
    QCOMPARE(linha(0, "total"), QStringLiteral("Total: 10,50"));
    QCOMPARE(linha(0, "dataEmissao"), QStringLiteral("Data Emissão: 15/12/2026"));
    // Six buttons for the order with an attachment, five for the one without: "anexos" is the one
    // missing.
    QCOMPARE(acoesDe(cartao(0)), (QStringList{QStringLiteral("anexos"), QStringLiteral("gerarNfse"), QStringLiteral("editar"),
                                              QStringLiteral("imprimir"), QStringLiteral("compartilhar"), QStringLiteral("excluir")}));
    QCOMPARE(acoesDe(cartao(1)).size(), 5);
    grab(_list, QStringLiteral("os_list"));
}

void OsListTest::excluir()
{
    abrir();
    buscar();
    cartao(1)->findChild<QToolButton *>(QStringLiteral("excluir"))->click();
    QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("Deseja realmente excluir a OS ?"));
    clickButton(openDialog(), QStringLiteral("Cancelar"));
    QTRY_VERIFY(!openDialog());
    // Cancelling sends nothing, so the search made by buscar() is still the one request on this
    // route.
    QVERIFY(_api->requestsTo(QStringLiteral("OS/OS")).size() == 1);
    cartao(1)->findChild<QToolButton *>(QStringLiteral("excluir"))->click();
    QTRY_VERIFY(openDialog());
    clickButton(openDialog(), QStringLiteral("Confirmar"));
    // The search, the DELETE and the search that follows a deletion make three, which puts the
    // DELETE at index 1.
    QTRY_COMPARE(_api->requestsTo(QStringLiteral("OS/OS")).size(), 3);
    const auto del = _api->requestsTo(QStringLiteral("OS/OS")).at(1);
    QCOMPARE(del.method, QByteArray("DELETE"));
    QCOMPARE(del.query, QByteArray("idOs=43&idFuncionario=7"));
    // The ids go in the query; the body is still an empty JSON object.
    QCOMPARE(del.json(), json::object());
    // A refused deletion is told.
    QTRY_VERIFY(!_list->lista()->carregando());
    QTRY_VERIFY(!openDialog());
    _api->on("DELETE", QStringLiteral("OS/OS"), FakeApi::Reply::fail(QStringLiteral("não")));
    cartao(0)->findChild<QToolButton *>(QStringLiteral("excluir"))->click();
    QTRY_VERIFY(openDialog());
    clickButton(openDialog(), QStringLiteral("Confirmar"));
    QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("Ocorreu um erro ao tentar excluir a OS"));
}

// Asked again while its DELETE runs: one DELETE of the order reaches the server. A refused
// deletion can be asked again.
void OsListTest::excluirUmaVez()
{
    abrir();
    buscar();
    // Searches and deletions share the route, so they are told apart by method.
    const auto deletes = [this] {
        qsizetype n = 0;
        for (const auto &r : _api->requestsTo(QStringLiteral("OS/OS")))
            n += r.method == "DELETE";
        return n;
    };
    const auto botao = [this] { return cartao(1)->findChild<QToolButton *>(QStringLiteral("excluir")); };
    // Asks, confirms and waits for the question to go. What comes next, an error or a running
    // DELETE, is left to the caller.
    const auto confirmar = [&] {
        botao()->click();
        QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("Deseja realmente excluir a OS ?"));
        QVERIFY(clickButton(openDialog(), QStringLiteral("Confirmar")));
        QTRY_VERIFY(!openDialog());
    };

    _api->on("DELETE", QStringLiteral("OS/OS"), FakeApi::Reply::fail(QStringLiteral("não")));
    confirmar();
    QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("Ocorreu um erro ao tentar excluir a OS"));
    QVERIFY(clickButton(openDialog(), QStringLiteral("OK")));
    QTRY_VERIFY(!openDialog());
    QVERIFY(botao()->isEnabled());

    // The 800 ms delay keeps the DELETE running while the test asks for the same deletion again.
    _api->on("DELETE", QStringLiteral("OS/OS"), FakeApi::Reply::ok(true).after(800));
    confirmar();
    QTRY_VERIFY(!botao()->isEnabled());
    botao()->click();
    // The click above meets a disabled button. This call goes round the button, so it shows that
    // the page itself refuses an order that is already being deleted.
    launch(_list->excluir(_list->ordens().at(1)));
    QVERIFY(!openDialog()); // not even the question
    // Two in all: the refused one and the delayed one.
    QTRY_COMPARE(deletes(), qsizetype(2));
    // Searched again; the server still lists it, and its card may be asked again.
    QTRY_COMPARE(_api->requestsTo(QStringLiteral("OS/OS")).size(), qsizetype(4));
    QTRY_VERIFY(!_list->lista()->carregando());
    // Counted once more after things have settled, so that a late third DELETE would show.
    QVERIFY(settle());
    QCOMPARE(deletes(), qsizetype(2));
    QCOMPARE(_list->ordens().size(), qsizetype(2));
    QVERIFY(botao()->isEnabled());
}

void OsListTest::imprimir()
{
    abrir();
    buscar();
    const QString destino = _dir.filePath(QStringLiteral("ticket.pdf"));
    // The old file is longer than the 15 bytes of the new ticket. If the page wrote without
    // truncating, the tail of the old text would remain and the comparison of the contents below
    // would fail.
    QFile velho(destino);
    QVERIFY(velho.open(QIODevice::WriteOnly));
    velho.write("antigo, mais longo que o novo conteúdo");
    velho.close();
    _save->answer = destino;
    cartao(0)->findChild<QToolButton *>(QStringLiteral("imprimir"))->click();
    // The dialog opens some time after the click, so the name is read only when there is one.
    QTRY_COMPARE(openDialog() ? openDialog()->objectName() : QString(), QStringLiteral("tipoImpressao"));
    QVERIFY(findButton(openDialog(), QStringLiteral("A4")));
    clickButton(openDialog(), QStringLiteral("Térmica"));
    QTRY_VERIFY(!openDialog());
    QCOMPARE(_api->requestsTo(QStringLiteral("OS/TicketOS")).last().query, QByteArray("idOs=42&idFilial=11&formato=TERMICA"));
    // The proposed name comes from the order's number, and comparing the whole list also proves
    // the user was asked once.
    QCOMPARE(_save->proposed, QStringList{QStringLiteral("OS_42.pdf")});
    QFile f(destino);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("%PDF-1.4 ticket"));

    // "Fechar" asks nothing; a failed request keeps the sheet open with its text.
    cartao(0)->findChild<QToolButton *>(QStringLiteral("imprimir"))->click();
    QTRY_VERIFY(openDialog());
    // The reply is changed after the sheet has opened and before a format is chosen, because the
    // request goes out on that choice.
    _api->on("GET", QStringLiteral("OS/TicketOS"), FakeApi::Reply::fail(QStringLiteral("fora")));
    clickButton(openDialog(), QStringLiteral("A4"));
    QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("Ocorreu um erro ao tentar compartilhar o PDF"));
    clickButton(openDialog(), QStringLiteral("OK"));
    QTRY_COMPARE(openDialog() ? openDialog()->objectName() : QString(), QStringLiteral("tipoImpressao"));
    clickButton(openDialog(), QStringLiteral("Fechar"));
    QTRY_VERIFY(!openDialog());
    // One request for "Térmica" and the failed one for "A4". Closing the sheet added none.
    QCOMPARE(_api->requestsTo(QStringLiteral("OS/TicketOS")).size(), 2);
}

void OsListTest::imprimirSemPdf()
{
    abrir();
    buscar();
    // A request that succeeds can still end without a PDF. It has a message of its own, different
    // from that of a failed request, and the user is not asked for a file name.
    _api->on("GET", QStringLiteral("OS/TicketOS"), FakeApi::Reply::ok(""));
    cartao(0)->findChild<QToolButton *>(QStringLiteral("imprimir"))->click();
    QTRY_VERIFY(openDialog());
    clickButton(openDialog(), QStringLiteral("A4"));
    QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("Pdf não encontrado"));
    QVERIFY(_save->proposed.isEmpty());
}

void OsListTest::compartilhar()
{
    abrir();
    buscar();
    cartao(0)->findChild<QToolButton *>(QStringLiteral("compartilhar"))->click();
    QTRY_VERIFY(openDialog());
    auto *d = openDialog();
    // The contact is fetched for the order's client, so the test waits for both fields before
    // reading them. They are told apart by position: e-mail first, telephone second.
    QTRY_COMPARE(d->findChildren<QLineEdit *>().size(), 2);
    const auto campos = d->findChildren<QLineEdit *>();
    QCOMPARE(_api->requestsTo(QStringLiteral("pessoas/Pessoas")).last().query, QByteArray("idCliente=101"));
    QCOMPARE(campos.at(0)->text(), QStringLiteral("maria@exemplo.com.br"));
    QCOMPARE(campos.at(1)->text(), QStringLiteral("(11) 98765-4321"));
    clickButton(d, QStringLiteral("Confirmar"));
    QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("OS compartilhada com sucesso!"));
    // The server expects an array even for a single order. The comparison is by bytes, so the
    // order of the keys counts too.
    QCOMPARE(_api->requestsTo(QStringLiteral("OS/TicketOS")).last().body,
             QByteArray(R"([{"idOs":42,"idFilial":11,"email":"maria@exemplo.com.br","telefone":"(11) 98765-4321"}])"));
}

void OsListTest::nfseDaOs()
{
    // With this provider the dialog offers the ISSQN list and no NBS list, as checked further
    // down, though the NBS codes are requested all the same.
    logarComProvedor(1);
    _api->on("GET", QStringLiteral("Impostos/Cnae"), FakeApi::Reply::ok(json::array({{{"idCnae", 1}, {"codigo", "9511800"}, {"descricao", "Reparação"}}})));
    _api->on("GET", QStringLiteral("Impostos/Issqn"), FakeApi::Reply::ok(json::array({{{"idRetaImpostoIssqnNfse", 2}, {"codIssqn", "14.01"}, {"descricao", "Conserto"}}})));
    _api->on("GET", QStringLiteral("Impostos/Nbs"), FakeApi::Reply::ok(json::array()));
    _api->on("GET", QStringLiteral("Impostos/CodTribNac"), FakeApi::Reply::ok(json::array()));
    _api->on("POST", QStringLiteral("Fiscal/EmitirNfse_OS"), FakeApi::Reply::ok(nullptr));
    abrir();
    buscar();
    cartao(0)->findChild<QToolButton *>(QStringLiteral("gerarNfse"))->click();
    QTRY_VERIFY(qobject_cast<GerarNfseOs *>(openDialog()));
    auto *d = qobject_cast<GerarNfseOs *>(openDialog());
    QTRY_COMPARE(d->lista(GerarNfseOs::cnae).size(), 1);
    QTRY_COMPARE(d->lista(GerarNfseOs::issqn).size(), 1);
    QCOMPARE(_api->requestsTo(QStringLiteral("Impostos/Nbs")).last().query, QByteArray("idFilial=11"));
    QVERIFY(d->findChild<QComboBox *>(QStringLiteral("issqn")));
    QVERIFY(!d->findChild<QComboBox *>(QStringLiteral("nbs")));
    // The currency sign is followed by a no-break space, which looks like an ordinary one in a
    // failure message.
    QCOMPARE(d->servicosTable->item(0, 2)->text(), QStringLiteral("R$\u00A01.234,50"));
    QCOMPARE(d->dataField->text(), QStringLiteral("15/12/2026"));
    // Ticks the second row alone, so the request must carry 4202 and leave 4201 out.
    d->servicosTable->item(1, 0)->setCheckState(Qt::Checked);
    auto *issqn = d->findChild<QComboBox *>(QStringLiteral("issqn"));
    issqn->setCurrentIndex(0);
    // setCurrentIndex() does not emit activated(), which QComboBox keeps for a choice made by the
    // user. The signal is sent by hand so that the dialog takes the code as chosen.
    Q_EMIT issqn->activated(0);
    QTest::keyClicks(d->celularField, QStringLiteral("119"));
    QTest::keyClicks(d->emailField, QStringLiteral("a@b"));
    clickButton(d, QStringLiteral("Gerar NFSe"));
    QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("Deseja gerar uma NFSe para essa OS ?"));
    clickButton(openDialog(), QStringLiteral("Confirmar"));
    QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("NFSe gerada com sucesso"));
    // Codes nobody chose go as null, and the start date gains milliseconds. The phone is read back
    // from its field, so the check holds whatever the field makes of the typed digits.
    QCOMPARE(_api->requestsTo(QStringLiteral("Fiscal/EmitirNfse_OS")).last().body,
             QByteArray(R"({"idOs":42,"idOsServicos":[4202],"issqn":"14.01","cnae":null,"codigoNbs":null,)"
                        R"("codigoNacionalTributacao":null,"dataInicioServico":"2026-12-15T10:30:00.000",)"
                        R"("emailEnvioNota":"a@b","WppEnvioNota":")") +
                 d->celularField->text().toUtf8() + "\"}");
    // "Fechar" on the success message closes the NFSe dialog as well and destroys it, so the plain
    // pointer d must not be used from here on.
    QPointer<QDialog> dialogo(d);
    clickButton(openDialog(), QStringLiteral("Fechar"));
    QTRY_VERIFY(!dialogo);
}

void OsListTest::nfseDaOsUmaVez_data()
{
    QTest::addColumn<bool>("esc");
    QTest::newRow("Esc") << true;
    QTest::newRow("clique fora") << false;
}

// The success message closed otherwise than by "Fechar" leaves the dialog open; the order's
// note is not asked for again, whatever changes in the dialog. A failed issue can be sent again.
void OsListTest::nfseDaOsUmaVez()
{
    QFETCH(bool, esc);
    logarComProvedor(1);
    for (const char *rota : {"Impostos/Cnae", "Impostos/Nbs", "Impostos/CodTribNac"})
        _api->on("GET", QString::fromLatin1(rota), FakeApi::Reply::ok(json::array()));
    _api->on("GET", QStringLiteral("Impostos/Issqn"),
             FakeApi::Reply::ok(json::array({{{"idRetaImpostoIssqnNfse", 2}, {"codIssqn", "14.01"}, {"descricao", "Conserto"}}})));
    // The first attempt is made to fail, and the reply is changed to success before the second.
    _api->on("POST", QStringLiteral("Fiscal/EmitirNfse_OS"), FakeApi::Reply::fail(QStringLiteral("fora do ar")));
    const auto posts = [this] { return _api->requestsTo(QStringLiteral("Fiscal/EmitirNfse_OS")).size(); };
    abrir();
    buscar();
    cartao(0)->findChild<QToolButton *>(QStringLiteral("gerarNfse"))->click();
    QTRY_VERIFY(qobject_cast<GerarNfseOs *>(openDialog()));
    // The dialog must survive several messages and vanish at the end, and a QPointer can show
    // both.
    QPointer<GerarNfseOs> d = qobject_cast<GerarNfseOs *>(openDialog());
    QTRY_COMPARE(d->lista(GerarNfseOs::issqn).size(), 1);
    d->servicosTable->item(0, 0)->setCheckState(Qt::Checked);
    auto *gerar = findButton(d, QStringLiteral("Gerar NFSe"));
    // Stops after confirming the question, because the outcome differs between the two calls.
    const auto gerarEConfirmar = [&] {
        QVERIFY(clickButton(d, QStringLiteral("Gerar NFSe")));
        QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("Deseja gerar uma NFSe para essa OS ?"));
        QVERIFY(clickButton(openDialog(), QStringLiteral("Confirmar")));
    };

    gerarEConfirmar();
    QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("Erro ao gerar NFSe"));
    QVERIFY(clickButton(openDialog(), QStringLiteral("OK")));
    QTRY_COMPARE(openDialog(), d.data());
    QVERIFY(settle());
    QVERIFY(gerar->isEnabled());

    _api->on("POST", QStringLiteral("Fiscal/EmitirNfse_OS"), FakeApi::Reply::ok(nullptr));
    gerarEConfirmar();
    QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("NFSe gerada com sucesso"));
    // The failed attempt and the successful one. This number must not grow any more.
    QCOMPARE(posts(), qsizetype(2));
    // Closes the success message by Esc or by a click outside it, according to the data row.
    QVERIFY(dismissOpenDialog(esc));
    QTRY_COMPARE(openDialog(), d.data());

    // Another start date, a code chosen, a code list loaded again after its register closed.
    QTest::mouseClick(d->dataField, Qt::LeftButton);
    QTRY_VERIFY(openDialog() && openDialog()->findChild<QCalendarWidget *>());
    openDialog()->findChild<QCalendarWidget *>()->setSelectedDate(QDate(2026, 12, 1));
    QVERIFY(clickButton(openDialog(), QStringLiteral("OK")));
    QTRY_COMPARE(d->dataField->text(), QStringLiteral("01/12/2026"));
    QTRY_COMPARE(openDialog(), d.data());
    // Opening and closing the register asks for this same route, so the test takes the count first
    // and waits for at least three more requests before it trusts that the list has been loaded
    // again.
    const auto issqns = _api->requestsTo(QStringLiteral("Impostos/Issqn")).size();
    d->findChild<QToolButton *>(QStringLiteral("issqnMais"))->click();
    QTRY_VERIFY(openDialog() && openDialog() != d);
    QVERIFY(clickButton(openDialog(), QStringLiteral("Fechar")));
    QTRY_COMPARE(openDialog(), d.data());
    QTRY_VERIFY(_api->requestsTo(QStringLiteral("Impostos/Issqn")).size() >= issqns + 3);
    QVERIFY(settle());
    auto *issqn = d->findChild<QComboBox *>(QStringLiteral("issqn"));
    issqn->setCurrentIndex(0);
    Q_EMIT issqn->activated(0);

    QVERIFY(!gerar->isEnabled());
    QTest::mouseClick(gerar, Qt::LeftButton);
    // Calls the dialog directly, past the disabled button, to show that the refusal does not rest
    // on the button alone.
    launch(d->gerar());
    QVERIFY(settle());
    QCOMPARE(openDialog(), d.data()); // not even the question
    QCOMPARE(posts(), qsizetype(2));
    QVERIFY(clickButton(d, QStringLiteral("Cancelar")));
    QTRY_VERIFY(!d);
}

void OsListTest::nfseDaOsChecagens_data()
{
    // The two texts carry decomposed accents (i + U+0301, c + U+0327), byte for byte.
    QTest::addColumn<bool>("comData");
    QTest::addColumn<QByteArray>("texto");
    // The literal is split after \x81 because a hex escape takes in every hex digit that follows,
    // and the "c" of "cio" is one. The "o" after \xa7 is not, so that part needs no split.
    QTest::newRow("order without an issue date: no start date")
        << false << QByteArray("Selecione uma data de ini\xcc\x81" "cio de servic\xcc\xa7o");
    QTest::newRow("start date, nothing ticked") << true << QByteArray("Selecione pelo menos um servic\xcc\xa7o");
}

void OsListTest::nfseDaOsChecagens()
{
    QFETCH(bool, comData);
    QFETCH(QByteArray, texto);
    logarComProvedor(1);
    for (const char *rota : {"Impostos/Cnae", "Impostos/Issqn", "Impostos/Nbs", "Impostos/CodTribNac"})
        _api->on("GET", QString::fromLatin1(rota), FakeApi::Reply::ok(json::array()));
    auto os = ordem(42, "Maria", json::array());
    // A null emission date leaves the start date field empty.
    if (!comData)
        os["dataEmissao"] = nullptr;
    _api->on("GET", QStringLiteral("OS/OS"), FakeApi::Reply::ok(json::array({os})));
    abrir();
    buscar();
    cartao(0)->findChild<QToolButton *>(QStringLiteral("gerarNfse"))->click();
    QTRY_VERIFY(qobject_cast<GerarNfseOs *>(openDialog()));
    auto *d = qobject_cast<GerarNfseOs *>(openDialog());
    QCOMPARE(d->dataField->text().isEmpty(), !comData);
    // No service is ticked in either row. The row without a date therefore also shows that the
    // date is checked before the services.
    clickButton(d, QStringLiteral("Gerar NFSe"));
    QTRY_VERIFY(openDialog() != d);
    // Compared as bytes, since composed and decomposed accents look alike on screen but are
    // different strings.
    QCOMPARE(messageOf(openDialog()).toUtf8(), texto);
    clickButton(openDialog(), QStringLiteral("OK"));
    QTRY_COMPARE(openDialog(), d);
    QVERIFY(_api->requestsTo(QStringLiteral("Fiscal/EmitirNfse_OS")).isEmpty());
}

void OsListTest::nfseFalhaDosCodigos_data()
{
    QTest::addColumn<QString>("caminho");
    QTest::addColumn<QString>("texto");
    // True where the failure takes the whole dialog away, as for CNAE and ISSQN. With NBS or the
    // national tax code the dialog stays open once the message is closed.
    QTest::addColumn<bool>("fecha");
    QTest::newRow("cnae") << "Impostos/Cnae" << "Ocorreu um erro ao tentar buscar os CNAEs" << true;
    QTest::newRow("issqn") << "Impostos/Issqn" << "Ocorreu um erro ao tentar buscar os ISSQNs" << true;
    QTest::newRow("nbs") << "Impostos/Nbs" << "Ocorreu um erro ao tentar buscar os NBSs" << false;
    QTest::newRow("codTribNac") << "Impostos/CodTribNac" << "Ocorreu um erro ao tentar buscar os Codigos de tributação nacional" << false;
}

void OsListTest::nfseFalhaDosCodigos()
{
    QFETCH(QString, caminho);
    QFETCH(QString, texto);
    QFETCH(bool, fecha);
    logarComProvedor(2);
    for (const auto *c : {"Impostos/Cnae", "Impostos/Issqn", "Impostos/Nbs", "Impostos/CodTribNac"})
        _api->on("GET", QString::fromLatin1(c), FakeApi::Reply::ok(json::array()));
    // Must come after the loop, which has just registered a good reply for this same route.
    _api->on("GET", caminho, FakeApi::Reply::fail(QStringLiteral("fora")));
    abrir();
    buscar();
    cartao(0)->findChild<QToolButton *>(QStringLiteral("gerarNfse"))->click();
    QTRY_COMPARE(messageOf(openDialog()), texto);
    clickButton(openDialog(), QStringLiteral("OK"));
    // The two macros expand to a single do-while statement, which is why the if and else hold
    // without braces.
    if (fecha)
        QTRY_VERIFY(!openDialog());
    else
        QTRY_VERIFY(qobject_cast<GerarNfseOs *>(openDialog()));
}

void OsListTest::visualizadorDeMidias()
{
    QStringList videos;
    // Puts a label where the player would be and notes the path of the file it was given, so that
    // the file can be checked while the page is shown and after it is left.
    MediaViewer::setVideoPlayerMakerForTesting([&videos](const QString &arquivo, QWidget *pai) {
        videos << arquivo;
        auto *w = new QLabel(QStringLiteral("video"), pai);
        w->setObjectName(QStringLiteral("playerDeTeste"));
        return w;
    });
    QWidget janela;
    janela.resize(800, 760);
    janela.show();
    // One page for each way of showing a medium: a picture, a PDF with broken contents, a video
    // and a type the viewer does not support.
    QList<Media> medias = {{png, QString(), QStringLiteral("image/png")},
                           {QString::fromLatin1(QByteArray("%PDF-1.4 quebrado").toBase64()), QString(), QStringLiteral("application/pdf")},
                           {QString::fromLatin1(QByteArray("mp4 bytes").toBase64()), QString(), QStringLiteral("video/mp4")},
                           {QStringLiteral("eA=="), QString(), QStringLiteral("text/plain")}};
    showMediaViewerModal(&janela, medias);
    QTRY_VERIFY(qobject_cast<MediaViewerModal *>(openDialog()));
    auto *v = qobject_cast<MediaViewerModal *>(openDialog());
    QCOMPARE(v->card()->width(), 720);
    QCOMPARE(v->contador()->text(), QStringLiteral("1 / 4"));
    QVERIFY(v->paginaAtual()->objectName() == QStringLiteral("vistaImagem"));
    QVERIFY(v->botaoAnterior()->isHidden());
    // From the first show, before any page change: the forward arrow at the right edge of the
    // pages, halfway down.
    auto *area = v->findChild<QWidget *>(QStringLiteral("paginasMedia"));
    QTRY_VERIFY(area->width() > 600);
    // right() is the last pixel inside the button. In an area 700 wide the last pixel is 699 and
    // the button ends at 695, which leaves four pixels free.
    QCOMPARE(v->botaoProximo()->geometry().right(), area->width() - 5);
    // One pixel either way is allowed for the rounding of the halves.
    QVERIFY(qAbs(v->botaoProximo()->geometry().center().y() - area->height() / 2) <= 1);
    QVERIFY(!grab(v, QStringLiteral("media_viewer_first_show")).isEmpty());
    // There is nothing before the first page, so the key must not even start the animation.
    QTest::keyClick(v, Qt::Key_Left);
    QCOMPARE(v->atual(), 0);
    QVERIFY(!v->animando());
    // The page turns over 300 ms: the counter follows once the pager settles.
    QElapsedTimer relogio;
    relogio.start();
    QTest::keyClick(v, Qt::Key_Right);
    QVERIFY(v->animando());
    QCOMPARE(v->contador()->text(), QStringLiteral("1 / 4"));
    QTRY_COMPARE(v->contador()->text(), QStringLiteral("2 / 4"));
    // Ten milliseconds less than the full turn, to allow for the precision of the timer.
    QVERIFY2(relogio.elapsed() >= 290, qPrintable(QString::number(relogio.elapsed())));
    // The position is measured in pages, so 1.0 is the second page exactly at rest.
    QCOMPARE(v->posicao(), 1.0);
    // A PDF that does not open is told on its page; the other pages keep working.
    QCOMPARE(qobject_cast<QLabel *>(v->paginaAtual())->text(), QStringLiteral("Não foi possível abrir o PDF"));
    QTest::keyClick(v, Qt::Key_Right);
    QTRY_COMPARE(v->atual(), 2);
    QTRY_VERIFY(v->paginaAtual()->findChild<QLabel *>(QStringLiteral("playerDeTeste")));
    QCOMPARE(videos.size(), 1);
    // The player gets a file on disk holding the decoded bytes, not the base64 text.
    QFile video(videos.first());
    QVERIFY(video.open(QIODevice::ReadOnly));
    QCOMPARE(video.readAll(), QByteArray("mp4 bytes"));
    // Closed before the page is left, since Windows would not let an open file be removed.
    video.close();
    // With Shift held the arrow is not a page turn.
    QTest::keyClick(v, Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(v->atual(), 2);
    QTest::keyClick(v, Qt::Key_Right);
    QTRY_COMPARE(v->atual(), 3);
    // Leaving the video page removes its file.
    QTRY_VERIFY(!QFile::exists(videos.first()));
    QCOMPARE(qobject_cast<QLabel *>(v->paginaAtual())->text(), QStringLiteral("Formato não suportado"));
    QVERIFY(v->botaoProximo()->isHidden());
    QVERIFY(!v->botaoAnterior()->isHidden());
    QTest::keyClick(v, Qt::Key_Right);
    QVERIFY(!v->animando());
    QCOMPARE(v->contador()->text(), QStringLiteral("4 / 4"));
    v->findChild<QToolButton *>(QStringLiteral("fecharMedia"))->click();
    QTRY_VERIFY(!openDialog());
}

void OsListTest::visualizadorPorTeclas_data()
{
    // These are object names, used to find the widget that receives the focus.
    QTest::addColumn<QString>("foco");
    QTest::newRow("fechar") << QStringLiteral("fecharMedia");
    QTest::newRow("anterior") << QStringLiteral("anterior");
    QTest::newRow("proximo") << QStringLiteral("proximo");
    QTest::newRow("foto") << QStringLiteral("vistaImagem");
}

// The arrow keys page the viewer whatever has the focus in it: a button would take them to
// move the focus, the picture to scroll.
void OsListTest::visualizadorPorTeclas()
{
    QFETCH(QString, foco);
    QWidget janela;
    auto *v = abrirTresFotos(janela);
    QVERIFY(v);
    auto focar = [&] {
        // The photos share one object name, so a search by name could return a page that is not in
        // view. The current page is taken instead.
        QWidget *w = foco == QStringLiteral("vistaImagem") ? v->paginaAtual() : v->findChild<QWidget *>(foco);
        QVERIFY(w && w->isVisible());
        w->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), w);
    };
    // The middle page is the one where both arrows are visible, and a hidden button could not take
    // the focus. The test comes back here before trying the other key.
    v->botaoProximo()->click();
    QTRY_COMPARE(v->atual(), 1);
    focar();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    QTRY_COMPARE(v->atual(), 0);
    QCOMPARE(v->contador()->text(), QStringLiteral("1 / 3"));
    v->botaoProximo()->click();
    QTRY_COMPARE(v->atual(), 1);
    focar();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QTRY_COMPARE(v->atual(), 2);
    QCOMPARE(v->contador()->text(), QStringLiteral("3 / 3"));
    QVERIFY(v->botaoProximo()->isHidden());
    // With a modifier held the keys are not the pager's.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left, Qt::ControlModifier);
    QVERIFY(!v->animando());
    QCOMPARE(v->atual(), 2);
}

void OsListTest::visualizadorArrastado()
{
    QWidget janela;
    auto *v = abrirTresFotos(janela);
    QVERIFY(v);
    auto *area = v->findChild<QWidget *>(QStringLiteral("paginasMedia"));
    QTRY_VERIFY(area->width() > 600);
    const int largura = area->width();

    // Dragged to the left by 40% of a page: the next page comes in and the pager settles on it.
    TestSupport::dragAcross(superficieDaPagina(v), -largura * 2 / 5);
    // Read straight after the release, before the pager settles, to show that the page followed
    // the pointer.
    QVERIFY(v->posicao() > 0.3);
    QTRY_COMPARE(v->atual(), 1);
    QCOMPARE(v->posicao(), 1.0);
    QCOMPARE(v->contador()->text(), QStringLiteral("2 / 3"));

    // A short drag springs back.
    TestSupport::dragAcross(superficieDaPagina(v), largura / 10);
    QTRY_VERIFY(!v->animando());
    QCOMPARE(v->atual(), 1);
    QCOMPARE(v->posicao(), 1.0);

    // To the right: the page before.
    TestSupport::dragAcross(superficieDaPagina(v), largura / 2);
    QTRY_COMPARE(v->atual(), 0);
    QVERIFY(v->botaoAnterior()->isHidden());
    // Nothing lies before the first page.
    TestSupport::dragAcross(superficieDaPagina(v), largura / 2);
    QTRY_VERIFY(!v->animando());
    QCOMPARE(v->atual(), 0);
    QCOMPARE(v->posicao(), 0.0);
    // An upright drag is no swipe.
    auto *pagina = superficieDaPagina(v);
    const QPoint c = pagina->rect().center();
    // Sent by hand because dragAcross() takes a horizontal distance. The pointer moves 30 pixels
    // to the left and 200 up, so the upright part clearly wins.
    QTest::mousePress(pagina, Qt::LeftButton, Qt::NoModifier, c);
    QTest::mouseMove(pagina, c + QPoint(-30, -200));
    QTest::mouseRelease(pagina, Qt::LeftButton, Qt::NoModifier, c + QPoint(-30, -200));
    QVERIFY(!v->animando());
    QCOMPARE(v->posicao(), 0.0);
}

void OsListTest::videoQueNaoAbre_data()
{
    QTest::addColumn<QString>("base64");
    QTest::addColumn<bool>("playerFalha");
    QTest::addColumn<QString>("registro");
    // The two rows fail at different stages: this text can't be decoded, so the log blames the
    // base64, while the next one decodes well and is refused by the player.
    QTest::newRow("texto que não é base64") << QStringLiteral("não é base64!") << false
                                           << QStringLiteral("Uncaught Error: Erro ao abrir o vídeo: o vídeo recebido não é um texto base64 válido");
    QTest::newRow("arquivo que o reprodutor recusa") << QString::fromLatin1(QByteArray("mp4 bytes").toBase64()) << true
                                                     << QStringLiteral("Uncaught Error: Erro ao abrir o vídeo: formato desconhecido");
}

// A video that cannot be prepared: told on its page and written to the log of uncaught errors.
void OsListTest::videoQueNaoAbre()
{
    QFETCH(QString, base64);
    QFETCH(bool, playerFalha);
    QFETCH(QString, registro);
    // Entries still waiting from earlier tests are written first and the file is removed after, so
    // that what is read at the end comes from this test.
    ErrorGuard::flushLog();
    QFile::remove(ErrorGuard::logFilePath());
    // Stays null until the viewer asks for a player, which is what the second row waits for.
    QPointer<QWidget> player;
    MediaViewer::setVideoPlayerMakerForTesting([&player](const QString &, QWidget *pai) {
        player = new QLabel(QStringLiteral("video"), pai);
        return player.data();
    });
    QWidget janela;
    janela.resize(1200, 800);
    janela.show();
    showMediaViewerModal(&janela, {{base64, QString(), QStringLiteral("video/mp4")}});
    QTRY_VERIFY(qobject_cast<MediaViewerModal *>(openDialog()));
    auto *v = qobject_cast<MediaViewerModal *>(openDialog());
    if (playerFalha) {
        QTRY_VERIFY(player);
        // The player reports a failure through this property. Its text must come out at the end of
        // the log entry, after "Erro ao abrir o vídeo: ".
        player->setProperty("falhaVideo", QStringLiteral("formato desconhecido"));
    }
    QTRY_VERIFY(v->paginaAtual()->findChild<QLabel *>(QStringLiteral("textoMedia")));
    // Both rows show the same text on the page; the cause appears in the log alone.
    QCOMPARE(v->paginaAtual()->findChild<QLabel *>(QStringLiteral("textoMedia"))->text(), QStringLiteral("Não foi possível abrir o vídeo"));
    ErrorGuard::flushLog(); // entries are written off the interface thread
    QFile log(ErrorGuard::logFilePath());
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString escrito = QString::fromUtf8(log.readAll());
    // The line break is part of the search, so the entry must end right after the cause.
    QVERIFY2(escrito.contains(registro + QStringLiteral("\n")), qPrintable(escrito));
}

// The class with Q_OBJECT is declared in this source file, so its generated moc code has to be
// included below it; without that the program would not link.
TARVICO_QTEST_MAIN(OsListTest)
#include "os_list_test.moc"
