#include "fake_save_file.h"
#include "pages/erp/encerrar_mdfe_modal.h"
#include "pages/erp/mdfe_list.h"
#include "platform/save_file_dialog.h"
#include "providers/app_controller.h"
#include "services/error_guard.h"
#include "services/file_output.h"
#include "test_support.h"
#include "widgets/bottom_sheet.h"
#include "widgets/filter_bar.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUrlQuery>

using namespace TestSupport;
using json = nlohmann::json;

namespace {

const std::string pdfBase64 = "JVBERi0xLjQKJU1ERkUK"; // "%PDF-1.4\n%MDFE\n"

// Builds one list entry the way the API wraps it, with the fields under "mdfe" beside two empty
// arrays. Keys in extra overwrite the defaults, so a nullptr there sends a JSON null and does not
// drop the key. The other values follow from id: 1 gives number 41, uuid "u-1" and chave "41261".
json mdfe(int id, json status, json extra = json::object())
{
    json m = {{"idMdfeNuvemFiscal", id},  {"uuidMdfe", "u-" + std::to_string(id)}, {"idOrg", 3}, {"idFilial", 11},
              {"dataRegistroBd", "2026-12-16T10:00:00"}, {"numeroMdFe", 40 + id}, {"chave", "4126" + std::to_string(id)},
              {"statusFinal", status}, {"dataEmissao", "2026-12-16T10:15:00"}, {"totVCarga", 1234.5},
              {"base64PdfDanfe", pdfBase64}, {"base64pdfEnceramento", pdfBase64}, {"base64pdfCancelamento", pdfBase64}};
    m.update(extra);
    return json{{"mdfe", m}, {"condutores", json::array()}, {"municipioDescarrega", json::array()}};
}

// A missing parent or label gives a marker text, so the caller's comparison fails with a readable
// value instead of dereferencing null.
QString texto(QWidget *raiz, const char *nome)
{
    auto *l = raiz ? raiz->findChild<QLabel *>(QString::fromLatin1(nome)) : nullptr;
    return l ? l->text() : QStringLiteral("<ausente>");
}

QList<std::optional<Mdfe>> formsAbertos;
// Finishes at once, which the page sees as a form opened and already closed. The search that
// follows a closed form therefore comes without any further action by the test.
QCoro::Task<> formDeTeste(QWidget *, std::optional<Mdfe> m)
{
    formsAbertos.append(std::move(m));
    co_return;
}

} // namespace

// Qt Test runs the private slots as tests, feeding a test from the slot of the same name ending in
// _data. The helpers sit in the plain private section so that they aren't run as tests themselves.
class MdfeListTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void primeiraBusca();
    void filtros();
    void paginaVaziaAvanca();
    void falhaMostrada();
    void cartoes();
    void botoesDoStatus_data();
    void botoesDoStatus();
    void baixarPdf_data();
    void baixarPdf();
    void editarEBuscaAoFechar();
    void cancelar_data();
    void cancelar();
    void cancelarFalha();
    void encerrar();
    void encerrarSemData();
    void encerrarFalhaESemEscolhas();
    void encerrarDispensada_data();
    void encerrarDispensada();
    void fixturesDaDemoLidas();

