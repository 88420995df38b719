/*
 * Drives the NfceList page against a fake HTTP API and checks the requests it sends, the cards and
 * total it shows, and its dialogs for sharing and cancelling. init logs in and registers default
 * replies; a case then calls abrir, which shows the page and waits for its first search. The GET
 * handler reads _resposta when a request arrives, so a case can change that field and search
 * again. Replies come through the event loop, hence the QTRY macros. cleanup closes dialogs and
 * deletes the page while the API still runs. The last case uses no page and reads demo fixtures
 * from the source tree.
 */
#include "models/produto.h"
#include "pages/erp/nfce_list.h"
#include "providers/app_controller.h"
#include "services/file_output.h"
#include "test_support.h"
#include "widgets/filter_bar.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>
#include <QUrlQuery>

using namespace TestSupport;
using json = nlohmann::json;

namespace {

// Given to each receipt that nfce() builds, so sharing finds a PDF unless a case overrides the
// field with null.
const std::string pdfBase64 = "JVBERi0xLjQKJU5GQ0UK";

// Builds one receipt as the API would send it. The key and the uuid follow from the id: id 7 gives
// chave "35267" and uuid "uuid-7". Number, status and total are json values so that a case can
// pass null for them.
json nfce(int id, json numero, json status, json total, json extra = json::object())
{
    json n = {{"idNfce", id},          {"idOrganizacao", 3},        {"idFilial", 11},
              {"numeroNfce", numero},  {"chave", "3526" + std::to_string(id)}, {"dataEmissao", "2026-12-16T10:15:00"},
              {"uuidNfce", "uuid-" + std::to_string(id)}, {"valorTotalNota", total}, {"statusFinal", status},
              {"pdfbase64", pdfBase64}};
    // Merged last, so an extra key replaces the default of the same name: {"chave", nullptr} makes
    // the key null, while a new one such as numeroCupom is added.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        n[it.key()] = it.value();
    return n;
}

// Finds the label by object name anywhere below raiz. A null raiz or a missing label gives
// "<ausente>", so the QCOMPARE that uses it fails with a readable value instead of crashing.
QString texto(QWidget *raiz, const char *nome)
{
    auto *l = raiz ? raiz->findChild<QLabel *>(QString::fromLatin1(nome)) : nullptr;
    return l ? l->text() : QStringLiteral("<ausente>");
}

QString mensagem(QDialog *d) { return texto(d, "modalMessage"); }

// Outlives a case because it is a global, so init sets it back to 0.
int formsAbertos = 0;
// Takes the place of the real form. It finishes without suspending, so to the page the form has
// opened and closed within the same call.
QCoro::Task<> formDeTeste(QWidget *)
{
    ++formsAbertos;
    co_return;
}

} // namespace

class NfceListTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void primeiraBuscaDoDia();
    void filtrosNaBusca();
    void totalGeral();
    void cartoes();
    void chaveInteira_data();
    void chaveInteira();
    void buscaComFalhaSemMensagem();
    void buscaComFalhaMostraErroETentarNovamente();
    void compartilharSemPdf();
    void compartilharTextos_data();
    void compartilharTextos();
    void cancelarMotivo_data();
    void cancelarMotivo();
    void cancelarFalha();
    void formBuscaAoFechar();
    void fixturesDaDemoLidas();

