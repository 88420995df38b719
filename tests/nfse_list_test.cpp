#include "fake_save_file.h"
#include "pages/erp/nfse_list.h"
#include "test_support.h"
#include "widgets/filter_bar.h"
#include "widgets/message_bar.h"

#include <QComboBox>
#include <QFile>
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
using Acoes = QList<NfseList::Acao>;

// QTest::addColumn and QFETCH need a declared metatype for the column type. The macro specialises
// a Qt template, so it has to stand outside any namespace.
Q_DECLARE_METATYPE(Acoes)

namespace {

// Calls of formDeTeste in order: nullopt for a new invoice, the idNfse for an edited one. It
// outlives a single test, so init clears it.
QList<std::optional<qint64>> formAberto;

// Takes the place of the real invoice form. It notes the call and finishes at once, so the list
// goes on as if the user had already closed the form.
QCoro::Task<> formDeTeste(QWidget *, std::optional<NFSe> nfse)
{
    formAberto.append(nfse ? std::optional<qint64>(nfse->idNfse) : std::nullopt);
    co_return;
}

// An invoice on which all the authorised actions work: uuid and idFilial are needed to cancel,
// statusAutorizacao 2 and base64Pdf to share, xmlProc to download. Tests copy it and blank one
// field to reach a refusal.
json autorizada()
{
    return {{"idNfse", 501},        {"idFilial", 11},          {"uuid", "uuid-501"},
            {"numNota", 125},       {"numeroOs", 42},          {"idDps", "DPS0125"},
            {"statusFinal", "Autorizado"}, {"statusAutorizacao", 2}, {"emitido", true},
            {"dataEmissao", "2026-12-15T10:30:00"}, {"valorTotal", 1350.5},
            {"documentoClienteTomador", "12345678909"}, {"nomeClienteTomador", "Maria Cliente"},
            {"base64Pdf", QByteArray("%PDF-1.4 demo").toBase64().toStdString()},
            {"xmlProc", "<NFSe><nNFSe>125</nNFSe><xServ>Manutenção</xServ></NFSe>"}};
}

// A refused invoice that was not emitted, so its only action is editar. motivoRejeicao is the text
// that its message button shows.
json negada() { return {{"idNfse", 502}, {"statusFinal", "Negado"}, {"emitido", false}, {"motivoRejeicao", "E0312 - Código inválido"}}; }

// The list starts with today as both ends of its date filter, so expected targets are built from
// the current date in the form the query uses.
QString hoje() { return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")); }

} // namespace

// Qt Test runs the private slots in the order declared, with init and cleanup around each run; a
// slot ending in _data only supplies rows to its namesake. The plain private section holds
// helpers, which are not run as tests.
class NfseListTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void primeiraBusca();
    void semFiliaisSemChave();
    void cartao();
    void cartaoSemValores();
    void acoes_data();
    void acoes();
    void verMensagem();
    void xml();
    void xmlAusente();
    void xmlNaoGravadoAvisado();
    void compartilhar();
    void compartilharRecusado_data();
    void compartilharRecusado();
    void cancelarComMotivo();
    void cancelarSemMotivo();
    void motivoSemCodigoNaoConta();
    void motivosNaoCarregam();
    void cancelamentoRecusado();
    void buscaFalhaMantemCartoes();
    void paginaVaziaAindaAvanca();
    void novaNotaEEdicaoBuscamDeNovo();
    void olhar();

private:
    // Returns once exactly one search was sent and loading has ended, so the cards of _pagina1
    // exist. Later counts start from this one: the next search makes buscas() 2.
    void abrir()
    {
        _list = new NfseList();
        _list->resize(1000, 700);
        _list->show();
        QVERIFY(QTest::qWaitForWindowExposed(_list));
        QTRY_COMPARE(buscas(), 1);
        QTRY_VERIFY(!_list->lista()->carregando());
    }
    // Counts only GET requests, because cancelling sends a DELETE to the same path. After a
    // successful cancellation the path has three requests, but buscas() gives 2.
    int buscas() const
    {
        int n = 0;
        for (const auto &r : _api->requestsTo(QStringLiteral("Fiscal/NFSe")))
            n += r.method == "GET";
        return n;
    }
    // An index past the end gives a null pointer, which linha and acao would dereference, so
    // callers pass only cards they know to exist.
    QWidget *cartao(int i) const { return _list->lista()->cartoes().value(i); }
    // The substitute text tells a label that was never created from one that is there but empty;
    // cartaoSemValores relies on this for the order number.
    QString linha(int i, const char *nome) const
    {
        auto *l = cartao(i)->findChild<QLabel *>(QString::fromLatin1(nome));
        return l ? l->text() : QStringLiteral("(sem linha)");
    }
    // Gives null when the card does not offer the action, so a test may click only what
    // acoesDaNota allows for that invoice.
    QToolButton *acao(int i, const char *nome) const { return cartao(i)->findChild<QToolButton *>(QString::fromLatin1(nome)); }
    // Confirms the question, then waits for the reason dialog with its reasons.
    QDialog *abrirMotivo(int cartaoIndice)
    {
        acao(cartaoIndice, "cancelar")->click();
        // On failure QTRY_COMPARE executes a bare return, which does not compile in a function
        // that returns a pointer. The void lambda gives it a place to return from.
        [&] { QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("Deseja realmente cancelar a NFSe?")); }();
        clickButton(openDialog(), QStringLiteral("Confirmar"));
        // No dialog may be open for a moment between the question and the reason dialog, hence the
        // null check on each try.
        [&] { QTRY_COMPARE(openDialog() ? openDialog()->objectName() : QString(), QStringLiteral("cancelarNfseMotivo")); }();
        return openDialog();
    }

    std::unique_ptr<FakeApi> _api;
    // Shared with SaveFileDialog: answer is the path it hands back as the user's choice, proposed
    // collects the file names the list suggested.
    std::shared_ptr<FakeSaveFile> _save;
    // Becomes null by itself if the list is destroyed early, so the delete in cleanup is harmless
    // then.
    QPointer<NfseList> _list;
    // Read by the server reply at the time of each request, so a test can replace it after init
    // and still affect the first search.
    json _pagina1 = json::array();
    QTemporaryDir _dir;
};