private:
    // Searches only. Cancelling uses the same path with DELETE, so the method has to be compared
    // too. Index 0 is the search made when the page opens.
    QList<FakeApi::Request> gets() const
    {
        QList<FakeApi::Request> out;
        for (const auto &r : _api->requestsTo(QStringLiteral("Fiscal/MDFe")))
            if (r.method == "GET")
                out << r;
        return out;
    }
    // The cancellations, told from searches by their method alone.
    QList<FakeApi::Request> deletes() const
    {
        QList<FakeApi::Request> out;
        for (const auto &r : _api->requestsTo(QStringLiteral("Fiscal/MDFe")))
            if (r.method == "DELETE")
                out << r;
        return out;
    }
    // Opens the page with lista as the answer to page 1. The list is stored before the page is
    // built because the handler from init() reads _pagina1 when the request arrives. Returning
    // only once pagina() is 1 means the first search has been answered, so cards can be used
    // straight away and gets() starts at one.
    void abrir(json lista = json::array())
    {
        _pagina1 = std::move(lista);
        _list = new MdfeList();
        _list->resize(1000, 700);
        _list->show();
        QVERIFY(QTest::qWaitForWindowExposed(_list));
        QTRY_COMPARE(_list->pagina(), 1);
    }
    // An index past the end gives null, which clicar() and texto() both check for.
    QWidget *cartao(int i) const { return _list->lista()->cartoes().value(i); }
    // Finds the button by object name inside card i, so equal buttons on other cards don't
    // interfere. If it isn't there, the name looked for becomes the failure message.
    void clicar(int i, const char *nome)
    {
        auto *b = cartao(i) ? cartao(i)->findChild<QAbstractButton *>(QString::fromLatin1(nome)) : nullptr;
        QVERIFY2(b, nome);
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // Goes through both steps of a cancellation: the question, then the reason. Both dialogs have
    // a "Confirmar" button, so the text box is what shows that the second one has come up. Without
    // that wait the reason could be typed while the question is still open.
    void responderMotivo(const QString &motivo)
    {
        QTRY_VERIFY(openDialog());
        QCOMPARE(messageOf(openDialog()), QStringLiteral("Deseja realmente cancelar a MdFe ?"));
        QVERIFY(clickButton(openDialog(), QStringLiteral("Confirmar")));
        QTRY_VERIFY(openDialog() && openDialog()->findChild<QPlainTextEdit *>());
        QTest::keyClicks(openDialog()->findChild<QPlainTextEdit *>(), motivo);
        QVERIFY(clickButton(openDialog(), QStringLiteral("Confirmar")));
    }
    // Waits for a dialog with the given object name, which separates an error from a success, and
    // returns its text. On a timeout it returns a marker, so the comparison in the test fails and
    // shows that no such dialog came.
    QString esperarMensagem(const char *objeto)
    {
        if (!QTest::qWaitFor([&] { return openDialog() && openDialog()->objectName() == QLatin1String(objeto); }))
            return QStringLiteral("<sem diálogo>");
        return messageOf(openDialog());
    }
    // Confirms the closing question and waits for the closing sheet's UFs.
    EncerrarMdfeModal *abrirEncerrar();

    std::unique_ptr<FakeApi> _api;
    // The page has no parent, so cleanup() deletes it. The pointer is null in a test that never
    // opens the page, and deleting null does nothing.
    QPointer<MdfeList> _list;
    // Read anew by the GET handler at each request for page 1, so a repeated search gets the same
    // list.
    json _pagina1 = json::array();
    // Shared with SaveFileDialog: a test sets the path to answer with and reads back the file
    // names proposed.
    std::shared_ptr<FakeSaveFile> _salvar;
};

// Runs before every test and every data row, so no request, form or file name carries over from
// the one before.
void MdfeListTest::init()
{
    resetState();
    setLoggedIn();
    _api = std::make_unique<FakeApi>();
    QVERIFY(_api->start());
    // Only page 1 has content. Later pages answer null rather than an empty array, and
    // paginaVaziaAvanca() relies on the page accepting both.
    _api->on("GET", QStringLiteral("Fiscal/MDFe"), [this](const FakeApi::Request &r) {
        const bool primeira = QUrlQuery(QString::fromLatin1(r.query)).queryItemValue(QStringLiteral("pagina")) == QStringLiteral("1");
        return FakeApi::Reply::ok(primeira ? _pagina1 : json(nullptr));
    });
    _api->on("DELETE", QStringLiteral("Fiscal/MDFe"), FakeApi::Reply::ok(true));
    _api->on("GET", QStringLiteral("pessoas/ListaUfs"), FakeApi::Reply::ok(json::parse(R"([{"idUf": 35, "uf": "SP"}, {"idUf": 41, "uf": "PR"}])")));
    // Each UF has exactly one city with its own id, so a test can tell which UF the city list
    // belongs to. Any query other than "uf=SP" gets Curitiba.
    _api->on("GET", QStringLiteral("pessoas/ListaCidades"), [](const FakeApi::Request &r) {
        const bool sp = r.query == "uf=SP";
        return FakeApi::Reply::ok(sp ? json::parse(R"([{"idCidade": 3550308, "cidade": "São Paulo"}])")
                                     : json::parse(R"([{"idCidade": 4106902, "cidade": "Curitiba"}])"));
    });
    _api->on("GET", QStringLiteral("Fiscal/EncerarMDFe"), FakeApi::Reply::ok(true));
    formsAbertos.clear();
    MdfeList::setAbrirMdfeForm(&formDeTeste);
    _salvar = std::make_shared<FakeSaveFile>();
    SaveFileDialog::setForTesting(_salvar);
}

