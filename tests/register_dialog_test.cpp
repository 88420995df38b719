/*
 * Runs the dialog that CodigosServico::show opens against a FakeApi that answers its HTTP
 * requests, and checks rows, texts and the requests sent. abrir starts show as a coroutine and
 * waits for a visible dialog; the tests then act on its widgets and compare what the fake server
 * recorded. The linked list is answered from _ligados at the moment of the request, so a test
 * changes _ligados before the click that causes a reload. cleanup closes what is still open so
 * that the coroutine ends before its task is dropped.
 */
#include "test_support.h"
#include "widgets/cadastrar_codigos_servico.h"
#include "widgets/register_dialog.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

using namespace TestSupport;
using CodigosServico::Tipo;

// Lets a Tipo travel in a QVariant, which the "tipo" column of osQuatroTipos_data and its QFETCH
// need.
Q_DECLARE_METATYPE(Tipo)

namespace {

// Code and description are taken as JSON values, not strings, so that a caller can pass nullptr
// and get a JSON null in the record, as cnae(4, nullptr, ...) does in init.
nlohmann::json cnae(int id, nlohmann::json codigo, nlohmann::json descricao)
{
    return {{"idCnae", id}, {"codigo", codigo}, {"descricao", descricao}};
}

} // namespace

class RegisterDialogTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs initTestCase once, and init and cleanup around each test, also around each row
    // of a test that has a _data slot.
    void initTestCase();
    void init();
    void cleanup();

    void abreComAsDuasListas();
    void vinculaOCodigoEscolhido();
    void codigoJaVinculadoPeloTexto();
    void semEscolhaNaoEnvia();
    void falhaAoVincularMantemAEscolha();
    void desvinculaERecarrega();
    void falhaAoDesvincularMantemOCartao();
    void umPedidoPorVez();
    void desvinculadoNaoSaiDeNovo();
    void falhaAoCarregar_data();
    void falhaAoCarregar();
    void respostaAntigaDescartada();
    void osQuatroTipos_data();
    void osQuatroTipos();
    void fecharConcluiShow();
    void olhar();

private:
    // Starts show for branch 7 and returns once its dialog is visible. The lists may still be
    // loading then, so the tests poll for rows and combo entries before they use them.
    void abrir(Tipo tipo = Tipo::cnae)
    {
        // Cleared before the coroutine starts, so that a true value can only come from this
        // opening.
        _fechou = false;
        // The coroutine gets what it needs as parameters, which are copied into its frame.
        // Captures would live in the lambda object, which is gone when abrir returns while show is
        // still waiting.
        auto tarefa = [](QWidget *host, Tipo t, bool *fechou) -> QCoro::Task<> {
            co_await CodigosServico::show(host, t, 7);
            *fechou = true;
        };
        // The task goes into a member because it has to outlive this call; the flag it writes
        // through the pointer is a member for the same reason.
        _tarefa.emplace(tarefa(_host, tipo, &_fechou));
        QTRY_VERIFY(dialogo());
    }
    // Searches all descendants of the host and skips hidden dialogs, since a closed one can remain
    // a child until it is deleted. Returns null when none is visible.
    RegisterDialog *dialogo() const
    {
        for (auto *d : _host->findChildren<RegisterDialog *>())
            if (d->isVisible())
                return d;
        return nullptr;
    }
    // Needs an open dialog, as dialogo() is dereferenced unchecked. The texts come in child order,
    // which the tests compare as the row order.
    QStringList linhas() const
    {
        QStringList out;
        for (auto *l : dialogo()->findChildren<QLabel *>(QStringLiteral("linha")))
            out << l->text();
        return out;
    }
    QComboBox *combo() const { return dialogo()->findChild<QComboBox *>(QStringLiteral("campo0")); }
    // setCurrentIndex alone does not emit activated, which Qt keeps for a choice made by the user,
    // so the signal is emitted by hand. The tab with the combo is brought to the front first.
    void escolher(int indice)
    {
        dialogo()->findChild<QTabWidget *>()->setCurrentIndex(1);
        combo()->setCurrentIndex(indice);
        Q_EMIT combo()->activated(indice);
    }
    // Keeps the order in which the server recorded the requests, so index 0 is the oldest one with
    // that method.
    QList<FakeApi::Request> enviados(const QByteArray &metodo) const
    {
        QList<FakeApi::Request> out;
        for (const auto &r : _api.apiRequests())
            if (r.method == metodo)
                out << r;
        return out;
    }
    // Compares the whole target with its query: "/Impostos/Cnae" does not count
    // "/Impostos/Cnae?idFilial=7", which keeps the full table and the linked list apart.
    int getsDe(const QByteArray &alvo) const
    {
        int n = 0;
        for (const auto &r : enviados("GET"))
            n += r.target == alvo;
        return n;
    }

    FakeApi _api;
    // Created once in initTestCase and shared by the tests as parent of the dialogs.
    QWidget *_host = nullptr;
    // Empty until abrir runs and again after cleanup, which uses that to tell whether there is a
    // coroutine to wait for.
    std::optional<QCoro::Task<>> _tarefa;
    bool _fechou = false;
    // What the server holds as linked to branch 7. The fake POST and DELETE do not change it; a
    // test that wants a changed list edits it itself.
    nlohmann::json _ligados;
};