void NfseListTest::init()
{
    resetState();
    setLoggedIn();
    _api = std::make_unique<FakeApi>();
    QVERIFY(_api->start());
    // The member survives from one test to the next, so the default pair is put back here.
    _pagina1 = json::array({autorizada(), negada()});
    // Only pagina=1 returns invoices; pagina=2 and later get an empty array, which is how the end
    // of the list looks to the page.
    _api->on("GET", QStringLiteral("Fiscal/NFSe"), [this](const FakeApi::Request &r) {
        const bool primeira = QUrlQuery(QString::fromLatin1(r.query)).queryItemValue(QStringLiteral("pagina")) == QStringLiteral("1");
        return FakeApi::Reply::ok(primeira ? _pagina1 : json::array());
    });
    // The third reason has no code. It still appears in the combo box, giving three entries, but
    // cannot be confirmed.
    _api->on("GET", QStringLiteral("Fiscal/BuscarCodigoCancelamento"),
             FakeApi::Reply::ok(json::array({{{"codCancelamento", "1"}, {"descricao", "Erro na emissão"}},
                                             {{"codCancelamento", "2"}, {"descricao", "Serviço não prestado"}},
                                             {{"codCancelamento", nullptr}, {"descricao", "Sem código"}}})));
    _api->on("DELETE", QStringLiteral("Fiscal/NFSe"), FakeApi::Reply::ok(true));
    _api->on("POST", QStringLiteral("Email"), FakeApi::Reply::ok(nullptr));
    _save = std::make_shared<FakeSaveFile>();
    SaveFileDialog::setForTesting(_save);
    formAberto.clear();
    // Must be set before the list opens a form; cleanup removes it again.
    NfseList::setAbrirNfseForm(&formDeTeste);
}