void MdfeListTest::cleanup()
{
    // Closes whatever a test left open, the front dialog first. The closing sheet goes through its
    // own Cancelar button, the others are ended directly. Events are processed after each one so
    // that code waiting on the dialog can go on while the page still exists.
    while (auto *d = openDialog()) {
        if (d->findChild<EncerrarMdfeModal *>())
            clickButton(d, QStringLiteral("Cancelar"));
        else
            d->done(0);
        QCoreApplication::processEvents();
    }
    delete _list;
    // Carries out pending deleteLater() calls now, since control hasn't gone back to an event loop
    // that would do it. The fake API is released last, after the page that talks to it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    MdfeList::setAbrirMdfeForm({});
    SaveFileDialog::setForTesting({});
    _api.reset();
}

// Opening the page searches without a click, with branch 11 and today as both ends of the period.
void MdfeListTest::primeiraBusca()
{
    abrir();
    QCOMPARE(gets().size(), 1);
    const QString hoje = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    QCOMPARE(QString::fromLatin1(gets().at(0).query),
             QStringLiteral("pagina=1&unico=false&idFiliaisIN=11&dataEmissaoDe=") + hoje + QStringLiteral("&dataEmissaoAte=") + hoje);
}

// Text typed into a filter is percent-encoded: "41&26" goes out as 41%2626, so the ampersand can't
// start a new parameter, and "4 1" as 4%201. With no branch selected, idFiliaisIN is left out
// altogether instead of being sent empty.
void MdfeListTest::filtros()
{
    abrir();
    QTest::keyClicks(_list->findChild<QLineEdit *>(QStringLiteral("filtroNumero")), QStringLiteral("4 1"));
    QTest::keyClicks(_list->findChild<QLineEdit *>(QStringLiteral("filtroChave")), QStringLiteral("41&26"));
    _list->filtros()->setPeriodo(QDate(2024, 2, 1), QDate(2024, 2, 29));
    _list->filtros()->setFiliaisSelecionadas({});
    QCOMPARE(gets().size(), 1); // a filter alone never searches
    QTest::mouseClick(_list->findChild<QToolButton *>(QStringLiteral("buscar")), Qt::LeftButton);
    QTRY_COMPARE(gets().size(), 2);
    QCOMPARE(gets().at(1).query,
             QByteArray("pagina=1&unico=false&dataEmissaoDe=2024-02-01&dataEmissaoAte=2024-02-29&chaveNFCe=41%2626&numero=4%201"));
}

// An answer without manifests still counts as a page read, whether it is [] (page 1) or null
// (pages 2 and 3). Each wait lets one load finish before the next is asked for.
void MdfeListTest::paginaVaziaAvanca()
{
    abrir();
    QCOMPARE(_list->pagina(), 1);
    _list->_loadMore();
    QTRY_COMPARE(_list->pagina(), 2);
    _list->_loadMore();
    QTRY_COMPARE(_list->pagina(), 3);
    QStringList paginas;
    for (const auto &r : gets())
        paginas << QUrlQuery(QString::fromLatin1(r.query)).queryItemValue(QStringLiteral("pagina"));
    QCOMPARE(paginas, (QStringList{"1", "2", "3"}));
}

// Builds the page by itself because abrir() waits for page 1 to be counted. The failing answer has
// to be in place before the page exists, since it searches on opening. Registering the path again
// replaces the answer, which is how the retry succeeds.
void MdfeListTest::falhaMostrada()
{
    _api->on("GET", QStringLiteral("Fiscal/MDFe"), FakeApi::Reply::fail(QStringLiteral("fora do ar")));
    _list = new MdfeList();
    _list->resize(1000, 700);
    _list->show();
    QTRY_VERIFY(!_list->lista()->erro().isEmpty());
    QVERIFY(!_list->carregando());
    // The failure is shown in place of the cards, with a retry.
    auto *mensagem = _list->findChild<QLabel *>(QStringLiteral("mensagemErro"));
    QVERIFY(mensagem && mensagem->isVisible());
    QVERIFY(mensagem->text().contains(QStringLiteral("fora do ar")));
    auto *deNovo = findButton(_list, QStringLiteral("Tentar novamente"));
    QVERIFY(deNovo && deNovo->isVisible());
    _api->on("GET", QStringLiteral("Fiscal/MDFe"), FakeApi::Reply::ok(json::array({mdfe(1, "Autorizado")})));
    QTest::mouseClick(deNovo, Qt::LeftButton);
    QTRY_COMPARE(_list->mdfes().size(), 1);
}