void RegisterDialogTest::initTestCase()
{
    QVERIFY(_api.start());
    _host = new QWidget();
    _host->resize(900, 700);
    _host->show();
    QVERIFY(QTest::qWaitForWindowExposed(_host));
}

void RegisterDialogTest::init()
{
    resetState();
    setLoggedIn();
    // Request counts in the tests start at zero because of this. The routes are registered again
    // below, so a reply replaced by one test does not reach the next.
    _api.clear();
    // Record 4 has a null code, which the list must show as an empty text before the dash.
    _ligados = nlohmann::json::array({cnae(3, "6201-5/01", "Desenvolvimento de programas"), cnae(4, nullptr, "Sem código")});
    // The full table holds two special records: id 6 repeats the code text of the linked id 3, and
    // id 8 has a null description.
    _api.on("GET", QStringLiteral("Impostos/Cnae"),
            FakeApi::Reply::ok(nlohmann::json::array({cnae(3, "6201-5/01", "Desenvolvimento de programas"),
                                                      cnae(5, "9511-8/00", "Reparação de computadores"),
                                                      cnae(6, "6201-5/01", "Outra leitura do mesmo código"),
                                                      cnae(8, "7490-1/04", nullptr)})));
    // Registered with its query, so it answers apart from the bare path above. The lambda reads
    // _ligados on each request, so later edits show up in the reload.
    _api.on("GET", QStringLiteral("Impostos/Cnae?idFilial=7"),
            [this](const FakeApi::Request &) { return FakeApi::Reply::ok(_ligados); });
    _api.on("POST", QStringLiteral("Impostos/Cnae"), FakeApi::Reply::ok(true));
    _api.on("DELETE", QStringLiteral("Impostos/Cnae"), FakeApi::Reply::ok(true));
}

void RegisterDialogTest::cleanup()
{
    // Closes from the top down, as a message may lie over the register. Processing events after
    // each close lets the waiting coroutine go on and may uncover the next dialog.
    while (auto *d = openDialog()) {
        d->done(0);
        QCoreApplication::processEvents();
    }
    // The coroutine writes to _fechou after show returns, so the task is dropped only when that
    // has happened. A test that never called abrir has nothing to wait for.
    QTRY_VERIFY(!_tarefa || _fechou);
    _tarefa.reset();
}