void NfseListTest::cleanup()
{
    // Several tests end with a message still open. Closing one dialog lets the code waiting on it
    // continue, and that may open another, so the loop processes events and looks again until none
    // is left.
    while (auto *d = openDialog()) {
        d->done(0);
        QCoreApplication::processEvents();
    }
    delete _list;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SaveFileDialog::setForTesting(nullptr);
    NfseList::setAbrirNfseForm({});
    _api.reset();
}

void NfseListTest::primeiraBusca()
{
    abrir();
    const auto r = _api->requestsTo(QStringLiteral("Fiscal/NFSe")).first();
    // arg fills only the lowest numbered marker, here both places of %1. The escapes %3A, %20 and
    // %26 also look like markers, but have higher numbers and stay as they are.
    QCOMPARE(QString::fromLatin1(r.target),
             QStringLiteral("/Fiscal/NFSe?pagina=1&unico=false&numeroPorPagina=99999&idFiliaisIN=11&dataEmissaoDe=%1T00%3A00%3A00"
                            "&dataEmissaoAte=%1T23%3A59%3A59")
                 .arg(hoje()));
    QCOMPARE(_list->lista()->cartoes().size(), 2);
    // Filters change nothing until the search button.
    QTest::keyClicks(_list->findChild<QLineEdit *>(QStringLiteral("filtroNumero")), QStringLiteral("12 & 3"));
    // Gives a wrongly triggered search time to reach the server before the count is checked.
    QVERIFY(settle());
    QCOMPARE(buscas(), 1);
    _list->findChild<QToolButton *>(QStringLiteral("buscar"))->click();
    QTRY_COMPARE(buscas(), 2);
    // The typed "12 & 3" must arrive as 12%20%26%203; a bare ampersand would end the value and
    // start another parameter.
    QCOMPARE(QString::fromLatin1(_api->requestsTo(QStringLiteral("Fiscal/NFSe")).last().target),
             QStringLiteral("/Fiscal/NFSe?pagina=1&unico=false&numeroPorPagina=99999&idFiliaisIN=11&dataEmissaoDe=%1T00%3A00%3A00"
                            "&dataEmissaoAte=%1T23%3A59%3A59&numero=12%20%26%203")
                 .arg(hoje()));
}

// With no branch selected the key must be left out of the query altogether, not sent with an empty
// value.
void NfseListTest::semFiliaisSemChave()
{
    abrir();
    _list->filtros()->setFiliaisSelecionadas({});
    _list->_refreshSearch();
    QTRY_COMPARE(buscas(), 2);
    QVERIFY(!_api->requestsTo(QStringLiteral("Fiscal/NFSe")).last().target.contains("idFiliaisIN"));
}

// Pins the formats: 2026-12-15T10:30:00 shows as 15/12/2026, and 1350.5 as 1350,50 with two
// decimals and no thousands separator. An authorised invoice has no message button.
void NfseListTest::cartao()
{
    abrir();
    QCOMPARE(linha(0, "numero"), QStringLiteral("Nº NFS-e: 125"));
    QCOMPARE(linha(0, "numeroOs"), QStringLiteral("Nº OS: 42"));
    QCOMPARE(linha(0, "statusVerde"), QStringLiteral("Autorizado"));
    QCOMPARE(linha(0, "dataEmissao"), QStringLiteral("Data Emissão: 15/12/2026"));
    QCOMPARE(linha(0, "total"), QStringLiteral("Total: R$ 1350,50"));
    QCOMPARE(linha(0, "docCliente"), QStringLiteral("Doc client: 12345678909"));
    QCOMPARE(linha(0, "nomeCliente"), QStringLiteral("Nome cliente: Maria Cliente"));
    QVERIFY(!cartao(0)->findChild<QPushButton *>(QStringLiteral("verMensagem")));
}