void MdfeListTest::cartoes()
{
    const std::string chave44 = "41261211222333000181580010000000411000000410";
    // The second entry has its fields set to null, to check the text shown in place of each
    // missing value. The "Nº Local" line comes from idMdfeNuvemFiscal, not from numeroMdFe, hence
    // 1 beside 41 on the first card.
    abrir(json::array({mdfe(1, "Autorizado", {{"chave", chave44}}),
                       mdfe(2, nullptr, {{"idMdfeNuvemFiscal", nullptr}, {"numeroMdFe", nullptr}, {"chave", nullptr},
                                         {"dataEmissao", nullptr}, {"totVCarga", nullptr}})}));
    QCOMPARE(_list->lista()->cartoes().size(), 2);
    QCOMPARE(texto(cartao(0), "numero"), QStringLiteral("Nº: 41"));
    QCOMPARE(texto(cartao(0), "numeroLocal"), QStringLiteral("Nº Local: 1"));
    QCOMPARE(texto(cartao(0), "status"), QStringLiteral("Status: Autorizado"));
    QCOMPARE(texto(cartao(0), "chave"), QStringLiteral("Chave: 41261211222333000181580010000000411000000410"));
    // The 44 digits break inside rather than run past the card's edge.
    auto *linhaChave = cartao(0)->findChild<QLabel *>(QStringLiteral("chave"));
    QTRY_VERIFY(linhaChave->height() >= 2 * linhaChave->fontMetrics().height());
    QVERIFY(linhaChave->geometry().right() <= cartao(0)->contentsRect().right());
    QCOMPARE(texto(cartao(0), "dataEmissao"), QStringLiteral("Data Emissão: 16/12/2026"));
    QCOMPARE(texto(cartao(0), "total"), QStringLiteral("Total: R$ 1234,50"));
    QCOMPARE(texto(cartao(1), "numero"), QStringLiteral("Nº: Não encontrado"));
    QCOMPARE(texto(cartao(1), "numeroLocal"), QStringLiteral("Nº Local: Não encontrado"));
    QCOMPARE(texto(cartao(1), "status"), QStringLiteral("Status: Não Emitida"));
    QCOMPARE(texto(cartao(1), "chave"), QStringLiteral("Chave: Chave não encontrado"));
    QCOMPARE(texto(cartao(1), "dataEmissao"), QStringLiteral("Data Emissão: Data nao encontrada"));
    QCOMPARE(texto(cartao(1), "total"), QStringLiteral("Total: R$ Valor não encontrado"));
    grab(_list, QStringLiteral("mdfe_list"));
}

// The buttons are listed in the order they sit in the card, and the order counts in the
// comparison. Status is matched by exact spelling: "AUTORIZADO" and unknown values give no
// buttons, while null, a manifest not yet issued, gives only editar.
void MdfeListTest::botoesDoStatus_data()
{
    QTest::addColumn<json>("status");
    QTest::addColumn<QStringList>("botoes");
    QTest::newRow("issued") << json("Autorizado") << QStringList{"baixarPdf", "encerrar", "cancelar"};
    QTest::newRow("closed") << json("Encerrado") << QStringList{"baixarPdf"};
    QTest::newRow("cancelled") << json("Cancelado") << QStringList{"baixarPdf"};
    QTest::newRow("kept") << json(nullptr) << QStringList{"editar"};
    QTest::newRow("other letter case") << json("AUTORIZADO") << QStringList{};
    QTest::newRow("rejected") << json("Rejeitado") << QStringList{};
}

void MdfeListTest::botoesDoStatus()
{
    QFETCH(json, status);
    QFETCH(QStringList, botoes);
    abrir(json::array({mdfe(1, status)}));
    QStringList achados;
    // Takes every button in the card, so an extra one fails the test just as a missing one does.
    for (auto *b : cartao(0)->findChildren<QAbstractButton *>()) {
        achados << b->objectName();
        QVERIFY(!b->accessibleName().isEmpty());
    }
    QCOMPARE(achados, botoes);
}