// Opening sends one GET for each list. A null shows differently in the two: the linked rows leave
// the code empty (" - Sem código"), while the combo writes the word ("7490-1/04 - null").
void RegisterDialogTest::abreComAsDuasListas()
{
    abrir();
    QTRY_COMPARE(linhas(), (QStringList{QStringLiteral("6201-5/01 - Desenvolvimento de programas"), QStringLiteral(" - Sem código")}));
    QCOMPARE(getsDe("/Impostos/Cnae"), 1);
    QCOMPARE(getsDe("/Impostos/Cnae?idFilial=7"), 1);
    auto *d = dialogo();
    QCOMPARE(d->findChild<QLabel *>(QStringLiteral("modalTitle"))->text(), QStringLiteral("CNAES"));
    auto *abas = d->findChild<QTabWidget *>();
    QCOMPARE(abas->tabText(0), QStringLiteral("Já Cadastrados"));
    QCOMPARE(abas->tabText(1), QStringLiteral("Cadastrar"));
    QCOMPARE(abas->currentIndex(), 0);
    // All four records are offered: neither the linked id 3 nor the repeated code of id 6 is
    // filtered out.
    QTRY_COMPARE(combo()->count(), 4);
    QCOMPARE(combo()->itemText(1), QStringLiteral("9511-8/00 - Reparação de computadores"));
    QCOMPARE(combo()->itemText(3), QStringLiteral("7490-1/04 - null"));
    // Nothing is chosen at first, so the placeholder is what the combo shows.
    QCOMPARE(combo()->currentIndex(), -1);
    QCOMPARE(combo()->placeholderText(), QStringLiteral("Cadastrar CNAE: "));
}

void RegisterDialogTest::vinculaOCodigoEscolhido()
{
    abrir();
    QTRY_COMPARE(combo()->count(), 4);
    QTRY_COMPARE(linhas().size(), 2);
    escolher(1);
    // Done before the click, because the reload that follows the POST is answered from _ligados:
    // two rows become three.
    _ligados.push_back(cnae(5, "9511-8/00", "Reparação de computadores"));
    QVERIFY(clickButton(dialogo(), QStringLiteral("Adicionar")));
    QTRY_COMPARE(linhas().size(), 3);
    const auto posts = enviados("POST");
    QCOMPARE(posts.size(), 1);
    // The link travels in the query alone; the body is just the JSON null.
    QCOMPARE(posts[0].target, QByteArray("/Impostos/Cnae?idFilial=7&idCnae=5"));
    QCOMPARE(posts[0].body, QByteArray("null"));
    // One load at opening and one after the link.
    QCOMPARE(getsDe("/Impostos/Cnae?idFilial=7"), 2);
    QCOMPARE(getsDe("/Impostos/Cnae"), 1); // the full table is not loaded again
    QCOMPARE(combo()->currentIndex(), -1);
    QCOMPARE(openDialog(), dialogo()); // no message
}

// The duplicate check goes by code text, not by id: id 6 is not linked, but its "6201-5/01" is the
// code of id 3. Both lists must be loaded first, or there is nothing to compare.
void RegisterDialogTest::codigoJaVinculadoPeloTexto()
{
    abrir();
    QTRY_COMPARE(combo()->count(), 4);
    QTRY_COMPARE(linhas().size(), 2);
    escolher(2); // id 6, the code text of the linked id 3
    QVERIFY(clickButton(dialogo(), QStringLiteral("Adicionar")));
    QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("CNAE ja cadastrado"));
    QVERIFY(enviados("POST").isEmpty());
    // The refusal clears the choice, unlike a failed POST, which keeps it.
    QCOMPARE(combo()->currentIndex(), -1);
}

void RegisterDialogTest::semEscolhaNaoEnvia()
{
    abrir();
    QTRY_COMPARE(linhas().size(), 2);
    QVERIFY(clickButton(dialogo(), QStringLiteral("Adicionar")));
    // Gives a request time to show up before the test asserts that none was sent.
    QVERIFY(settle());
    QVERIFY(enviados("POST").isEmpty());
    QCOMPARE(openDialog(), dialogo());
}

