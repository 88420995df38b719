/*
 * Drives the people list page and the person search dialog through real widgets, with a fake HTTP
 * server standing in for the API. Before each test a new server gets default replies; the test may
 * replace them, opens the list, then types, clicks or scrolls as a user would. Checks look at two
 * sides: the requests the server recorded, and the people, labels and page number the widgets
 * hold. Since replies arrive through the event loop, a test waits for a state with the QTRY macros
 * before it reads anything that depends on it.
 */
#include "pages/erp/pessoas_form.h"
#include "pages/erp/pessoas_list.h"
#include "models/json_read.h"
#include "providers/app_controller.h"
#include "services/http_services.h"
#include "services/error_guard.h"
#include "test_support.h"
#include "widgets/buscar_pessoa.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QUrlQuery>
#include <memory>

using namespace TestSupport;
using json = nlohmann::json;

namespace {

json pessoa(int id, json nome, json fantasia = nullptr)
{
    // The names are json rather than strings so that a test can pass nullptr and get a JSON null,
    // which differs from an empty string when a card picks its name.
    return json{{"idPessoa", id}, {"tipoPessoa", "PF"}, {"nome", nome}, {"nomeFantasia", fantasia},
                {"documento", "123.456.789-01"}, {"telefoneCelular", "(11) 90000-0000"}};
}

json pagina(int inicio, int quantos)
{
    // Ids and names run on from inicio: pagina(51, 50) gives ids 51 to 100, "Pessoa 51" to "Pessoa
    // 100". With quantos 0 it stays an empty array, not null.
    json lista = json::array();
    for (int i = 0; i < quantos; ++i)
        lista.push_back(pessoa(inicio + i, "Pessoa " + std::to_string(inicio + i)));
    return lista;
}

QString parametro(const FakeApi::Request &r, const QString &chave)
{
    // The recorded query is still percent-encoded; decoding gives back what was typed, so %26
    // reads as "&". An absent key yields an empty string, which tests use to tell an unfiltered
    // request.
    return QUrlQuery(QString::fromLatin1(r.query)).queryItemValue(chave, QUrl::FullyDecoded);
}

QString mensagem(QDialog *d)
{
    // With no dialog, or no such label in it, the result is empty instead of a crash, so a
    // QTRY_COMPARE can poll this while dialogs close and open.
    auto *m = d ? d->findChild<QLabel *>(QStringLiteral("modalMessage")) : nullptr;
    return m ? m->text() : QString();
}

} // namespace

class PessoasListTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls init() before and cleanup() after each test function, and once per row for
    // those fed by a _data slot.
    void init();
    void cleanup();

    void primeiraPaginaEFiltros();
    void paginasAoRolar();
    void respostaAntigaDescartada();
    void paginaSoAvancaQuandoChega();
    // Qt Test pairs the slots by name: the one ending in _data supplies the rows for the one
    // without the suffix.
    void documentoInvalido_data();
    void documentoInvalido();
    void nomeDoCartao_data();
    void nomeDoCartao();
    void deletarComConfirmacao();
    void deletarDuasVezesEnviaUmDelete();
    void adicionarBuscaDeNovoAoFechar();
    void focoVoltaAoCartaoQueAbriuOForm();
    void olharLista();

    void fixturesDaDemoLidas();
    void buscaPessoaVazioNaoEnvia();
    void buscaPessoaPaginas();

private:
    // Deletions go to the same path as searches, so the method has to be filtered for a count of
    // searches. The order of arrival is kept.
    QList<FakeApi::Request> gets() const
    {
        QList<FakeApi::Request> out;
        for (const auto &r : _api->requestsTo(QStringLiteral("pessoas/Pessoas")))
            if (r.method == "GET")
                out << r;
        return out;
    }
    void abrirLista()
    {
        // Waiting for exposure matters because clicks, keys and scroll ranges need a window that
        // is shown and laid out.
        _list = new PessoasList();
        _list->resize(1000, 700);
        _list->show();
        QVERIFY(QTest::qWaitForWindowExposed(_list));
    }

    std::unique_ptr<FakeApi> _api;
    // Becomes null by itself when the list is destroyed, so cleanup() can delete it even if a test
    // never opened one.
    QPointer<PessoasList> _list;
};