// chave is the JSON key that holds the PDF for that status. The 41 in the file names is the
// manifest number, 40 + id.
void MdfeListTest::baixarPdf_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("chave");
    QTest::addColumn<QString>("nome");
    QTest::newRow("issued") << "Autorizado" << "base64PdfDanfe" << "MdFe_41.pdf";
    QTest::newRow("closed") << "Encerrado" << "base64pdfEnceramento" << "MdFe_enceramento_41.pdf";
    QTest::newRow("cancelled") << "Cancelado" << "base64pdfCancelamento" << "MdFe_cancelamento_41.pdf";
}

void MdfeListTest::baixarPdf()
{
    QFETCH(QString, status);
    QFETCH(QString, chave);
    QFETCH(QString, nome);
    QTemporaryDir dir;
    _salvar->answer = dir.filePath(QStringLiteral("salvo.pdf"));
    // Only the key of this status holds the PDF.
    json extra = {{"base64PdfDanfe", nullptr}, {"base64pdfEnceramento", nullptr}, {"base64pdfCancelamento", nullptr}};
    extra[chave.toStdString()] = pdfBase64;
    // The second manifest is the reverse of the first: only its own status's key is null, and the
    // other two still hold a PDF. The error expected for it shows that the page doesn't fall back
    // on another status's document.
    abrir(json::array({mdfe(1, status.toStdString(), extra), mdfe(2, status.toStdString(), {{chave.toStdString(), nullptr}})}));
    clicar(0, "baixarPdf");
    QTRY_COMPARE(_salvar->proposed, QStringList{nome});
    QFile f(*_salvar->answer);
    QTRY_VERIFY(f.exists());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("%PDF-1.4\n%MDFE\n"));
    clicar(1, "baixarPdf");
    QCOMPARE(esperarMensagem("errorModal"), QStringLiteral("Pdf da nota não encontrado!"));
    // Still one proposal, so the missing PDF was noticed before the save dialog was asked for.
    QCOMPARE(_salvar->proposed.size(), 1);
}

// Editing hands the form the card's manifest, and the new button hands it nothing. Each closed
// form brings one more search, so the count goes from 1 to 2 to 3. The second search is awaited
// before the next click to keep the two rounds apart.
void MdfeListTest::editarEBuscaAoFechar()
{
    abrir(json::array({mdfe(1, nullptr, {{"uuidMdfeLocal", "loc-1"}})}));
    clicar(0, "editar");
    QTRY_COMPARE(formsAbertos.size(), 1);
    QVERIFY(formsAbertos.at(0));
    QCOMPARE(formsAbertos.at(0)->uuidMdfeLocal, std::optional<QString>(QStringLiteral("loc-1")));
    QTRY_COMPARE(gets().size(), 2);
    QTest::mouseClick(_list->findChild<QToolButton *>(QStringLiteral("novaMdfe")), Qt::LeftButton);
    QTRY_COMPARE(formsAbertos.size(), 2);
    QVERIFY(!formsAbertos.at(1));
    QTRY_COMPARE(gets().size(), 3);
}

// The two reasons lie on either side of the limit of 15. Both end in a space that counts: "carga
// desfeit " is 14 characters and is refused, "carga desfeita " is 15 and passes. Trimming before
// counting would make the second row fail.
void MdfeListTest::cancelar_data()
{
    QTest::addColumn<QString>("motivo");
    QTest::addColumn<bool>("aceito");
    QTest::newRow("14") << QStringLiteral("carga desfeit ") << false;
    QTest::newRow("15") << QStringLiteral("carga desfeita ") << true;
}

void MdfeListTest::cancelar()
{
    QFETCH(QString, motivo);
    QFETCH(bool, aceito);
    abrir(json::array({mdfe(7, "Autorizado")}));
    clicar(0, "cancelar");
    responderMotivo(motivo);
    if (!aceito) {
        QCOMPARE(esperarMensagem("errorModal"), QStringLiteral("O motivo de cancelamento deve ter no minimo 15 caracteres!"));
        QVERIFY(deletes().isEmpty());
        return;
    }
    QCOMPARE(esperarMensagem("successModal"), QStringLiteral("MDFe cancelada com sucesso!"));
    QCOMPARE(deletes().size(), 1);
    // The data travels in the query and the body is an empty object. The reason's trailing space
    // is sent too, as the last %20.
    QCOMPARE(QString::fromLatin1(deletes().at(0).query), QStringLiteral("idFilial=11&uuid=u-7&justificativa=carga%20desfeita%20"));
    QCOMPARE(deletes().at(0).body, QByteArray("{}"));
    QTRY_COMPARE(gets().size(), 2); // searched again
}