void NfseListTest::cartaoSemValores()
{
    // The innermost braces are a key and value pair, the next ones the object, the outer ones the
    // array's list of elements: one invoice with nothing but an id.
    _pagina1 = json::array({{{"idNfse", 9}}});
    abrir();
    QCOMPARE(linha(0, "numero"), QStringLiteral("Nº NFS-e: Numero não encontrado"));
    // The order number is the one line left out when its value is missing; the other lines checked
    // here show a fallback text.
    QCOMPARE(linha(0, "numeroOs"), QStringLiteral("(sem linha)"));
    QCOMPARE(linha(0, "statusVermelho"), QStringLiteral("Status não encontrado"));
    QCOMPARE(linha(0, "dataEmissao"), QStringLiteral("Data Emissão: Data nao encontrada"));
    QCOMPARE(linha(0, "total"), QStringLiteral("Total: R$ 0,00"));
    QCOMPARE(linha(0, "docCliente"), QStringLiteral("Doc client: Doc nao encontrado"));
    QCOMPARE(linha(0, "nomeCliente"), QStringLiteral("Nome cliente: Nome nao encontrado"));
    QCOMPARE(cartao(0)->findChild<QPushButton *>(QStringLiteral("verMensagem"))->text(), QStringLiteral("Ver menssagem"));
}

// The rows fix both the actions and their order. Without an authorised or cancelled status an
// invoice can be edited unless emitido is true, and a missing emitido counts as false. Cancelling
// also needs both uuid and idFilial.
void NfseListTest::acoes_data()
{
    using A = NfseList::Acao;
    QTest::addColumn<json>("nota");
    QTest::addColumn<Acoes>("esperadas");
    QTest::newRow("sem status") << json{{"idNfse", 1}} << Acoes{A::editar};
    QTest::newRow("negada") << json{{"idNfse", 1}, {"statusFinal", "Negado"}} << Acoes{A::editar};
    QTest::newRow("erro") << json{{"idNfse", 1}, {"statusFinal", "Erro"}, {"emitido", false}} << Acoes{A::editar};
    QTest::newRow("negada emitida") << json{{"idNfse", 1}, {"statusFinal", "Negado"}, {"emitido", true}} << Acoes{};
    QTest::newRow("autorizada") << autorizada() << Acoes{A::baixarXml, A::compartilhar, A::cancelar};
    QTest::newRow("autorizada sem uuid") << json{{"idNfse", 1}, {"idFilial", 11}, {"statusFinal", "Autorizado"}}
                                         << Acoes{A::baixarXml, A::compartilhar};
    QTest::newRow("autorizada sem filial") << json{{"idNfse", 1}, {"uuid", "u"}, {"statusFinal", "Autorizado"}}
                                           << Acoes{A::baixarXml, A::compartilhar};
    QTest::newRow("cancelada") << json{{"idNfse", 1}, {"statusFinal", "Cancelado"}} << Acoes{};
    // The status is compared with its exact case, so "autorizado" matches nothing and gives no
    // actions.
    QTest::newRow("minúsculas") << json{{"idNfse", 1}, {"statusFinal", "autorizado"}} << Acoes{};
}

// Calls the static function directly, so these rows need neither an open list nor a request.
void NfseListTest::acoes()
{
    QFETCH(json, nota);
    QFETCH(Acoes, esperadas);
    QCOMPARE(NfseList::acoesDaNota(NFSe::fromJson(nota)), esperadas);
}