void PessoasListTest::init()
{
    resetState();
    setLoggedIn();
    _api = std::make_unique<FakeApi>();
    QVERIFY(_api->start());
    // Two full pages, then nothing: page 1 gives ids 1 to 50, page 2 gives (2 - 1) * 50 + 1 = 51
    // to 100, and page 3 an empty array. A later on() for the same method and path takes the place
    // of this reply.
    _api->on("GET", QStringLiteral("pessoas/Pessoas"), [](const FakeApi::Request &r) {
        const int p = parametro(r, QStringLiteral("pagina")).toInt();
        return FakeApi::Reply::ok(p <= 2 ? pagina((p - 1) * 50 + 1, 50) : json::array());
    });
    for (const char *t : {"pessoas/ListaPais", "pessoas/ListaUfs", "pessoas/TipoClassificacao"})
        _api->on("GET", QString::fromLatin1(t), FakeApi::Reply::ok(json::array()));
}

void PessoasListTest::cleanup()
{
    // Dialogs go first, while the list and server still exist, because closing a form makes the
    // list search again. The form is left through its own "Cancelar"; other dialogs are simply
    // ended. Events are processed on each turn so that the closing takes effect before the next
    // look.
    while (auto *d = openDialog()) {
        if (d->findChild<PessoasForm *>())
            clickButton(d, QStringLiteral("Cancelar"));
        else
            d->done(0);
        QCoreApplication::processEvents();
    }
    delete _list;
    // Objects released with deleteLater() wait for a deferred event that plain event processing
    // may leave queued. Forcing it here destroys them before the server goes and before the next
    // test starts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    _api.reset();
}

void PessoasListTest::primeiraPaginaEFiltros()
{
    abrirLista();
    QTRY_COMPARE(_list->pessoas().size(), 50);
    // The whole query is compared, which also proves that empty filters are left out rather than
    // sent with blank values.
    QCOMPARE(gets().at(0).query, QByteArray("pagina=1&numeroPorPagina=50"));
    QCOMPARE(_list->pagina(), 1);

    // Values typed by the user are percent-encoded; the kind is never sent.
    QTest::keyClicks(_list->findChild<QLineEdit *>(QStringLiteral("filtroNome")), QStringLiteral("Maria & Filhos #1"));
    // Only digits are typed; the field punctuates them, so the query below carries 123.456.789-01.
    QTest::keyClicks(_list->findChild<QLineEdit *>(QStringLiteral("filtroDocumento")), QStringLiteral("12345678901"));
    // Forgets the first page's request, so that index 0 below is the search made by the click.
    _api->clear();
    QTest::mouseClick(_list->findChild<QPushButton *>(QStringLiteral("buscar")), Qt::LeftButton);
    QTRY_COMPARE(gets().size(), 1);
    // Unencoded, the "&" in the name would start a new parameter and the "#" would cut off the
    // rest of the query.
    QCOMPARE(gets().at(0).query,
             QByteArray("pagina=1&numeroPorPagina=50&nomeCliente=Maria%20%26%20Filhos%20%231&cpfCnpj=123.456.789-01"));
}

void PessoasListTest::paginasAoRolar()
{
    abrirLista();
    QTRY_COMPARE(_list->pessoas().size(), 50);
    auto *barra = _list->findChild<QScrollArea *>(QStringLiteral("gradePessoas"))->verticalScrollBar();
    // The people can be counted before the layout has given the bar a range. While maximum() is 0,
    // setValue() would move nothing and no page would be asked for.
    QTRY_VERIFY(barra->maximum() > 0);
    barra->setValue(barra->maximum());
    QTRY_COMPARE(_list->pessoas().size(), 100);
    QCOMPARE(parametro(gets().last(), QStringLiteral("pagina")), QStringLiteral("2"));
    // Index 50 is the first person of page 2, so id 51 shows that the page was appended in order,
    // with no overlap.
    QCOMPARE(_list->pessoas().at(50).idPessoa, 51);
    // Past the last page: an empty page, nothing appended.
    barra->setValue(barra->maximum() - 50);
    // An empty page that arrives still counts as reached, so the number moves to 3; a failed one
    // does not, as paginaSoAvancaQuandoChega() shows. The bar stops 50 short of its end and still
    // triggers loading.
    QTRY_COMPARE(_list->pagina(), 3);
    QCOMPARE(_list->pessoas().size(), 100);
}