// The user sees a fixed message, not the API's own "prazo vencido". A failed cancellation changes
// nothing, so the list isn't searched again.
void MdfeListTest::cancelarFalha()
{
    abrir(json::array({mdfe(7, "Autorizado")}));
    _api->on("DELETE", QStringLiteral("Fiscal/MDFe"), FakeApi::Reply::fail(QStringLiteral("prazo vencido")));
    clicar(0, "cancelar");
    responderMotivo(QStringLiteral("carga devolvida ao remetente"));
    QCOMPARE(esperarMensagem("errorModal"), QStringLiteral("Erro ao cancelar MDFe"));
    QCOMPARE(gets().size(), 1);
}

// Gives null if no question appears, if its wording differs, or if the sheet never comes, so
// callers check the result before using it. The wait also covers the loading of the UFs, because
// callers choose one right away.
EncerrarMdfeModal *MdfeListTest::abrirEncerrar()
{
    clicar(0, "encerrar");
    if (!QTest::qWaitFor([] { return openDialog() != nullptr; }))
        return nullptr;
    if (messageOf(openDialog()) != QStringLiteral("Deseja realmente encerar a MdFe ?"))
        return nullptr;
    clickButton(openDialog(), QStringLiteral("Confirmar"));
    EncerrarMdfeModal *modal = nullptr;
    (void)QTest::qWaitFor([&] { return openDialog() && (modal = openDialog()->findChild<EncerrarMdfeModal *>()) && !modal->carregandoUfs(); });
    return modal;
}

void MdfeListTest::encerrar()
{
    abrir(json::array({mdfe(7, "Autorizado")}));
    auto *modal = abrirEncerrar();
    QVERIFY(modal);
    // Kept because openDialog() will return the date picker or a message while those are in front
    // of the sheet.
    QWidget *sheet = openDialog();
    QCOMPARE(texto(modal, "tituloEncerrar"), QStringLiteral("Encerar MDFe"));
    auto *uf = modal->findChild<QComboBox *>(QStringLiteral("uf"));
    QCOMPARE(uf->count(), 2);
    uf->setCurrentIndex(uf->findText(QStringLiteral("PR")));
    // setCurrentIndex() doesn't emit activated(), which Qt keeps for a choice made by the user, so
    // the test emits it.
    Q_EMIT uf->activated(uf->currentIndex());
    auto *cidade = modal->findChild<QComboBox *>(QStringLiteral("municipio"));
    QTRY_COMPARE(cidade->count(), 1);
    cidade->setCurrentIndex(0);
    Q_EMIT cidade->activated(0);
    QCOMPARE(modal->idCidade(), std::optional<int>(4106902));
    // Another UF: the city chosen goes.
    uf->setCurrentIndex(uf->findText(QStringLiteral("SP")));
    Q_EMIT uf->activated(uf->currentIndex());
    // Checked without waiting: the city goes as soon as the UF changes, before the new cities
    // arrive. Otherwise a city of PR could be sent together with SP.
    QVERIFY(!modal->idCidade());
    // Waits for the name, not the count, since both UFs have one city and the count would be 1
    // with the old list as well.
    QTRY_COMPARE(cidade->itemText(0), QStringLiteral("São Paulo"));
    cidade->setCurrentIndex(0);
    Q_EMIT cidade->activated(0);

    QTest::mouseClick(modal->findChild<QLineEdit *>(QStringLiteral("dataEncerramento")), Qt::LeftButton);
    QTRY_VERIFY(openDialog() && openDialog()->objectName() == QStringLiteral("seletorData"));
    auto *calendario = openDialog()->findChild<QCalendarWidget *>();
    QCOMPARE(calendario->selectedDate(), QDate::currentDate());
    QCOMPARE(calendario->maximumDate(), QDate(2100, 1, 1));
    calendario->setSelectedDate(QDate(2025, 3, 5));
    QVERIFY(clickButton(openDialog(), QStringLiteral("OK")));
    // The field shows day and month without leading zeros, while the request below carries the
    // same day as 2025-03-05 with a midnight time.
    QTRY_COMPARE(modal->findChild<QLineEdit *>(QStringLiteral("dataEncerramento"))->text(), QStringLiteral("5/3/2025"));
    grab(sheet, QStringLiteral("mdfe_encerrar"));

    QVERIFY(clickButton(sheet, QStringLiteral("Confirmar")));
    QCOMPARE(esperarMensagem("successModal"), QStringLiteral("MDFe encerrada com sucesso!"));
    const auto pedidos = _api->requestsTo(QStringLiteral("Fiscal/EncerarMDFe"));
    QCOMPARE(pedidos.size(), 1);
    QCOMPARE(pedidos.at(0).query,
             QByteArray("idFilial=11&uuid=u-7&uf=SP&idMunicipio=3550308&dataEnceramento=2025-03-05%2000%3A00%3A00.000"));
    QTRY_COMPARE(gets().size(), 2); // the sheet closed: searched again
}