private:
    // Searches and cancellations share one route, so the DELETE requests must be filtered out
    // before counting. Cases use index 0 as the first search and index 1 as the second.
    QList<FakeApi::Request> gets() const
    {
        QList<FakeApi::Request> out;
        for (const auto &r : _api->requestsTo(QStringLiteral("Fiscal/NFCe")))
            if (r.method == "GET")
                out << r;
        return out;
    }
    // Shows the page with the given receipts and returns once the first search has been answered;
    // by then one GET is recorded, which is the base for the request counts in the cases.
    void abrir(json lista = json::array())
    {
        // The reply must be in place before the page exists, since the page searches without being
        // asked.
        _resposta = std::move(lista);
        _list = new NfceList();
        _list->resize(1000, 700);
        _list->show();
        QVERIFY(QTest::qWaitForWindowExposed(_list));
        QTRY_COMPARE(_list->pagina(), 1);
    }
    // value() gives a null pointer for an index past the end, which clicar and texto turn into a
    // failed check.
    QWidget *cartao(int i) const { return _list->lista()->cartoes().value(i); }
    // Looks for QAbstractButton so that the concrete button class does not matter. The name also
    // serves as the failure message. A failed check returns from this helper, not from the case
    // that called it.
    void clicar(int i, const char *nome)
    {
        auto *b = cartao(i) ? cartao(i)->findChild<QAbstractButton *>(QString::fromLatin1(nome)) : nullptr;
        QVERIFY2(b, nome);
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // Answers the cancelling question and the reason prompt.
    void responderMotivo(const QString &texto)
    {
        QTRY_VERIFY(openDialog());
        QVERIFY(clickButton(openDialog(), QStringLiteral("Confirmar")));
        // The question may still be the open dialog for a moment after the click, so the wait is
        // for one that holds a text field.
        QTRY_VERIFY(openDialog() && openDialog()->findChild<QPlainTextEdit *>());
        auto *campo = openDialog()->findChild<QPlainTextEdit *>();
        QTest::keyClicks(campo, texto);
        QVERIFY(clickButton(openDialog(), QStringLiteral("Confirmar")));
    }

    std::unique_ptr<FakeApi> _api;
    // Becomes null if the page is destroyed elsewhere, which keeps the delete in cleanup harmless.
    QPointer<NfceList> _list;
    // Body of the GET reply, read anew at each request by the handler set in init.
    json _resposta = json::array();
};

void NfceListTest::init()
{
    resetState();
    setLoggedIn();
    _api = std::make_unique<FakeApi>();
    QVERIFY(_api->start());
    // A handler rather than a fixed reply, so that it answers with what _resposta holds at that
    // moment. Cases that call on() again for this route rely on the later reply taking over.
    _api->on("GET", QStringLiteral("Fiscal/NFCe"), [this](const FakeApi::Request &) { return FakeApi::Reply::ok(_resposta); });
    _api->on("DELETE", QStringLiteral("Fiscal/NFCe"), FakeApi::Reply::ok(true));
    _api->on("POST", QStringLiteral("Email"), FakeApi::Reply::ok(nullptr));
    _api->on("POST", QStringLiteral("wpp/Wpp"), FakeApi::Reply::ok(true));
    formsAbertos = 0;
    NfceList::setAbrirNfceForm(&formDeTeste);
}

void NfceListTest::cleanup()
{
    // Processing events lets the code that waited for the dialog go on; the loop then closes
    // whatever dialog that code opens next.
    while (auto *d = openDialog()) {
        d->done(0);
        QCoreApplication::processEvents();
    }
    delete _list;
    // Objects given to deleteLater would otherwise wait for an event loop; they are destroyed
    // here, while the API they may still use exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    NfceList::setAbrirNfceForm({});
    _api.reset();
}

void NfceListTest::primeiraBuscaDoDia()
{
    abrir();
    QCOMPARE(gets().size(), 1);
    const QString hoje = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // The query is compared as one string, so the order of the parameters counts too. Branch 11 is
    // ticked from the start and both ends of the period are today.
    QCOMPARE(QString::fromLatin1(gets().at(0).query), QStringLiteral("pagina=1&unico=false&numeroPorPagina=999999999&idFiliaisIN=11"
                                                                     "&dataEmissaoDe=") +
                                                          hoje + QStringLiteral("&dataEmissaoAte=") + hoje);
    QCOMPARE(gets().at(0).header("Authorization"), QByteArray("Bearer tok-1"));
    // One page holds every receipt: nothing more is asked.
    _list->lista()->carregarMais();
    QCoreApplication::processEvents();
    QCOMPARE(gets().size(), 1);
}