void PessoasListTest::respostaAntigaDescartada()
{
    // The first page is slow; a search started meanwhile answers first and wins.
    _api->on("GET", QStringLiteral("pessoas/Pessoas"), [](const FakeApi::Request &r) {
        // The missing name filter marks the list's opening request, and only that one is held
        // back.
        if (parametro(r, QStringLiteral("nomeCliente")).isEmpty())
            return FakeApi::Reply::ok(pagina(1, 50)).after(800);
        return FakeApi::Reply::ok(json::array({pessoa(900, "Maria & Filhos #1")}));
    });
    // Finished replies are counted on the client side. That the list stayed unchanged proves
    // something only once the slow reply is known to have come in.
    QList<QUrl> respostas;
    QObject::connect(&HttpService::network(), &QNetworkAccessManager::finished, _api.get(), [&respostas](QNetworkReply *r) {
        if (r->url().path().endsWith(QStringLiteral("pessoas/Pessoas")))
            respostas << r->url();
    });
    abrirLista();
    QTRY_COMPARE(gets().size(), 1);
    auto *nome = _list->findChild<QLineEdit *>(QStringLiteral("filtroNome"));
    QTest::keyClicks(nome, QStringLiteral("Maria & Filhos #1"));
    QTest::keyClick(nome, Qt::Key_Return);
    QTRY_COMPARE(gets().size(), 2);
    QCOMPARE(gets().at(1).query, QByteArray("pagina=1&numeroPorPagina=50&nomeCliente=Maria%20%26%20Filhos%20%231"));
    QTRY_COMPARE(_list->pessoas().size(), 1);
    QTRY_VERIFY(!_list->carregando());
    // The slow first page arrives later and is dropped.
    QTRY_COMPARE_WITH_TIMEOUT(respostas.size(), 2, 5000);
    // Both the data and the cards are checked, since a late reply could alter one without the
    // other.
    QCOMPARE(_list->pessoas().size(), 1);
    QCOMPARE(_list->pessoas().at(0).idPessoa, 900);
    auto cartoes = _list->findChildren<QLabel *>(QStringLiteral("nome"));
    QCOMPARE(cartoes.size(), 1);
    QCOMPARE(cartoes.at(0)->text(), QStringLiteral("Maria & Filhos #1"));
}

void PessoasListTest::paginaSoAvancaQuandoChega()
{
    abrirLista();
    QTRY_COMPARE(_list->pagina(), 1);
    _api->on("GET", QStringLiteral("pessoas/Pessoas"), FakeApi::Reply::fail(QStringLiteral("fora do ar")));
    // Called directly, so the test does not depend on scroll positions.
    _list->_loadMore();
    QTRY_COMPARE(gets().size(), 2);
    QTRY_VERIFY(!_list->carregando());
    // The number stays at 1 after the failure, so the next attempt asks for page 2 again instead
    // of skipping to 3.
    QCOMPARE(_list->pagina(), 1);
    QCOMPARE(_list->pessoas().size(), 50);
    // The failure shows on the page, with a way to ask again; the people shown stay.
    auto *erro = _list->findChild<QWidget *>(QStringLiteral("erroPagina"));
    QVERIFY(erro && erro->isVisible());
    QCOMPARE(_list->findChild<QLabel *>(QStringLiteral("mensagemErro"))->text(),
             QStringLiteral("Não foi possível carregar a lista: Erro GET fora do ar"));
    QCOMPARE(_list->findChildren<QLabel *>(QStringLiteral("nome")).size(), 50);
    // This reply is the same whatever page is asked for, so the request itself is checked below to
    // see that it was page 2.
    _api->on("GET", QStringLiteral("pessoas/Pessoas"), FakeApi::Reply::ok(pagina(51, 50)));
    _list->_loadMore();
    QTRY_COMPARE(gets().size(), 3);
    QCOMPARE(parametro(gets().last(), QStringLiteral("pagina")), QStringLiteral("2"));
    QTRY_COMPARE(_list->pessoas().size(), 100);
    // The error widget found earlier is still the one in use; a page that loads hides it.
    QVERIFY(!erro->isVisible());
}