// The date is optional, unlike the UF and city, which encerrarFalhaESemEscolhas() shows to be
// required.
void MdfeListTest::encerrarSemData()
{
    abrir(json::array({mdfe(7, "Autorizado")}));
    auto *modal = abrirEncerrar();
    QVERIFY(modal);
    QWidget *sheet = openDialog();
    modal->escolherUf(QStringLiteral("SP"));
    auto *cidade = modal->findChild<QComboBox *>(QStringLiteral("municipio"));
    QTRY_COMPARE(cidade->count(), 1);
    cidade->setCurrentIndex(0);
    Q_EMIT cidade->activated(0);
    QCOMPARE(modal->findChild<QLineEdit *>(QStringLiteral("dataEncerramento"))->text(), QString());
    // No day picked: the manifest is closed all the same, the day sent as the word null.
    QVERIFY(clickButton(sheet, QStringLiteral("Confirmar")));
    QCOMPARE(esperarMensagem("successModal"), QStringLiteral("MDFe encerrada com sucesso!"));
    const auto pedidos = _api->requestsTo(QStringLiteral("Fiscal/EncerarMDFe"));
    QCOMPARE(pedidos.size(), 1);
    QCOMPARE(pedidos.at(0).query, QByteArray("idFilial=11&uuid=u-7&uf=SP&idMunicipio=3550308&dataEnceramento=null"));
    QTRY_COMPARE(gets().size(), 2);
}

void MdfeListTest::encerrarDispensada_data()
{
    QTest::addColumn<QString>("gesto");
    QTest::newRow("Esc") << "esc";
    QTest::newRow("click outside") << "fora";
    QTest::newRow("drag down") << "arrastar";
}

// Dismissing the sheet by any of the three gestures must act like Cancelar: no closing request
// goes out, yet the list is searched again.
void MdfeListTest::encerrarDispensada()
{
    QFETCH(QString, gesto);
    abrir(json::array({mdfe(7, "Autorizado")}));
    QVERIFY(abrirEncerrar());
    auto *sheet = qobject_cast<BottomSheet *>(openDialog());
    QVERIFY(sheet);
    // The dialog may be deleted once it closes, so the wait further down accepts either a cleared
    // pointer or a hidden window.
    QPointer<QDialog> aberta(sheet);
    if (gesto == QLatin1String("esc")) {
        QTest::keyClick(sheet, Qt::Key_Escape);
    } else if (gesto == QLatin1String("fora")) {
        // The dimmed strip above the sheet.
        QVERIFY(sheet->card()->geometry().top() > 10);
        // The point is 5 pixels from the top, and the check before it makes sure the card starts
        // below 10, so the tap lands outside the card.
        tapOutside(sheet, QPoint(sheet->width() / 2, 5));
    } else {
        // The handle on its top edge, pulled down most of the sheet's height.
        QWidget *alca = sheet->dragHandle();
        QVERIFY(alca);
        const QPoint inicio = alca->mapTo(sheet, alca->rect().center());
        const int dy = sheet->card()->height() * 2 / 3;
        // Points are kept in the sheet's coordinates and converted to the handle's at each event.
        // If the handle moves with the drag, the pointer still travels the full distance: for a
        // card 600 high, 200 and then 400 pixels below the start.
        const auto naAlca = [&](int y) { return alca->mapFrom(sheet, inicio + QPoint(0, y)); };
        QTest::mousePress(alca, Qt::LeftButton, {}, naAlca(0));
        QTest::mouseMove(alca, naAlca(dy / 2));
        QTest::mouseMove(alca, naAlca(dy));
        QTest::mouseRelease(alca, Qt::LeftButton, {}, naAlca(dy));
    }
    QTRY_VERIFY(!aberta || !aberta->isVisible());
    QTRY_COMPARE(gets().size(), 2); // however it closed, the list searches again
    QVERIFY(_api->requestsTo(QStringLiteral("Fiscal/EncerarMDFe")).isEmpty());
    QVERIFY(!openDialog());
}