void NfceListTest::filtrosNaBusca()
{
    abrir();
    auto *numero = _list->findChild<QLineEdit *>(QStringLiteral("filtroNumero"));
    auto *chave = _list->findChild<QLineEdit *>(QStringLiteral("filtroChave"));
    // Both texts hold characters that must be encoded: "50&1" goes out as 50%261 and "3526 1" as
    // 3526%201. A bare "&" would end the value and start another parameter.
    QTest::keyClicks(numero, QStringLiteral("50&1"));
    QTest::keyClicks(chave, QStringLiteral("3526 1"));
    _list->filtros()->setPeriodo(QDate(2024, 2, 1), QDate(2024, 2, 29));
    QCOMPARE(gets().size(), 1); // a filter alone never searches
    QTest::mouseClick(_list->findChild<QToolButton *>(QStringLiteral("buscar")), Qt::LeftButton);
    QTRY_COMPARE(gets().size(), 2);
    QCOMPARE(gets().at(1).query, QByteArray("pagina=1&unico=false&numeroPorPagina=999999999&idFiliaisIN=11&dataEmissaoDe=2024-02-01"
                                            "&dataEmissaoAte=2024-02-29&chaveNFCe=3526%201&numero=50%261"));
    // The second answer must be taken in before the next search starts.
    QTRY_COMPARE(_list->pagina(), 1);

    // No branch ticked, no number or key: none of them goes.
    _list->filtros()->setFiliaisSelecionadas({});
    numero->clear();
    chave->clear();
    // Return in the number field searches just as the button does.
    QTest::keyClick(numero, Qt::Key_Return);
    QTRY_COMPARE(gets().size(), 3);
    QCOMPARE(gets().at(2).query,
             QByteArray("pagina=1&unico=false&numeroPorPagina=999999999&dataEmissaoDe=2024-02-01&dataEmissaoAte=2024-02-29"));
}

void NfceListTest::totalGeral()
{
    abrir();
    QVERIFY(!_list->rotuloTotal()->isVisible());
    // The expected total is 10.0 + 5.5 + 0 + 0.1 + 0.2 = 15.80: the cancelled receipt counts and a
    // null total adds nothing. 0.1 and 0.2 have no exact binary form, so the two-decimal text also
    // covers rounding.
    _resposta = json::array({nfce(1, 501, "Autorizado", 10.0), nfce(2, 502, "Cancelado", 5.5), nfce(3, 503, "Rejeitado", nullptr),
                             nfce(4, 504, "Autorizado", 0.1), nfce(5, 505, "Autorizado", 0.2)});
    _list->_refreshSearch();
    QTRY_COMPARE(_list->nfces().size(), 5);
    QVERIFY(_list->rotuloTotal()->isVisible());
    QCOMPARE(_list->rotuloTotal()->text(), QStringLiteral("Total: 15,80"));
}

void NfceListTest::cartoes()
{
    // The second receipt joins two edge cases: a status that differs from "Autorizado" by case
    // alone, and null key, date and total, for which the card shows replacement texts and R$ 0,00.
    abrir(json::array({nfce(1, 501, "Autorizado", 18.5),
                       nfce(2, 502, "AUTORIZADO", nullptr, {{"chave", nullptr}, {"dataEmissao", nullptr}}),
                       nfce(3, 503, "Cancelado", 1234.5)}));
    QCOMPARE(_list->lista()->cartoes().size(), 3);
    QCOMPARE(texto(cartao(0), "numero"), QStringLiteral("Nº: 501"));
    QCOMPARE(texto(cartao(0), "status"), QStringLiteral("Status: Autorizado"));
    QCOMPARE(texto(cartao(0), "chave"), QStringLiteral("Chave: 35261"));
    QCOMPARE(texto(cartao(0), "dataEmissao"), QStringLiteral("Data Emissão: 16/12/2026"));
    QCOMPARE(texto(cartao(0), "total"), QStringLiteral("Total: R$ 18,50"));
    QCOMPARE(texto(cartao(1), "chave"), QStringLiteral("Chave: Chave não encontrado"));
    QCOMPARE(texto(cartao(1), "dataEmissao"), QStringLiteral("Data Emissão: Data nao encontrada"));
    QCOMPARE(texto(cartao(1), "total"), QStringLiteral("Total: R$ 0,00"));
    // Amounts get two decimals and a comma but no thousands separator: 1234.5 shows as 1234,50.
    QCOMPARE(texto(cartao(2), "total"), QStringLiteral("Total: R$ 1234,50"));
    // Only exactly "Autorizado" offers share and cancel.
    const QList<int> botoes{2, 0, 0};
    for (int i = 0; i < 3; ++i) {
        const auto achados = cartao(i)->findChildren<QAbstractButton *>();
        QCOMPARE(achados.size(), botoes.at(i));
        // A screen reader needs the accessible name to tell one button from another.
        for (auto *b : achados)
            QVERIFY(!b->accessibleName().isEmpty());
    }
    QVERIFY(cartao(0)->findChild<QAbstractButton *>(QStringLiteral("compartilhar")));
    QVERIFY(cartao(0)->findChild<QAbstractButton *>(QStringLiteral("cancelar")));
    grab(_list, QStringLiteral("nfce_list"));
}