void RegisterDialogTest::falhaAoVincularMantemAEscolha()
{
    _api.on("POST", QStringLiteral("Impostos/Cnae"), FakeApi::Reply::fail(QStringLiteral("recusado")));
    abrir();
    QTRY_COMPARE(combo()->count(), 4);
    QTRY_COMPARE(linhas().size(), 2);
    escolher(1);
    QVERIFY(clickButton(dialogo(), QStringLiteral("Adicionar")));
    QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("Ocorreu um erro ao tentar cadastrar o CNAE"));
    QCOMPARE(combo()->currentIndex(), 1);
    // Only the opening load: a failed link does not reload the list.
    QCOMPARE(getsDe("/Impostos/Cnae?idFilial=7"), 1);
}

void RegisterDialogTest::desvinculaERecarrega()
{
    abrir();
    QTRY_COMPARE(linhas().size(), 2);
    auto botoes = dialogo()->findChildren<QToolButton *>(QStringLiteral("excluir"));
    QCOMPARE(botoes.size(), 2);
    QCOMPARE(botoes[0]->accessibleName(), QStringLiteral("Excluir 6201-5/01 - Desenvolvimento de programas"));
    // Removes id 3, the record behind botoes[0], so the reload returns what a real unlink would
    // leave.
    _ligados.erase(0);
    botoes[0]->click();
    QTRY_COMPARE(linhas(), QStringList{QStringLiteral(" - Sem código")});
    const auto dels = enviados("DELETE");
    QCOMPARE(dels.size(), 1);
    QCOMPARE(dels[0].target, QByteArray("/Impostos/Cnae?idFilial=7&idCnae=3"));
    QCOMPARE(dels[0].body, QByteArray("null"));
    QCOMPARE(openDialog(), dialogo()); // done at once: no question, no message
}

void RegisterDialogTest::falhaAoDesvincularMantemOCartao()
{
    _api.on("DELETE", QStringLiteral("Impostos/Cnae"), FakeApi::Reply::raw(500, "falhou"));
    abrir();
    QTRY_COMPARE(linhas().size(), 2);
    // The second button belongs to id 4, the record without a code.
    dialogo()->findChildren<QToolButton *>(QStringLiteral("excluir"))[1]->click();
    QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("Ocorreu um erro ao tentar excluir o CNAE"));
    QCOMPARE(linhas().size(), 2);
    QCOMPARE(getsDe("/Impostos/Cnae?idFilial=7"), 1);
}

// The delayed replies keep each request running while the test clicks a second time.
void RegisterDialogTest::umPedidoPorVez()
{
    // While a link or an unlink runs (no waiting dialog covers it), neither can be sent again.
    _api.on("POST", QStringLiteral("Impostos/Cnae"), FakeApi::Reply::ok(true).after(300));
    _api.on("DELETE", QStringLiteral("Impostos/Cnae"), FakeApi::Reply::ok(true).after(300));
    abrir();
    QTRY_COMPARE(combo()->count(), 4);
    QTRY_COMPARE(linhas().size(), 2);
    escolher(1);
    auto *adicionar = dialogo()->findChild<QPushButton *>(QStringLiteral("adicionar"));
    QVERIFY(clickButton(dialogo(), QStringLiteral("Adicionar")));
    QVERIFY(!adicionar->isEnabled());
    for (auto *b : dialogo()->findChildren<QToolButton *>(QStringLiteral("excluir")))
        QVERIFY(!b->isEnabled());
    // A second click while the button is disabled; the single POST counted below shows that it had
    // no effect.
    QTest::mouseClick(adicionar, Qt::LeftButton);
    QTRY_VERIFY(adicionar->isEnabled());
    QTRY_COMPARE(getsDe("/Impostos/Cnae?idFilial=7"), 2);
    QCOMPARE(enviados("POST").size(), 1);

    // The POST left _ligados at two records, so after this the reload that follows the unlink
    // gives one row.
    _ligados.erase(0);
    // The delete buttons sit on the first tab, which must be in front for a mouse click to reach
    // them.
    dialogo()->findChild<QTabWidget *>()->setCurrentIndex(0);
    auto *excluir = dialogo()->findChildren<QToolButton *>(QStringLiteral("excluir")).value(0);
    QTRY_VERIFY(excluir && excluir->isEnabled());
    QTest::mouseClick(excluir, Qt::LeftButton);
    // Checked without polling: the lock must already hold when the click returns.
    QVERIFY(!excluir->isEnabled());
    QVERIFY(!adicionar->isEnabled());
    QTest::mouseClick(excluir, Qt::LeftButton);
    QTRY_COMPARE(linhas().size(), 1);
    QCOMPARE(enviados("DELETE").size(), 1);
    QVERIFY(adicionar->isEnabled());
}