void NfseListTest::verMensagem()
{
    _pagina1 = json::array({negada(), {{"idNfse", 3}, {"statusFinal", "Erro"}}});
    abrir();
    cartao(0)->findChild<QPushButton *>(QStringLiteral("verMensagem"))->click();
    QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("E0312 - Código inválido"));
    QVERIFY(clickButton(openDialog(), QStringLiteral("OK")));
    // The first message must be gone before the second button is clicked, or the next check could
    // read the old dialog.
    QTRY_VERIFY(!openDialog());
    cartao(1)->findChild<QPushButton *>(QStringLiteral("verMensagem"))->click();
    QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("Motivo nao encontrado"));
}

void NfseListTest::xml()
{
    abrir();
    const QString caminho = _dir.filePath(QStringLiteral("nota.xml"));
    _save->answer = caminho;
    acao(0, "baixarXml")->click();
    QTRY_VERIFY(QFile::exists(caminho));
    // The suggested name uses numNota, 125, whereas sharing names its PDF after idDps.
    QCOMPARE(_save->proposed, QStringList{QStringLiteral("NFSe_xml_125.xml")});
    QFile f(caminho);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Compares bytes, so the accented letters of "Manutenção" must be written as UTF-8.
    QCOMPARE(f.readAll(), QStringLiteral("<NFSe><nNFSe>125</nNFSe><xServ>Manutenção</xServ></NFSe>").toUtf8());
}

void NfseListTest::xmlAusente()
{
    auto nota = autorizada();
    nota["xmlProc"] = nullptr;
    _pagina1 = json::array({nota});
    abrir();
    acao(0, "baixarXml")->click();
    QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("XML da NFS-e não encontrado!"));
    // The missing XML is noticed before a file name is asked for, so the save dialog is never
    // reached.
    QVERIFY(_save->proposed.isEmpty());
}

void NfseListTest::xmlNaoGravadoAvisado()
{
    abrir();
    // The folders in this path do not exist, so opening the file for writing fails.
    _save->answer = _dir.filePath(QStringLiteral("pasta/que/nao/existe/nota.xml"));
    // Has to exist before the click to catch the line logged during the failed save.
    MessageCapture console;
    acao(0, "baixarXml")->click();
    QTRY_VERIFY(messageBarText(_list).startsWith(QStringLiteral("Não foi possível salvar o arquivo: ")));
    QVERIFY(console.contains(QStringLiteral("Erro ao baixar a NFS-e: ")));
}

void NfseListTest::compartilhar()
{
    abrir();
    acao(0, "compartilhar")->click();
    // The dialog may not be open on the first tries, so an empty title stands for it until then.
    QTRY_COMPARE(openDialog() ? openDialog()->findChild<QLabel *>(QStringLiteral("modalTitle"))->text() : QString(),
                 QStringLiteral("Nota de serviço Nº DPS0125"));
    QVERIFY(clickButton(openDialog(), QStringLiteral("Compartilhar Email/Whatsapp")));
    QTRY_COMPARE(openDialog()->objectName(), QStringLiteral("emailWppModal"));
    QCOMPARE(openDialog()->findChild<QLabel *>(QStringLiteral("modalTitle"))->text(), QStringLiteral("Nota de serviço Nº DPS0125"));
    QTest::keyClicks(openDialog()->findChild<QLineEdit *>(QStringLiteral("emailField")), QStringLiteral("maria@cliente.com"));
    QVERIFY(clickButton(openDialog(), QStringLiteral("Confirmar")));
    QTRY_COMPARE(_api->requestsTo(QStringLiteral("Email")).size(), 1);
    // The request body is an array of emails; the single one sent is its first element.
    const auto email = _api->requestsTo(QStringLiteral("Email"))[0].json()[0];
    QCOMPARE(email["Subject"], json("NFS-e Nº DPS0125\""));
    QCOMPARE(email["Body"], json("Segue NFS-e DPS0125"));
    QCOMPARE(email["Attachments"][0]["FileName"], json("NFSe_DPS0125.pdf"));
}