void PessoasListTest::documentoInvalido_data()
{
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("digitos");
    QTest::addColumn<bool>("valido");
    QTest::newRow("pf 10 digitos") << "PF" << "1234567890" << false;
    QTest::newRow("pf completo") << "PF" << "12345678901" << true;
    // The asterisk is a mark for this test alone: type the 11 digits first, then switch to PJ,
    // leaving a document too short for the chosen kind.
    QTest::newRow("cpf com tipo pj") << "PJ*" << "12345678901" << false;
    QTest::newRow("pj completo") << "PJ" << "12345678000190" << true;
}

void PessoasListTest::documentoInvalido()
{
    QFETCH(QString, tipo);
    QFETCH(QString, digitos);
    QFETCH(bool, valido);
    abrirLista();
    QTRY_COMPARE(_list->pagina(), 1);
    auto *combo = _list->findChild<QComboBox *>(QStringLiteral("filtroTipo"));
    // QComboBox emits activated() only when a user picks an item, not on setCurrentIndex(), so the
    // signal is sent by hand to reach code that listens for it.
    auto escolher = [combo](const QString &t) {
        const int i = combo->findText(t);
        combo->setCurrentIndex(i);
        Q_EMIT combo->activated(i);
    };
    // PF rows choose nothing and so rely on PF being the kind the list starts with.
    if (tipo == QStringLiteral("PJ"))
        escolher(QStringLiteral("PJ"));
    auto *doc = _list->findChild<QLineEdit *>(QStringLiteral("filtroDocumento"));
    QTest::keyClicks(doc, digitos);
    if (tipo == QStringLiteral("PJ*"))
        escolher(QStringLiteral("PJ"));
    // The opening request must be forgotten here, or the check that an invalid document sends
    // nothing would find it.
    _api->clear();
    QTest::keyClick(doc, Qt::Key_Return);
    if (valido) {
        QTRY_COMPARE(gets().size(), 1);
        QCOMPARE(parametro(gets().at(0), QStringLiteral("cpfCnpj")), doc->text());
        // Needed beside the comparison above, which would also hold if the field and the parameter
        // were both empty.
        QVERIFY(!parametro(gets().at(0), QStringLiteral("cpfCnpj")).isEmpty());
    } else {
        QTRY_VERIFY(openDialog());
        QCOMPARE(mensagem(openDialog()), QStringLiteral("Documento invalido!"));
        QVERIFY(gets().isEmpty());
        // The first page had already loaded, so a refused search also clears the people that were
        // shown.
        QVERIFY(_list->pessoas().isEmpty());
    }
}

void PessoasListTest::nomeDoCartao_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("nome") << R"({"idPessoa":1,"nome":"Ana"})" << "Ana";
    QTest::newRow("fantasia") << R"({"idPessoa":1,"nome":null,"nomeFantasia":"Loja"})" << "Loja";
    QTest::newRow("nenhum") << R"({"idPessoa":1})" << QStringLiteral("Nome não encontrado");
    // An empty name is still a name: only null or an absent one falls back to nomeFantasia, so the
    // card stays blank instead of showing "Loja".
    QTest::newRow("vazio") << R"({"idPessoa":1,"nome":"","nomeFantasia":"Loja"})" << "";
    // The boundary of the cut: 26 characters are shown whole, while 27 become the first 26
    // followed by three dots.
    QTest::newRow("26") << R"({"idPessoa":1,"nome":"abcdefghijklmnopqrstuvwxyz"})" << "abcdefghijklmnopqrstuvwxyz";
    QTest::newRow("27") << R"({"idPessoa":1,"nome":"abcdefghijklmnopqrstuvwxyzA"})" << "abcdefghijklmnopqrstuvwxyz...";
}