void NfceListTest::chaveInteira_data()
{
    QTest::addColumn<int>("largura");
    // Both widths are run because the line breaks of the key depend on the width its card gets.
    QTest::newRow("1024 px") << 1024;
    QTest::newRow("1280 px") << 1280;
}

// The 44 digits of the access key show whole, wrapped inside the card, and no line of the
// card is cut by another or by its edge.
void NfceListTest::chaveInteira()
{
    QFETCH(int, largura);
    const std::string chave = "35261211222333000181650010000012341000056789";
    // Guards the typed-in test value itself: a digit lost here would make the wrapping checks
    // weaker without notice.
    QCOMPARE(chave.size(), std::size_t(44));
    abrir(json::array({nfce(1, 1234, "Autorizado", 18.5, {{"chave", chave}}), nfce(2, 1235, "Cancelado", 7.0)}));
    _list->resize(largura, 700);
    QTRY_COMPARE(_list->width(), largura);
    // The resize posts layout requests; delivering them now makes the geometry read below the
    // final one.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();

    auto *card = cartao(0);
    auto *rotulo = card->findChild<QLabel *>(QStringLiteral("chave"));
    QCOMPARE(rotulo->text(), QStringLiteral("Chave: 35261211222333000181650010000012341000056789"));
    // Wider than the card can give: the key takes more than one line, and all of them show.
    QVERIFY(rotulo->fontMetrics().horizontalAdvance(rotulo->text()) > rotulo->width());
    QVERIFY(rotulo->height() >= rotulo->heightForWidth(rotulo->width()));
    QVERIFY(rotulo->height() >= 2 * rotulo->fontMetrics().height());
    QList<QRect> linhas;
    for (auto *l : card->findChildren<QLabel *>()) {
        // Position in the card's own coordinates, so that labels inside different child widgets
        // can be compared with each other.
        const QRect r(l->mapTo(card, QPoint(0, 0)), l->size());
        QVERIFY2(card->rect().contains(r), qPrintable(l->objectName()));
        // Its narrowest layout (a plain label's longest word) fits its width, and its height
        // holds every line at that width.
        QVERIFY2(l->minimumSizeHint().width() <= l->width(), qPrintable(l->objectName()));
        // The height a wrapping label needs depends on its width, so its size hint, made for
        // another width, will not do; a plain label needs just its hint.
        const int precisa = l->wordWrap() ? l->heightForWidth(l->width()) : l->sizeHint().height();
        QVERIFY2(l->height() >= precisa, qPrintable(l->objectName()));
        // Compared with the labels already accepted, so each pair is checked once. Rectangles that
        // are merely adjacent do not intersect.
        for (const auto &outra : linhas)
            QVERIFY2(!outra.intersects(r), qPrintable(l->objectName()));
        linhas << r;
    }
    // Pointing at it gives the bare key.
    QCOMPARE(rotulo->toolTip(), QStringLiteral("35261211222333000181650010000012341000056789"));
    QVERIFY(!grab(_list, QStringLiteral("nfce_list_") + QString::number(largura)).isEmpty());
}