void NfseListTest::compartilharRecusado_data()
{
    // Each mudanca is a patch over autorizada(). statusFinal stays "Autorizado", so the share
    // button is still there and the refusal comes only after the click.
    QTest::addColumn<json>("mudanca");
    QTest::addColumn<QString>("texto");
    QTest::newRow("não autorizada") << json{{"statusAutorizacao", 1}} << QStringLiteral("NFSe nao autorizada!");
    QTest::newRow("sem situação") << json{{"statusAutorizacao", nullptr}} << QStringLiteral("NFSe nao autorizada!");
    QTest::newRow("sem pdf") << json{{"base64Pdf", nullptr}} << QStringLiteral("Pdf da nota não encontrado!");
}

void NfseListTest::compartilharRecusado()
{
    QFETCH(json, mudanca);
    QFETCH(QString, texto);
    auto nota = autorizada();
    // update overwrites keys that exist, so a null in the patch replaces the value, for example
    // the PDF.
    nota.update(mudanca);
    _pagina1 = json::array({nota});
    abrir();
    acao(0, "compartilhar")->click();
    QTRY_COMPARE(messageOf(openDialog()), texto);
}

void NfseListTest::cancelarComMotivo()
{
    abrir();
    auto *d = abrirMotivo(0);
    QCOMPARE(d->findChild<QLabel *>(QStringLiteral("modalTitle"))->text(), QStringLiteral("Cancelamento da NFSe"));
    QTRY_COMPARE(_api->requestsTo(QStringLiteral("Fiscal/BuscarCodigoCancelamento")).size(), 1);
    QCOMPARE(_api->requestsTo(QStringLiteral("Fiscal/BuscarCodigoCancelamento"))[0].target,
             QByteArray("/Fiscal/BuscarCodigoCancelamento?idFilial=11"));
    auto *motivo = d->findChild<QComboBox *>(QStringLiteral("motivo"));
    QTRY_COMPARE(motivo->count(), 3);
    QCOMPARE(motivo->placeholderText(), QStringLiteral("Selecione um motivo"));
    QCOMPARE(motivo->itemText(1), QStringLiteral("Serviço não prestado"));

    // "Confirmar" waits for a reason.
    QVERIFY(clickButton(d, QStringLiteral("Confirmar")));
    QVERIFY(settle());
    // The same pointer shows that the dialog stayed open, rather than closing and being replaced
    // by a message.
    QCOMPARE(openDialog(), d);

    motivo->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so the
    // test emits it as a click would.
    Q_EMIT motivo->activated(1);
    QTest::keyClicks(d->findChild<QPlainTextEdit *>(QStringLiteral("descricao")), QStringLiteral("  Cliente & cia #1 + 50%  "));
    QVERIFY(clickButton(d, QStringLiteral("Confirmar")));
    QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("Solicitação de cancelamento enviada com sucesso"));
    // The path also holds the GET requests of the searches, so the cancellations are picked out by
    // method.
    QList<FakeApi::Request> dels;
    for (const auto &r : _api->requestsTo(QStringLiteral("Fiscal/NFSe")))
        if (r.method == "DELETE")
            dels << r;
    QCOMPARE(dels.size(), 1);
    // The blanks around the text are trimmed and the reserved characters escaped: & to %26, # to
    // %23, + to %2B and % to %25. Index 1 of the combo box gives code 2.
    QCOMPARE(dels.last().target, QByteArray("/Fiscal/NFSe?idFilial=11&uuid=uuid-501&motivoCancelamento=Cliente%20%26%20cia%20%231"
                                            "%20%2B%2050%25&codigoMotivoCancelamento=2"));
    QCOMPARE(dels.last().body, QByteArray("{}"));
    QTRY_COMPARE(buscas(), 2); // the list searches again
}