void PessoasListTest::nomeDoCartao()
{
    QFETCH(QString, json);
    QFETCH(QString, esperado);
    // The local QString named json does not hide the alias in json::parse, because C++ ignores
    // variables when it looks up a name before "::".
    QCOMPARE(PessoasList::nomeDoCartao(Pessoas::fromJson(json::parse(json.toStdString()))), esperado);
}

void PessoasListTest::deletarComConfirmacao()
{
    _api->on("GET", QStringLiteral("pessoas/Pessoas"), FakeApi::Reply::ok(json::array({pessoa(5, "Ana")})));
    _api->on("DELETE", QStringLiteral("pessoas/Pessoas"), FakeApi::Reply::ok(nullptr));
    abrirLista();
    QTRY_COMPARE(_list->pessoas().size(), 1);
    QTest::mouseClick(_list->findChild<QPushButton *>(QStringLiteral("deletar")), Qt::LeftButton);
    QTRY_VERIFY(openDialog());
    QCOMPARE(openDialog()->findChild<QLabel *>(QStringLiteral("modalTitle"))->text(),
             QStringLiteral("Deseja realmente deletar a pessoa Ana?"));
    // Cancelling does nothing.
    QVERIFY(clickButton(openDialog(), QStringLiteral("Cancelar")));
    QTRY_VERIFY(!openDialog());
    // Counts requests of every method, so the single one is the opening GET: cancelling neither
    // deletes nor searches again.
    QVERIFY(_api->requestsTo(QStringLiteral("pessoas/Pessoas")).size() == 1);

    QTest::mouseClick(_list->findChild<QPushButton *>(QStringLiteral("deletar")), Qt::LeftButton);
    QTRY_VERIFY(openDialog());
    _api->clear();
    QVERIFY(clickButton(openDialog(), QStringLiteral("Confirmar")));
    QTRY_COMPARE(gets().size(), 1); // searched again from page 1
    // Index 0 among all methods must be the DELETE, which shows that the new search follows the
    // deletion and does not race it.
    const auto del = _api->requestsTo(QStringLiteral("pessoas/Pessoas")).at(0);
    QCOMPARE(del.method, QByteArray("DELETE"));
    QCOMPARE(del.query, QByteArray("idPessoa=5&idFuncionario=") +
                            QByteArray::number(AppController::instance().funcionario->idFuncionario));
    QCOMPARE(del.body, QByteArray("{}"));
    QCOMPARE(parametro(gets().at(0), QStringLiteral("pagina")), QStringLiteral("1"));

    // From here deletion fails, so the same steps now exercise the error path.
    _api->on("DELETE", QStringLiteral("pessoas/Pessoas"), FakeApi::Reply::fail(QStringLiteral("em uso")));
    QTRY_COMPARE(_list->pessoas().size(), 1);
    QTest::mouseClick(_list->findChild<QPushButton *>(QStringLiteral("deletar")), Qt::LeftButton);
    QTRY_VERIFY(openDialog());
    QVERIFY(clickButton(openDialog(), QStringLiteral("Confirmar")));
    // Polls through the change of dialogs: the confirmation may still be closing when the first
    // look is taken.
    QTRY_COMPARE(mensagem(openDialog()), QStringLiteral("Erro ao deletar Pessoa"));
    QVERIFY(!_list->carregando());
    // After a failed deletion the person stays in the list and loading has ended, so the page
    // remains usable.
    QCOMPARE(_list->pessoas().size(), 1);
}