void RegisterDialogTest::desvinculadoNaoSaiDeNovo()
{
    // Unlinked, while the list is still on its way back with the row shown: not sent again.
    abrir();
    QTRY_COMPARE(linhas().size(), 2);
    _ligados.erase(0);
    // Replaced only after the opening load, so just the reload is slow.
    _api.on("GET", QStringLiteral("Impostos/Cnae?idFilial=7"),
            [this](const FakeApi::Request &) { return FakeApi::Reply::ok(_ligados).after(400); });
    auto *excluir = dialogo()->findChildren<QToolButton *>(QStringLiteral("excluir")).value(0);
    QTest::mouseClick(excluir, Qt::LeftButton);
    QTRY_COMPARE(enviados("DELETE").size(), 1);
    // Counts the request as soon as it arrives, while its reply is still held back.
    QTRY_COMPARE(getsDe("/Impostos/Cnae?idFilial=7"), 2);
    QCOMPARE(linhas().size(), 2); // the reload is still on its way
    QVERIFY(!excluir->isEnabled());
    // Only the row already unlinked stays locked; the other can be used again before the reload
    // ends.
    QVERIFY(dialogo()->findChildren<QToolButton *>(QStringLiteral("excluir")).value(1)->isEnabled());
    QTest::mouseClick(excluir, Qt::LeftButton);
    QTRY_COMPARE(linhas().size(), 1);
    QCOMPARE(enviados("DELETE").size(), 1);
}

void RegisterDialogTest::falhaAoCarregar_data()
{
    QTest::addColumn<QString>("rota");
    QTest::addColumn<int>("tipoFalha"); // 0 request fails, 1 not a list, 2 a bad element
    QTest::newRow("vinculados falham") << QStringLiteral("Impostos/Cnae?idFilial=7") << 0;
    QTest::newRow("vinculados não são lista") << QStringLiteral("Impostos/Cnae?idFilial=7") << 1;
    QTest::newRow("tabela sem id") << QStringLiteral("Impostos/Cnae") << 2;
}

void RegisterDialogTest::falhaAoCarregar()
{
    QFETCH(QString, rota);
    QFETCH(int, tipoFalha);
    // Kind 1 answers an object where a list is expected; kind 2 answers a list whose element has a
    // code but no idCnae.
    const FakeApi::Reply resposta = tipoFalha == 0 ? FakeApi::Reply::fail(QStringLiteral("fora"))
        : tipoFalha == 1                          ? FakeApi::Reply::ok(nlohmann::json{{"idCnae", 1}})
                                                  : FakeApi::Reply::ok(nlohmann::json::array({{{"codigo", "1"}}}));
    _api.on("GET", rota, resposta);
    abrir();
    QTRY_COMPARE(messageOf(openDialog()), QStringLiteral("Ocorreu um erro ao tentar buscar os CNAEs"));
    QVERIFY(clickButton(openDialog(), QStringLiteral("OK")));
    QTRY_COMPARE(openDialog(), dialogo()); // the register stays open
}