void NfceListTest::buscaComFalhaSemMensagem()
{
    abrir(json::array({nfce(1, 501, "Autorizado", 18.5)}));
    // Replaced after the page has opened, so the first search succeeds and the second one fails.
    _api->on("GET", QStringLiteral("Fiscal/NFCe"), FakeApi::Reply::fail(QStringLiteral("fora do ar")));
    _list->_refreshSearch();
    // Waiting for the request first keeps the check on carregando() from passing before the search
    // has begun.
    QTRY_COMPARE(gets().size(), 2);
    QTRY_VERIFY(!_list->carregando());
    QVERIFY(!openDialog());
    // The receipt from the first search must go as well, or the old list would pass for the new
    // result.
    QVERIFY(_list->nfces().isEmpty());
    QVERIFY(!_list->rotuloTotal()->isVisible());
}

// A failed search is not "no receipts": its error shows in the list with a retry.
void NfceListTest::buscaComFalhaMostraErroETentarNovamente()
{
    abrir(json::array({nfce(1, 501, "Autorizado", 18.5)}));
    _api->on("GET", QStringLiteral("Fiscal/NFCe"), FakeApi::Reply::fail(QStringLiteral("fora do ar")));
    _list->_refreshSearch();
    // The lookup is repeated on each try, since the error widget need not exist until a search has
    // failed.
    QTRY_VERIFY(_list->findChild<QWidget *>(QStringLiteral("erroPagina"))
                && _list->findChild<QWidget *>(QStringLiteral("erroPagina"))->isVisible());
    QVERIFY(_list->findChild<QLabel *>(QStringLiteral("mensagemErro"))->text().contains(QStringLiteral("fora do ar")));
    QVERIFY(!openDialog());
    _api->on("GET", QStringLiteral("Fiscal/NFCe"), FakeApi::Reply::ok(json::array({nfce(2, 502, "Autorizado", 9.0)})));
    QTest::mouseClick(_list->findChild<QPushButton *>(QStringLiteral("tentarNovamente")), Qt::LeftButton);
    QTRY_COMPARE(_list->nfces().size(), qsizetype(1));
    // The widget is looked up again and must still exist: after a good retry it is hidden, not
    // removed.
    QVERIFY(!_list->findChild<QWidget *>(QStringLiteral("erroPagina"))->isVisible());
}

void NfceListTest::compartilharSemPdf()
{
    // Without a PDF there is nothing to attach, so a message comes in place of the sharing dialog.
    abrir(json::array({nfce(1, 501, "Autorizado", 18.5, {{"pdfbase64", nullptr}})}));
    clicar(0, "compartilhar");
    QTRY_VERIFY(openDialog());
    QCOMPARE(mensagem(openDialog()), QStringLiteral("Pdf da nota não encontrado!"));
}

void NfceListTest::compartilharTextos_data()
{
    QTest::addColumn<json>("extra");
    // The part of the texts that follows the number; it is empty when the receipt has no coupon.
    QTest::addColumn<QString>("k");
    QTest::addColumn<QString>("razao");
    QTest::newRow("com cupom") << json{{"numeroCupom", 88}} << QStringLiteral(" - Cupom Nº 88") << QStringLiteral("Demo Comércio Ltda");
    QTest::newRow("sem cupom") << json::object() << QString() << QStringLiteral("Demo Comércio Ltda");
    // A branch the employee does not have: the message ends without a legal name.
    QTest::newRow("outra filial") << json{{"idFilial", 99}} << QString() << QString();
}