// Asked to delete again while the first DELETE is under way: one DELETE reaches the server.
void PessoasListTest::deletarDuasVezesEnviaUmDelete()
{
    _api->on("GET", QStringLiteral("pessoas/Pessoas"), FakeApi::Reply::ok(json::array({pessoa(5, "Ana")})));
    // The delay keeps the first DELETE unanswered while the second attempt is made.
    _api->on("DELETE", QStringLiteral("pessoas/Pessoas"), FakeApi::Reply::ok(nullptr).after(1500));
    const auto deletes = [this] {
        qsizetype n = 0;
        for (const auto &r : _api->requestsTo(QStringLiteral("pessoas/Pessoas")))
            n += r.method == "DELETE";
        return n;
    };
    abrirLista();
    QTRY_COMPARE(_list->pessoas().size(), 1);
    bool desligadoDuranteODelete = false;
    for (int tentativa = 0; tentativa < 2; ++tentativa) {
        QTest::mouseClick(_list->findChild<QPushButton *>(QStringLiteral("deletar")), Qt::LeftButton);
        // A bounded wait whose failure is accepted: on the second pass the button should be
        // disabled, so no dialog is expected. If one does open it is confirmed, and the extra
        // DELETE would show in the count.
        if (QTest::qWaitFor([] { return openDialog() != nullptr; }, 300)) {
            QVERIFY(clickButton(openDialog(), QStringLiteral("Confirmar")));
            QTRY_VERIFY(!openDialog());
        }
        QTRY_VERIFY(deletes() >= 1);
        // Sampled on the first pass only, once the server has the DELETE but its delayed answer is
        // still pending.
        if (tentativa == 0)
            desligadoDuranteODelete = !_list->findChild<QPushButton *>(QStringLiteral("deletar"))->isEnabled();
    }
    QVERIFY(settle());
    QCOMPARE(deletes(), qsizetype(1));
    QVERIFY(desligadoDuranteODelete);
    QTRY_COMPARE(_list->pessoas().size(), 1); // searched again
    // The button is looked up again because a new search may have replaced the card it belonged
    // to.
    QVERIFY(_list->findChild<QPushButton *>(QStringLiteral("deletar"))->isEnabled());
}

void PessoasListTest::adicionarBuscaDeNovoAoFechar()
{
    abrirLista();
    QTRY_COMPARE(_list->pagina(), 1);
    QTest::mouseClick(_list->findChild<QPushButton *>(QStringLiteral("adicionar")), Qt::LeftButton);
    QTRY_VERIFY(openDialog() && openDialog()->findChild<PessoasForm *>());
    auto *form = openDialog()->findChild<PessoasForm *>();
    // A form opened through "adicionar" must come with its person search switched off.
    QVERIFY(!form->habilitarBuscaPessoa);
    _api->clear();
    QVERIFY(clickButton(openDialog(), QStringLiteral("Cancelar")));
    QTRY_COMPARE(gets().size(), 1);
    QTRY_VERIFY(!_list->carregando());
    // Counted again after loading ends, so that a second search started by the same closing would
    // be noticed.
    QCOMPARE(gets().size(), 1);
    QCOMPARE(parametro(gets().at(0), QStringLiteral("pagina")), QStringLiteral("1"));
}