void RegisterDialogTest::respostaAntigaDescartada()
{
    // The first load of the links answers late; the reload after a link answers first.
    int vezes = 0;
    // Call 1 is the opening load, answered late with one old row; call 2 is the reload, answered
    // at once with the two rows of _ligados.
    _api.on("GET", QStringLiteral("Impostos/Cnae?idFilial=7"), [this, &vezes](const FakeApi::Request &) {
        ++vezes;
        if (vezes == 1)
            return FakeApi::Reply::ok(nlohmann::json::array({cnae(3, "antigo", "antigo")})).after(400);
        return FakeApi::Reply::ok(_ligados);
    });
    abrir();
    // Waits for the combo only, since the linked list is still on its way.
    QTRY_COMPARE(combo()->count(), 4);
    escolher(1);
    QVERIFY(clickButton(dialogo(), QStringLiteral("Adicionar")));
    QTRY_COMPARE(linhas().size(), 2);
    QVERIFY(settle()); // the first load has been answered too
    QCOMPARE(vezes, 2);
    // Had the late answer been used, there would be one row, "antigo - antigo".
    QCOMPARE(linhas().size(), 2);
    QCOMPARE(linhas()[0], QStringLiteral("6201-5/01 - Desenvolvimento de programas"));
}

void RegisterDialogTest::osQuatroTipos_data()
{
    QTest::addColumn<Tipo>("tipo");
    QTest::addColumn<QString>("recurso");
    QTest::addColumn<QString>("chaveId");
    QTest::addColumn<QString>("chaveCodigo");
    QTest::addColumn<QString>("titulo");
    QTest::addColumn<QString>("dica");
    QTest::addColumn<QString>("jaCadastrado");
    QTest::addColumn<QByteArray>("vinculo");

    QTest::newRow("cnae") << Tipo::cnae << QStringLiteral("Impostos/Cnae")
                          << QStringLiteral("idCnae") << QStringLiteral("codigo")
                          << QStringLiteral("CNAES") << QStringLiteral("Cadastrar CNAE: ")
                          << QStringLiteral("CNAE ja cadastrado") << QByteArray("/Impostos/Cnae?idFilial=7&idCnae=41");
    // The key in the query differs from the key in the record: the id is read from
    // idNfseCodigoTributacaoNacional but sent as idNbs.
    QTest::newRow("nacional") << Tipo::codTribNac << QStringLiteral("Impostos/CodTribNac")
                              << QStringLiteral("idNfseCodigoTributacaoNacional") << QStringLiteral("codTributacao")
                              << QStringLiteral("Codigos de tributação nacional")
                              << QStringLiteral("Cadastrar Codigos de tributação nacional: ")
                              << QStringLiteral("O Codigos de tributação nacional ja esta cadastrado")
                              << QByteArray("/Impostos/CodTribNac?idFilial=7&idNbs=41");
    // Here too the names differ: idRetaImpostoIssqnNfse in the record, idIssqn in the query.
    QTest::newRow("issqn") << Tipo::issqn << QStringLiteral("Impostos/Issqn")
                           << QStringLiteral("idRetaImpostoIssqnNfse") << QStringLiteral("codIssqn")
                           << QStringLiteral("ISSQN") << QStringLiteral("Cadastrar ISSQN: ")
                           << QStringLiteral("O ISSQN ja esta cadastrado") << QByteArray("/Impostos/Issqn?idFilial=7&idIssqn=41");
    QTest::newRow("nbs") << Tipo::nbs << QStringLiteral("Impostos/Nbs")
                         << QStringLiteral("idNbs") << QStringLiteral("codigo")
                         << QStringLiteral("NBS") << QStringLiteral("Cadastrar NBS: ")
                         << QStringLiteral("O NBS ja esta cadastrado") << QByteArray("/Impostos/Nbs?idFilial=7&idNbs=41");
}