void NfseListTest::cancelarSemMotivo()
{
    abrir();
    auto *d = abrirMotivo(0);
    QTRY_COMPARE(d->findChild<QComboBox *>(QStringLiteral("motivo"))->count(), 3);
    QVERIFY(clickButton(d, QStringLiteral("Cancelar")));
    QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("Motivo de cancelamento nao selecionado"));
    // Counts every method on the path: the one request is the first search, so neither a DELETE
    // nor a new search was sent.
    QCOMPARE(_api->requestsTo(QStringLiteral("Fiscal/NFSe")).size(), 1);

    // Going back at the question sends nothing either.
    QVERIFY(clickButton(openDialog(), QStringLiteral("OK")));
    QTRY_VERIFY(!openDialog());
    acao(0, "cancelar")->click();
    QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("Deseja realmente cancelar a NFSe?"));
    QVERIFY(clickButton(openDialog(), QStringLiteral("Cancelar")));
    QVERIFY(settle());
    // The one load of reasons comes from the first round; declining the question stops before the
    // reasons are asked for.
    QCOMPARE(_api->requestsTo(QStringLiteral("Fiscal/BuscarCodigoCancelamento")).size(), 1);
}

void NfseListTest::motivoSemCodigoNaoConta()
{
    abrir();
    auto *d = abrirMotivo(0);
    auto *motivo = d->findChild<QComboBox *>(QStringLiteral("motivo"));
    QTRY_COMPARE(motivo->count(), 3);
    // Index 2 is the reason without a code. Choosing it counts as no choice, so Confirmar leaves
    // the dialog open.
    motivo->setCurrentIndex(2);
    Q_EMIT motivo->activated(2);
    QVERIFY(clickButton(d, QStringLiteral("Confirmar")));
    QVERIFY(settle());
    QCOMPARE(openDialog(), d);
}

void NfseListTest::motivosNaoCarregam()
{
    // Replaces the reply from init. abrirMotivo is not used below, because the reason dialog
    // closes by itself when the load fails.
    _api->on("GET", QStringLiteral("Fiscal/BuscarCodigoCancelamento"), FakeApi::Reply::fail(QStringLiteral("filial sem provedor")));
    abrir();
    acao(0, "cancelar")->click();
    QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("Deseja realmente cancelar a NFSe?"));
    QVERIFY(clickButton(openDialog(), QStringLiteral("Confirmar")));
    // The reason dialog closes; the flow's message lies over the load's.
    QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("Motivo de cancelamento nao selecionado"));
    QVERIFY(clickButton(openDialog(), QStringLiteral("OK")));
    QTRY_COMPARE(messageOf(openDialog()),
                 QStringLiteral("Erro ao carregar codigos de cancelamento: Exception: Erro GET filial sem provedor"));
    QCOMPARE(_api->requestsTo(QStringLiteral("Fiscal/NFSe")).size(), 1);
}

void NfseListTest::cancelamentoRecusado()
{
    _api->on("DELETE", QStringLiteral("Fiscal/NFSe"), FakeApi::Reply::fail(QStringLiteral("prazo expirado")));
    abrir();
    auto *d = abrirMotivo(0);
    auto *motivo = d->findChild<QComboBox *>(QStringLiteral("motivo"));
    QTRY_COMPARE(motivo->count(), 3);
    motivo->setCurrentIndex(0);
    Q_EMIT motivo->activated(0);
    QVERIFY(clickButton(d, QStringLiteral("Confirmar")));
    QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("Ocorreu um erro ao tentar cancelar a NFSe"));
    // An empty text goes as an empty reason.
    QCOMPARE(_api->requestsTo(QStringLiteral("Fiscal/NFSe")).last().target,
             QByteArray("/Fiscal/NFSe?idFilial=11&uuid=uuid-501&motivoCancelamento=&codigoMotivoCancelamento=1"));
    // A refused cancellation does not search again, unlike a successful one.
    QCOMPARE(buscas(), 1);
}