// The form opened by the second card's "Editar" and closed by "Cancelar": the list searches
// again, and the focus, kept by the list while its cards are made anew, lands on that card's
// "Editar" (never on nothing, never on the window's first button).
void PessoasListTest::focoVoltaAoCartaoQueAbriuOForm()
{
    _api->on("GET", QStringLiteral("pessoas/Pessoas"), FakeApi::Reply::ok(json::array({pessoa(1, "Ana"), pessoa(2, "Bruno")})));
    abrirLista();
    // Keyboard focus is only given to widgets in the active window, so activation must come before
    // any focus check.
    _list->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(_list));
    QTRY_COMPARE(_list->pessoas().size(), 2);
    // Finds the button through the name on the same card, not by its position among the children.
    // It searches afresh on each call, so after a new search it returns the new card's button.
    const auto editar = [this](int cartao) {
        const auto botoes = _list->findChildren<QPushButton *>(QStringLiteral("editar"));
        for (auto *b : botoes)
            if (b->parentWidget()->findChild<QLabel *>(QStringLiteral("nome"))->text()
                == (cartao == 1 ? QStringLiteral("Ana") : QStringLiteral("Bruno")))
                return b;
        return static_cast<QPushButton *>(nullptr);
    };
    // The QPointer turns null when the old card is destroyed, which lets the last check prove that
    // focus moved to a new button and did not just stay put.
    QPointer<QPushButton> aberto = editar(2);
    aberto->setFocus(Qt::TabFocusReason);
    // Pressing Space on the focused button opens the form from the keyboard, so the focus is known
    // to be on this card beforehand.
    QTest::keyClick(aberto, Qt::Key_Space);
    QTRY_VERIFY(openDialog() && openDialog()->findChild<PessoasForm *>());
    QTRY_VERIFY(openDialog()->isActiveWindow());
    _api->clear();
    QVERIFY(clickButton(openDialog(), QStringLiteral("Cancelar")));
    QTRY_COMPARE(gets().size(), 1);
    QTRY_VERIFY(!_list->carregando());
    QTRY_VERIFY(QApplication::activeWindow() == _list);
    // The first half rules out a false match, since editar() returns null when no card fits and
    // would equal a null focus widget.
    QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget() == editar(2));
    QVERIFY(aberto.isNull()); // a card made anew
}

void PessoasListTest::olharLista()
{
    // One card for each way a name can turn out: plain, taken from nomeFantasia, longer than the
    // 26 characters shown, and absent.
    _api->on("GET", QStringLiteral("pessoas/Pessoas"),
             FakeApi::Reply::ok(json::array({pessoa(1, "Ana Souza"), pessoa(2, nullptr, "Loja do Bairro"),
                                             pessoa(3, "Nome muito comprido para caber no cartão"), pessoa(4, nullptr)})));
    abrirLista();
    QTRY_COMPARE(_list->pessoas().size(), 4);
    grab(_list, QStringLiteral("pessoas_list"));
}

void PessoasListTest::fixturesDaDemoLidas()
{
    // What the demo API serves must read as people, or `./dev run` shows nothing.
    const QString dir = QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../tools/demo_api/fixtures/pessoas/");
    // __FILE__ can be relative, depending on how the compiler was called, and then resolves
    // against the working directory. The test is skipped in that case instead of failing.
    if (!QFileInfo::exists(dir))
        QSKIP("source tree not found from this build (relative __FILE__)");
    for (const char *nome : {"Pessoas.GET.json"}) {
        QFile f(dir + QString::fromLatin1(nome));
        QVERIFY2(f.open(QIODevice::ReadOnly), nome);
        const auto j = json::parse(f.readAll().toStdString());
        // Equal sizes mean that no entry was dropped while reading. A fixture holding a single
        // object must instead give a positive id.
        if (j.is_array())
            QCOMPARE(JsonRead::readList<Pessoas>(j, "pessoas", &Pessoas::fromJson).size(), qsizetype(j.size()));
        else
            QVERIFY(Pessoas::fromJson(j).idPessoa > 0);
    }
}

void PessoasListTest::buscaPessoaVazioNaoEnvia()
{
    auto host = std::make_unique<QWidget>();
    host->resize(800, 600);
    host->show();
    // Two levels tell two things apart: the outer optional is empty until the dialog's coroutine
    // ends, the inner one is empty when it ended with nobody chosen.
    auto resultado = std::make_shared<std::optional<std::optional<Pessoas>>>();
    // Everything comes in as a parameter because a coroutine copies its parameters into its own
    // frame, whereas captures would stay in the lambda object. The shared pointer keeps the result
    // alive for both sides.
    auto runner = [](QWidget *h, std::shared_ptr<std::optional<std::optional<Pessoas>>> r) -> QCoro::Task<> {
        *r = co_await showBuscarPessoa(h);
    };
    launch(runner(host.get(), resultado));
    QTRY_VERIFY(openDialog());
    QVERIFY(clickButton(openDialog(), QStringLiteral("Buscar")));
    QCoreApplication::processEvents();
    QVERIFY(gets().isEmpty());
    // Tapping outside ends the dialog without a choice, so the outer optional is filled and the
    // inner one stays empty.
    tapOutside(openDialog(), QPoint(3, 3));
    QTRY_VERIFY(resultado->has_value());
    QVERIFY(!resultado->value());
}