void NfceListTest::compartilharTextos()
{
    QFETCH(json, extra);
    QFETCH(QString, k);
    QFETCH(QString, razao);
    abrir(json::array({nfce(1, 501, "Autorizado", 18.5, extra)}));
    clicar(0, "compartilhar");
    QTRY_VERIFY(openDialog());
    QCOMPARE(texto(openDialog(), "modalTitle"), QStringLiteral("Cupom Fiscal Nº 501"));
    QVERIFY(clickButton(openDialog(), QStringLiteral("Compartilhar Email/Whatsapp")));
    QTRY_VERIFY(openDialog() && openDialog()->findChild<QLineEdit *>(QStringLiteral("emailField")));
    auto *prompt = openDialog();
    // The blank after 501 stays whatever k holds: without a coupon the title ends in a blank, and
    // with one it reads "501  - Cupom Nº 88" with two.
    QCOMPARE(texto(prompt, "modalTitle"), QStringLiteral("Cupom Fiscal Nº 501 ") + k);
    QTest::keyClicks(prompt->findChild<QLineEdit *>(QStringLiteral("emailField")), QStringLiteral("ana@x.com"));
    QTest::keyClicks(prompt->findChild<QLineEdit *>(QStringLiteral("wppField")), QStringLiteral("11987654321"));
    QVERIFY(clickButton(prompt, QStringLiteral("Confirmar")));
    // One confirmation sends to both routes. Each is waited for on its own, so their order does
    // not matter.
    QTRY_COMPARE(_api->requestsTo(QStringLiteral("wpp/Wpp")).size(), 1);
    QTRY_COMPARE(_api->requestsTo(QStringLiteral("Email")).size(), 1);
    const auto email = _api->requestsTo(QStringLiteral("Email")).at(0).json().at(0);
    QCOMPARE(QString::fromStdString(email.at("Subject")), QStringLiteral("Cupom Fiscal Nº 501 ") + k);
    QCOMPARE(QString::fromStdString(email.at("Body")), QStringLiteral("Segue Cupom Fiscal 501 ") + k);
    QCOMPARE(QString::fromStdString(email.at("Attachments").at(0).dump()).contains(QStringLiteral("NFCe_501.pdf")), true);
    const auto wpp = _api->requestsTo(QStringLiteral("wpp/Wpp")).at(0).json().at(0);
    // The legal name comes from the receipt's branch; with branch 99 the message ends in " - " and
    // nothing after it.
    QCOMPARE(QString::fromStdString(wpp.at("mensagem")), QStringLiteral("Segue Cupom Fiscal 501 ") + k + QStringLiteral(" - ") + razao);
}

void NfceListTest::cancelarMotivo_data()
{
    QTest::addColumn<QString>("motivo");
    QTest::addColumn<bool>("aceito");
    // The limit is 15 characters: this reason has 14 with its trailing blank, the next one exactly
    // 15.
    QTest::newRow("14") << QStringLiteral("cliente pediu ") << false;
    QTest::newRow("15") << QStringLiteral("cliente pediu x") << true;
    QTest::newRow("simbolos") << QStringLiteral("troca & devolucao") << true;
}

void NfceListTest::cancelarMotivo()
{
    QFETCH(QString, motivo);
    QFETCH(bool, aceito);
    abrir(json::array({nfce(7, 501, "Autorizado", 18.5)}));
    clicar(0, "cancelar");
    QTRY_VERIFY(openDialog());
    QCOMPARE(texto(openDialog(), "modalTitle"), QStringLiteral("Deseja realmente cancelar a NFCe ?"));
    responderMotivo(motivo);
    // Ends on either outcome, so a wrong one shows in the checks below rather than as a timeout.
    QTRY_VERIFY(openDialog() && (texto(openDialog(), "modalTitle") == QStringLiteral("Erro") ||
                                 texto(openDialog(), "modalTitle") == QStringLiteral("Sucesso")));
    const auto deletes = _api->requestsTo(QStringLiteral("Fiscal/NFCe"));
    int nDeletes = 0;
    for (const auto &r : deletes)
        if (r.method == "DELETE") {
            ++nDeletes;
            // The reason travels in the query and must be encoded: "troca & devolucao" becomes
            // troca%20%26%20devolucao.
            QCOMPARE(QString::fromLatin1(r.query), QStringLiteral("idFilial=11&uuid=uuid-7&motivoCancelamento=") +
                                                       QString::fromLatin1(QUrl::toPercentEncoding(motivo)));
            QCOMPARE(r.body, QByteArray("{}"));
        }
    if (!aceito) {
        QCOMPARE(mensagem(openDialog()), QStringLiteral("O motivo de cancelamento deve ter no minimo 15 caracteres!"));
        QCOMPARE(nDeletes, 0);
        // A refused reason stops before the API: no deletion goes out and the list is not searched
        // again.
        QCOMPARE(gets().size(), 1);
        return;
    }
    QCOMPARE(nDeletes, 1);
    QCOMPARE(mensagem(openDialog()), QStringLiteral("NFCe cancelada com sucesso!"));
    QTRY_COMPARE(gets().size(), 2); // searched again
}