void NfseListTest::buscaFalhaMantemCartoes()
{
    abrir();
    // Set only after abrir, so the first search succeeds and there are two cards to keep.
    _api->on("GET", QStringLiteral("Fiscal/NFSe"), FakeApi::Reply::fail(QStringLiteral("fora do ar")));
    _list->_loadMore();
    QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("Ocorreu um erro ao tentar buscar as NFSe"));
    QCOMPARE(_list->lista()->cartoes().size(), 2);
    QTRY_VERIFY(!_list->lista()->carregando());
}

void NfseListTest::paginaVaziaAindaAvanca()
{
    _pagina1 = json::array();
    // Twelve cards are more than the 700 pixel high window can show, so the list gets a scroll
    // range.
    for (int i = 1; i <= 12; ++i)
        _pagina1.push_back({{"idNfse", i}, {"numNota", i}, {"statusFinal", "Autorizado"}});
    abrir();
    QCOMPARE(_list->lista()->cartoes().size(), 12);
    auto *barra = _list->findChild<QScrollArea *>(QStringLiteral("gradeNfse"))->verticalScrollBar();
    // The range is known only after the layout has run, so wait for it before scrolling to the
    // end.
    QTRY_VERIFY(barra->maximum() > 0);
    const auto alvo = [this] { return QString::fromLatin1(_api->requestsTo(QStringLiteral("Fiscal/NFSe")).last().target); };
    // The two arg calls fill %1 with the page and then %2 with the date; the %3A escapes are
    // higher and remain.
    const QString esperado = QStringLiteral("/Fiscal/NFSe?pagina=%1&unico=false&numeroPorPagina=99999&idFiliaisIN=11"
                                            "&dataEmissaoDe=%2T00%3A00%3A00&dataEmissaoAte=%2T23%3A59%3A59");
    // To the end: page 2, which comes back empty and adds nothing.
    barra->setValue(barra->maximum());
    QTRY_COMPARE(buscas(), 2);
    QCOMPARE(alvo(), esperado.arg(2).arg(hoje()));
    QTRY_VERIFY(!_list->lista()->carregando());
    QCOMPARE(_list->lista()->cartoes().size(), 12);
    // The page number still grew: the next scroll to the end asks for page 3.
    barra->setValue(0);
    barra->setValue(barra->maximum());
    QTRY_COMPARE(buscas(), 3);
    QCOMPARE(alvo(), esperado.arg(3).arg(hoje()));
    QTRY_VERIFY(!_list->lista()->carregando());
    QCOMPARE(_list->lista()->cartoes().size(), 12);
}

void NfseListTest::novaNotaEEdicaoBuscamDeNovo()
{
    abrir();
    _list->findChild<QToolButton *>(QStringLiteral("novaNfse"))->click();
    QTRY_COMPARE(buscas(), 2);
    // Waits for both cards of the new search, because the next line clicks a button on card 1.
    QTRY_VERIFY(!_list->lista()->carregando() && _list->lista()->cartoes().size() == 2);
    acao(1, "editar")->click();
    QTRY_COMPARE(buscas(), 3);
    // The first entry comes from the new invoice button, the second from editing the refused
    // invoice. The extra parentheses keep the commas from splitting the macro's arguments.
    QCOMPARE(formAberto, (QList<std::optional<qint64>>{std::nullopt, 502}));
}

// Shows an authorised, a refused and a nearly empty card together and takes a picture of them. It
// checks only that the result is not empty, not how it looks.
void NfseListTest::olhar()
{
    _pagina1 = json::array({autorizada(), negada(), {{"idNfse", 7}, {"numNota", 7}, {"valorTotal", 80.0}}});
    abrir();
    QCOMPARE(_list->lista()->cartoes().size(), 3);
    QVERIFY(settle());
    QVERIFY(!grab(_list, QStringLiteral("nfse_list")).isEmpty());
}

// The include after this brings in the moc code, needed here because a class with Q_OBJECT is
// declared in a source file instead of a header.
TARVICO_TEST_MAIN(NfseListTest)
#include "nfse_list_test.moc"