void PessoasListTest::buscaPessoaPaginas()
{
    _api->on("GET", QStringLiteral("pessoas/Pessoas"), [](const FakeApi::Request &r) {
        const int p = parametro(r, QStringLiteral("pagina")).toInt();
        // Five people fill a page of the size this dialog asks for; page 2 holds one, and is
        // therefore the last.
        if (p == 1)
            return FakeApi::Reply::ok(json::array({pessoa(1, nullptr), pessoa(2, "B"), pessoa(3, "C"), pessoa(4, "D"),
                                                   pessoa(5, "E")}));
        if (p == 2)
            return FakeApi::Reply::ok(json::array({pessoa(6, "F")}));
        return FakeApi::Reply::ok(json::array());
    });
    auto host = std::make_unique<QWidget>();
    host->resize(800, 700);
    host->show();
    auto resultado = std::make_shared<std::optional<std::optional<Pessoas>>>();
    auto runner = [](QWidget *h, std::shared_ptr<std::optional<std::optional<Pessoas>>> r) -> QCoro::Task<> {
        *r = co_await showBuscarPessoa(h);
    };
    launch(runner(host.get(), resultado));
    QTRY_VERIFY(openDialog());
    auto *d = openDialog();
    auto *campo = d->findChild<QLineEdit *>(QStringLiteral("buscaPessoa"));
    QTest::keyClicks(campo, QStringLiteral("123.456 & #"));
    QTest::keyClick(campo, Qt::Key_Return);
    QTRY_COMPARE(d->findChildren<QLabel *>(QStringLiteral("tituloPessoa")).size(), 5);
    // The same text goes out as name and as document, unpunctuated by any mask, with a flag beside
    // them. The page size is 5 here against 50 in the list.
    QCOMPARE(gets().at(0).query, QByteArray("nomeCliente=123.456%20%26%20%23&cpfCnpj=123.456%20%26%20%23"
                                            "&verificaNomeDocumentoJunto=true&pagina=1&numeroPorPagina=5"));
    QCOMPARE(d->findChildren<QLabel *>(QStringLiteral("tituloPessoa")).at(0)->text(), QStringLiteral("Sem nome"));
    auto *proxima = d->findChild<QAbstractButton *>(QStringLiteral("proxima"));
    QTRY_VERIFY(proxima->isEnabled()); // a full page: there may be more
    // With page 1 full the label already counts a second page, though nothing beyond the first has
    // been fetched.
    QCOMPARE(d->findChild<QLabel *>(QStringLiteral("paginaLabel"))->text(), QStringLiteral("Página 1 de 2"));
    QTest::mouseClick(proxima, Qt::LeftButton);
    QTRY_COMPARE(d->findChildren<QLabel *>(QStringLiteral("tituloPessoa")).size(), 1);
    // One person out of five means a short page, so there is no next one, while going back is
    // possible.
    QVERIFY(!proxima->isEnabled());
    QVERIFY(d->findChild<QAbstractButton *>(QStringLiteral("anterior"))->isEnabled());
    grab(d, QStringLiteral("buscar_pessoa"));
    // Page 2 replaced the earlier rows, so the only person left to choose is id 6.
    QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("escolherPessoa")), Qt::LeftButton);
    QTRY_VERIFY(resultado->has_value());
    QVERIFY(resultado->value());
    QCOMPARE(resultado->value()->idPessoa, 6);
}

// The Q_OBJECT class is defined in this .cpp and not in a header, so the code moc generates for it
// has to be included after the class.
TARVICO_TEST_MAIN(PessoasListTest)
#include "pessoas_list_test.moc"