// Covers two refusals in one sheet: first by the sheet itself, for lack of a UF and city, then by
// the API. After each message the same sheet must be in front again.
void MdfeListTest::encerrarFalhaESemEscolhas()
{
    abrir(json::array({mdfe(7, "Autorizado")}));
    _api->on("GET", QStringLiteral("Fiscal/EncerarMDFe"), FakeApi::Reply::fail(QStringLiteral("fora do prazo")));
    auto *modal = abrirEncerrar();
    QVERIFY(modal);
    QWidget *sheet = openDialog();
    QVERIFY(clickButton(sheet, QStringLiteral("Confirmar")));
    QCOMPARE(esperarMensagem("errorModal"), QStringLiteral("É nescessario adicionar o estado e cidade do encerramento"));
    clickButton(openDialog(), QStringLiteral("OK"));
    QTRY_COMPARE(openDialog(), sheet);
    modal->escolherUf(QStringLiteral("SP"));
    auto *cidade = modal->findChild<QComboBox *>(QStringLiteral("municipio"));
    QTRY_COMPARE(cidade->count(), 1);
    Q_EMIT cidade->activated(0);
    // Started without being awaited, because the test has to go on and press OK in the picker that
    // this call waits for.
    launch(modal->escolherData());
    QTRY_VERIFY(openDialog() && openDialog()->objectName() == QStringLiteral("seletorData"));
    // No day is picked here, so OK takes the one already selected in the calendar.
    QVERIFY(clickButton(openDialog(), QStringLiteral("OK")));
    QTRY_VERIFY(modal->data());
    QVERIFY(clickButton(sheet, QStringLiteral("Confirmar")));
    QCOMPARE(esperarMensagem("errorModal"), QStringLiteral("Erro ao encerrar MDFe"));
    clickButton(openDialog(), QStringLiteral("OK"));
    // The sheet stays with its choices for another try; nothing was searched again.
    QTRY_COMPARE(openDialog(), sheet);
    QCOMPARE(modal->uf(), std::optional<QString>(QStringLiteral("SP")));
    QCOMPARE(modal->idCidade(), std::optional<int>(3550308));
    QCOMPARE(gets().size(), 1);
    // The search is tied to the sheet closing, not to a successful request, so leaving with
    // Cancelar after a failure still brings the second one.
    QVERIFY(clickButton(sheet, QStringLiteral("Cancelar")));
    QTRY_COMPARE(gets().size(), 2);
}

void MdfeListTest::fixturesDaDemoLidas()
{
    // What the demo API serves must read, or `./dev run` has no manifest to walk.
    const QString dir = QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../tools/demo_api/fixtures/");
    // __FILE__ can be a relative path, which then doesn't lead to the source tree from the
    // directory the test runs in.
    if (!QFileInfo::exists(dir))
        QSKIP("source tree not found from this build (relative __FILE__)");
    QFile f(dir + QStringLiteral("Fiscal/MDFe.GET.json"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QStringList status;
    for (const auto &item : json::parse(f.readAll().toStdString())) {
        const auto m = Mdfe::fromJson(item);
        // "-" stands for a manifest without a status. The fixtures need at least one of these and
        // one "Autorizado", so that both the editing and the issued paths can be walked.
        status << m.statusFinal.value_or(QStringLiteral("-"));
        // Both fallbacks end in empty bytes, so a missing PDF and one that can't be decoded fail
        // the same check on the "%PDF-" header.
        if (m.statusFinal == QStringLiteral("Autorizado"))
            QVERIFY(FileOutput::fromBase64(m.base64PdfDanfe.value_or(QString())).value_or(QByteArray()).startsWith("%PDF-"));
    }
    QVERIFY(status.contains(QStringLiteral("Autorizado")));
    QVERIFY(status.contains(QStringLiteral("-")));
}

// The class with Q_OBJECT is defined in this .cpp, so the code moc generates for it has to be
// included after the definition.
TARVICO_TEST_MAIN(MdfeListTest)
#include "mdfe_list_test.moc"