void NfceListTest::cancelarFalha()
{
    abrir(json::array({nfce(7, 501, "Autorizado", 18.5)}));
    _api->on("DELETE", QStringLiteral("Fiscal/NFCe"), FakeApi::Reply::fail(QStringLiteral("prazo vencido")));
    clicar(0, "cancelar");
    responderMotivo(QStringLiteral("cliente desistiu da compra"));
    QTRY_VERIFY(openDialog() && texto(openDialog(), "modalTitle") == QStringLiteral("Erro"));
    // The dialog shows the page's own text, not the server's "prazo vencido".
    QCOMPARE(mensagem(openDialog()), QStringLiteral("Erro ao cancelar NFCe"));
    QCOMPARE(gets().size(), 1);
}

void NfceListTest::formBuscaAoFechar()
{
    abrir();
    QTest::mouseClick(_list->findChild<QToolButton *>(QStringLiteral("novaNfce")), Qt::LeftButton);
    // The form ends as soon as it is called, so the new search follows without a dialog to close.
    QTRY_COMPARE(formsAbertos, 1);
    QTRY_COMPARE(gets().size(), 2);
}

void NfceListTest::fixturesDaDemoLidas()
{
    // What the demo API serves must read, or `./dev run` has no receipt to list or issue.
    const QString dir = QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../tools/demo_api/fixtures/");
    // __FILE__ may be relative to the build directory. The fixtures cannot be found then, and the
    // case is skipped instead of failing.
    if (!QFileInfo::exists(dir))
        QSKIP("source tree not found from this build (relative __FILE__)");
    // A file that cannot be opened gives a null json. Iterating over it does nothing, so the count
    // of authorised receipts stays 0 and the check after the loop fails.
    auto ler = [&](const char *nome) {
        QFile f(dir + QString::fromLatin1(nome));
        return f.open(QIODevice::ReadOnly) ? json::parse(f.readAll().toStdString()) : json();
    };
    int autorizadas = 0;
    for (const auto &item : ler("Fiscal/NFCe.GET.json")) {
        const auto n = NFCe::fromJson(item);
        if (n.statusFinal == QStringLiteral("Autorizado")) {
            ++autorizadas;
            // A missing PDF and one that cannot be decoded both end as empty bytes, which fail the
            // check on the prefix.
            QVERIFY(FileOutput::fromBase64(n.pdfbase64.value_or(QString())).value_or(QByteArray()).startsWith("%PDF-"));
        }
    }
    QVERIFY(autorizadas >= 2);
    const auto emitida = ler("Fiscal/NFCe.POST.json");
    // "nfce" is a string that itself holds JSON, hence the second parse.
    QVERIFY(json::parse(emitida.at("nfce").get<std::string>()).contains("numNota"));
    QVERIFY(FileOutput::fromBase64(QString::fromStdString(emitida.at("pdf").get<std::string>())).value_or(QByteArray()).startsWith("%PDF-"));
    const auto produto = Produto::fromJson(ler("produtos/Produtos[buscaEan=true].GET.json"));
    // The price depends on the branch, taken here from the employee that setLoggedIn provides in
    // init.
    QCOMPARE(produto.precoPdv(AppController::instance().funcionario->filiais.at(0)), std::optional<double>(4.5));
}

// The class with Q_OBJECT is declared in a .cpp file, so the moc output has to be included after
// it.
TARVICO_TEST_MAIN(NfceListTest)
#include "nfce_list_test.moc"