// Each kind reads its own record, sends its own query key, and tells its own texts.
void RegisterDialogTest::osQuatroTipos()
{
    QFETCH(Tipo, tipo);
    QFETCH(QString, recurso);
    QFETCH(QString, chaveId);
    QFETCH(QString, chaveCodigo);
    QFETCH(QString, titulo);
    QFETCH(QString, dica);
    QFETCH(QString, jaCadastrado);
    QFETCH(QByteArray, vinculo);

    // A code linked to the branch without code text (id 99), and one to link (id 41).
    nlohmann::json codigo = {{chaveId.toStdString(), 41}, {chaveCodigo.toStdString(), "A1"}, {"descricao", "d"}};
    // The code key is left out, not set to null; the dialog treats it as no code, " - d" in the
    // list and "null - d" in the combo.
    nlohmann::json outro = {{chaveId.toStdString(), 99}, {"descricao", "d"}};
    _api.on("GET", recurso, FakeApi::Reply::ok(nlohmann::json::array({codigo, outro})));
    _api.on("GET", recurso + QStringLiteral("?idFilial=7"), FakeApi::Reply::ok(nlohmann::json::array({outro})));
    _api.on("POST", recurso, FakeApi::Reply::ok(nullptr));
    _api.on("DELETE", recurso, FakeApi::Reply::ok(nullptr));
    abrir(tipo);
    QCOMPARE(dialogo()->findChild<QLabel *>(QStringLiteral("modalTitle"))->text(), titulo);
    QCOMPARE(combo()->placeholderText(), dica);
    QTRY_COMPARE(combo()->count(), 2);
    QTRY_COMPARE(linhas(), QStringList{QStringLiteral(" - d")});
    QCOMPARE(combo()->itemText(1), QStringLiteral("null - d"));

    escolher(0);
    QVERIFY(clickButton(dialogo(), QStringLiteral("Adicionar")));
    QTRY_COMPARE(enviados("POST").size(), 1);
    QCOMPARE(enviados("POST")[0].target, vinculo);

    // A code without code text equals a linked one without it.
    QTRY_COMPARE(combo()->currentIndex(), -1);
    // Chosen only after the first link has cleared the combo, or that clearing could wipe this
    // choice.
    escolher(1);
    QVERIFY(clickButton(dialogo(), QStringLiteral("Adicionar")));
    QTRY_COMPARE(messageOf(openDialog()), jaCadastrado);
    QVERIFY(clickButton(openDialog(), QStringLiteral("OK")));
    QCOMPARE(enviados("POST").size(), 1);

    QTRY_COMPARE(openDialog(), dialogo());
    // The only row is id 99, so the first delete button found is the right one.
    dialogo()->findChild<QToolButton *>(QStringLiteral("excluir"))->click();
    QTRY_COMPARE(enviados("DELETE").size(), 1);
    QByteArray desvinculo = vinculo;
    // Turns "idCnae=41" into "idCnae=99" and leaves idFilial=7 as it is.
    desvinculo.replace("=41", "=99");
    QCOMPARE(enviados("DELETE")[0].target, desvinculo);
}

// The close button must end the co_await on show; _fechou turns true only in the statement after
// it.
void RegisterDialogTest::fecharConcluiShow()
{
    abrir();
    QTRY_COMPARE(linhas().size(), 2);
    QVERIFY(clickButton(dialogo(), QStringLiteral("Fechar")));
    QTRY_VERIFY(_fechou);
    QVERIFY(!dialogo());
}

// Takes a picture of each tab and checks only that it is not empty; escolher also switches to the
// second tab.
void RegisterDialogTest::olhar()
{
    abrir();
    QTRY_COMPARE(linhas().size(), 2);
    QTRY_COMPARE(combo()->count(), 4);
    QVERIFY(!grab(dialogo(), QStringLiteral("register_dialog_lista")).isEmpty());
    escolher(1);
    QVERIFY(!grab(dialogo(), QStringLiteral("register_dialog_cadastrar")).isEmpty());
}

// The class with Q_OBJECT is declared in this .cpp, so its moc output is included below.
TARVICO_TEST_MAIN(RegisterDialogTest)
#include "register_dialog_test.moc"
