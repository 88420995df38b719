/*
 * Runs six register dialogs (equipment, vehicle, manufacturer, model, service, technician) against
 * a FakeApi, checking what they show, ask and send. abrir starts the chosen dialog as a coroutine
 * and stores any picked record as text; the helpers then find inputs by position, answer
 * questions, close messages and read the recorded requests. Registers that behave alike share a
 * test whose _data table holds their differences. An add or delete that is sent is followed by a
 * reload, so many checks count GETs. Each test ends with its dialogs closed and its coroutine
 * finished, which cleanup enforces.
 */
#include "pages/erp/os_list.h"
#include "test_support.h"
#include "widgets/adcionar_equipamento_modal.h"
#include "widgets/adicionar_veiculo_modal.h"
#include "widgets/cadastrar_fabricante_modal.h"
#include "widgets/cadastrar_modelo_modal.h"
#include "widgets/cadastrar_responsavel_modal.h"
#include "widgets/cadastrar_servico_modal.h"
#include "widgets/register_dialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

using namespace TestSupport;
using Json = nlohmann::json;

namespace {

// Serial number and date are JSON values so that a test can pass nullptr. The default customer,
// 101, is the one abrir opens the dialog for.
Json equipamento(int id, Json serie, Json data, int cliente = 101)
{
    return {{"idEquipamento", id}, {"serie", serie}, {"dataCadastro", data}, {"idCliente", cliente}};
}
Json veiculo(int id, Json placa, Json data, int cliente = 101)
{
    return {{"idVeiculo", id}, {"placa", placa}, {"dataCadastro", data}, {"idCliente", cliente}};
}

// Which register a case opens.
enum class Registro { equipamento, veiculo, fabricante, modelo, servico, responsavel };

} // namespace

// Needed for the "registro" column of the data tables and for QFETCH of this type.
Q_DECLARE_METATYPE(Registro)

class RegistrosOsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    // Equipment and vehicle: one table of their differences.
    void objetos_data();
    void objetos();
    void objetosSemFabricanteOuModelo_data();
    void objetosSemFabricanteOuModelo();
    void objetoEscolhido();
    void buscaVaziaNaoEnvia();
    void buscaAntigaDescartada();
    void falhaAoCadastrarMantemOQueFoiDigitado();
    void placaAceitaOitoCaracteres();
    void falhasAoAbrirFechamODialogo();

    // Manufacturer and model.
    void catalogos_data();
    void catalogos();
    void catalogoSemTipoOuNome();

    // Service and technician.
    void pessoal_data();
    void pessoal();
    void lerPreco_data();
    void lerPreco();
    void precoRecusadoNaoEnvia_data();
    void precoRecusadoNaoEnvia();
    void nomeDoResponsavel();
    void duploCliqueNaPerguntaMostraOSucesso();

    void falhaDepoisDeFechadoNaoMostraNada();
    void exclusaoCanceladaNaoEnvia();
    void falhaAoExcluirRecarrega();
    void menuDaPagina_data();
    void menuDaPagina();
    void olhar();

private:
    // Opens one register and returns when it is visible; its loads may still be running. Only
    // equipment and vehicle give back a record, so only they can fill _escolhido.
    void abrir(Registro r)
    {
        _fechou = false;
        // Emptied on each opening, so an empty text after closing means that no record was chosen.
        _escolhido.clear();
        // Everything arrives by parameter and nothing by capture: the coroutine frame keeps copies
        // of its parameters, while the lambda object dies when abrir returns and the dialog is
        // still open.
        auto tarefa = [](QWidget *host, Registro r, bool *fechou, QString *escolhido) -> QCoro::Task<> {
            switch (r) {
            case Registro::equipamento: {
                // The result is empty when the dialog closes without a choice. Otherwise it is
                // noted as id and serial number, with "-" for a missing one, as in "2 -".
                const auto e = co_await showCadastrarEquipamentoDialog(host, 101);
                if (e)
                    *escolhido = QStringLiteral("%1 %2").arg(e->idEquipamento).arg(e->serie.value_or(QStringLiteral("-")));
                break;
            }
            case Registro::veiculo: {
                // The plate is noted as the record holds it, which lets objetoEscolhido tell it
                // from the upper-case text on screen.
                const auto v = co_await showCadastrarVeiculoDialog(host, 101);
                if (v)
                    *escolhido = QStringLiteral("%1 %2").arg(v->idVeiculo).arg(v->placa.value_or(QStringLiteral("-")));
                break;
            }
            case Registro::fabricante: co_await showCadastrarFabricanteDialog(host); break;
            case Registro::modelo: co_await showCadastrarModelosDialog(host); break;
            case Registro::servico: co_await showCadastrarServicoDialog(host); break;
            case Registro::responsavel: co_await showCadastrarResponsavelDialog(host); break;
            }
            *fechou = true;
        };
        // Replaces the task of an earlier opening. Tests that open more than once wait for _fechou
        // first, so the replaced coroutine has already ended.
        _tarefa.emplace(tarefa(_host, r, &_fechou, &_escolhido));
        QTRY_VERIFY(dialogo());
    }
    // Hidden registers are passed over, since a closed one may stay among the children of the host
    // for a while. Null means that none is open.
    RegisterDialog *dialogo() const
    {
        for (auto *d : _host->findChildren<RegisterDialog *>())
            if (d->isVisible())
                return d;
        return nullptr;
    }
    // Collects the labels with one object name in child order: "linha" is the main text of a row,
    // "detalhe" the date under it.
    QStringList textos(const char *nome) const
    {
        QStringList out;
        for (auto *l : dialogo()->findChildren<QLabel *>(QString::fromLatin1(nome)))
            out << l->text();
        return out;
    }
    QStringList linhas() const { return textos("linha"); }
    QString titulo() const { return dialogo()->findChild<QLabel *>(QStringLiteral("modalTitle"))->text(); }
    // Inputs are numbered by position and share the name pattern whatever their type. A text field
    // asked for at the position of a combo gives null, and so does a position that does not exist.
    QLineEdit *campo(int i) const { return dialogo()->findChild<QLineEdit *>(QStringLiteral("campo%1").arg(i)); }
    QComboBox *combo(int i) const { return dialogo()->findChild<QComboBox *>(QStringLiteral("campo%1").arg(i)); }
    // activated is emitted by hand because Qt does not send it for setCurrentIndex, only for a
    // choice made by the user.
    void escolher(int i, int indice)
    {
        combo(i)->setCurrentIndex(indice);
        Q_EMIT combo(i)->activated(indice);
    }
    // Replaces the content of the field. ASCII text goes in as key presses, other text by insert;
    // both respect maxLength, which the plate test relies on.
    void digitar(int i, const QString &texto)
    {
        campo(i)->clear();
        bool ascii = true;
        for (const QChar c : texto)
            ascii = ascii && c.unicode() < 128;
        if (ascii)
            QTest::keyClicks(campo(i), texto);
        else
            campo(i)->insert(texto); // keyClicks types Latin-1 only; insert keeps the length limit
    }
    // What the dialog over the register says (a closed message lingers among the
    // register's children until it is deleted: only a dialog on top counts).
    QString mensagem() const
    {
        // Empty when the register itself is on top or no dialog is open, so comparing with a text
        // also proves that a message lies over the register.
        auto *d = openDialog();
        return d && d != static_cast<QDialog *>(dialogo()) ? messageOf(d) : QString();
    }
    // Answers the confirmation that asks this question.
    void confirmar(const QString &pergunta, bool sim = true)
    {
        // Polls for the text first, so the click cannot land on an earlier dialog.
        QTRY_COMPARE(mensagem(), pergunta);
        QVERIFY(clickButton(openDialog(), sim ? QStringLiteral("Confirmar") : QStringLiteral("Cancelar")));
    }
    // Closes the message on top with its button and checks its text.
    void fecharMensagem(const QString &texto)
    {
        QTRY_COMPARE(mensagem(), texto);
        // Messages close with either "OK" or "Fechar", depending on their kind, so both are tried.
        auto *b = findButton(openDialog(), QStringLiteral("OK"));
        if (!b)
            b = findButton(openDialog(), QStringLiteral("Fechar"));
        QVERIFY(b);
        b->click();
        // Waits until the register is on top again, so that the next step does not meet the
        // message still closing.
        QTRY_COMPARE(openDialog(), static_cast<QDialog *>(dialogo()));
    }
    // The requests with one method, oldest first, as the server recorded them.
    QList<FakeApi::Request> enviados(const QByteArray &metodo) const
    {
        QList<FakeApi::Request> out;
        for (const auto &r : _api.apiRequests())
            if (r.method == metodo)
                out << r;
        return out;
    }
    // An exact match of path and query, so the empty search "...&serie=" is not mixed up with a
    // search for a text.
    int getsDe(const QByteArray &alvo) const
    {
        int n = 0;
        for (const auto &r : enviados("GET"))
            n += r.target == alvo;
        return n;
    }
    // value() gives null for a row that does not exist instead of failing inside the list.
    QToolButton *botaoDaLinha(const char *nome, int linha) const
    {
        return dialogo()->findChildren<QToolButton *>(QString::fromLatin1(nome)).value(linha);
    }

    FakeApi _api;
    QWidget *_host = nullptr;
    // Empty when a test opens its dialog some other way, as menuDaPagina does; cleanup then has no
    // coroutine to wait for.
    std::optional<QCoro::Task<>> _tarefa;
    // Set by the coroutine after the dialog function has returned, not merely when the window
    // disappears.
    bool _fechou = false;
    QString _escolhido;
    Json _lista;
};

void RegistrosOsTest::initTestCase()
{
    QVERIFY(_api.start());
    _host = new QWidget();
    _host->resize(900, 760);
    _host->show();
    QVERIFY(QTest::qWaitForWindowExposed(_host));
}

void RegistrosOsTest::init()
{
    // Session and recorded requests start fresh for each test, and the default routes are
    // registered again over those that a test replaced.
    resetState();
    setLoggedIn();
    _api.clear();
    // The route has no query, so this handler gets filtered and unfiltered requests and decides by
    // r.query: kind 2 gets a single vehicle model, anything else gets two.
    _api.on("GET", QStringLiteral("OS/Modelos"), [](const FakeApi::Request &r) {
        if (r.query == "tipoModelo=2")
            return FakeApi::Reply::ok(Json::array({{{"idOsmodelo", 31}, {"modelo", "Gol 1.0"}, {"dataRegistroBd", "x"}}}));
        // The second model has a null name and an empty date, which must show as an empty name and
        // "Data não encontrada".
        return FakeApi::Reply::ok(Json::array({{{"idOsmodelo", 11}, {"modelo", "Inspiron 15"}, {"dataRegistroBd", "2026-10-01T08:30:00"}, {"tipo", "EQUIPAMENTO"}},
                                               {{"idOsmodelo", 12}, {"modelo", nullptr}, {"dataRegistroBd", ""}, {"tipo", "VEICULO"}}}));
    });
    _api.on("GET", QStringLiteral("OS/Fabricante"), [](const FakeApi::Request &r) {
        if (r.query == "tipoFabricante=2")
            return FakeApi::Reply::ok(Json::array({{{"idOsFabricante", 32}, {"fabricante", "Volkswagen"}}}));
        // The second manufacturer has null in name, kind and date; the catalogue test expects its
        // row to read " ()".
        return FakeApi::Reply::ok(Json::array({{{"idOsFabricante", 1}, {"fabricante", "Dell"}, {"tipo", "EQUIPAMENTO"}, {"dataCadastro", "2026-10-01T08:00:00"}},
                                               {{"idOsFabricante", 2}, {"fabricante", nullptr}, {"tipo", nullptr}, {"dataCadastro", nullptr}}}));
    });
    _api.on("GET", QStringLiteral("OS/OSEquipamentos"), [](const FakeApi::Request &) {
        return FakeApi::Reply::ok(Json::array({equipamento(1, "sn-0042", "2026-11-20T10:00:00"), equipamento(2, nullptr, nullptr)}));
    });
    // The second date is text that is no date; it must read the same as a missing one.
    _api.on("GET", QStringLiteral("OS/OSVeiculos"), [](const FakeApi::Request &) {
        return FakeApi::Reply::ok(Json::array({veiculo(1, "abc1d23", "2026-11-21T11:00:00"), veiculo(2, nullptr, "não é data")}));
    });
    // The second service has a null price, shown as "R$ 0,00".
    _api.on("GET", QStringLiteral("OS/Servicos"), FakeApi::Reply::ok(Json::array({
        {{"idServico", 1}, {"nome", "Troca de óleo"}, {"preco", 1234.5}, {"dataCadastro", "2026-11-03T09:15:00"}},
        {{"idServico", 2}, {"nome", "Revisão"}, {"preco", nullptr}, {"dataCadastro", nullptr}}})));
    // The names cover three cases: longer than 15 characters, exactly 15, and null.
    _api.on("GET", QStringLiteral("OS/Responsaveis"), FakeApi::Reply::ok(Json::array({
        {{"idResponsavel", 1}, {"nome", "Carlos Henrique Pereira"}},
        {{"idResponsavel", 2}, {"nome", "Ana Maria Souza"}},
        {{"idResponsavel", 3}, {"nome", nullptr}}})));
    // The six resources accept adds and deletes by default; tests of a failure replace a single
    // route.
    for (const auto *recurso : {"OS/OSEquipamentos", "OS/OSVeiculos", "OS/Fabricante", "OS/Modelos", "OS/Servicos", "OS/Responsaveis"}) {
        _api.on("POST", QString::fromLatin1(recurso), FakeApi::Reply::ok(Json{{"ok", true}}));
        _api.on("DELETE", QString::fromLatin1(recurso), FakeApi::Reply::ok(true));
    }
}

void RegistrosOsTest::cleanup()
{
    // Closes the topmost dialog again and again, so messages go before the register under them.
    // Events are processed in between so that the code waiting on each can continue.
    while (auto *d = openDialog()) {
        d->done(0);
        QCoreApplication::processEvents();
    }
    // Dropping the task is left until the coroutine has written its last flag.
    QTRY_VERIFY(!_tarefa || _fechou);
    _tarefa.reset();
}

// ---- Equipment and vehicle -------------------------------------------------------------

void RegistrosOsTest::objetos_data()
{
    QTest::addColumn<Registro>("registro");
    QTest::addColumn<QString>("titulo");
    QTest::addColumn<QString>("rotulo");
    // Targets of the three loads at opening, compared after sorting because their order is not
    // part of the contract.
    QTest::addColumn<QStringList>("abertura");
    QTest::addColumn<QStringList>("linhas");
    QTest::addColumn<QStringList>("detalhes");
    QTest::addColumn<QStringList>("modelos");
    QTest::addColumn<QString>("pergunta");
    QTest::addColumn<QByteArray>("post");
    QTest::addColumn<QByteArray>("corpo");
    QTest::addColumn<QString>("sucesso");

    // Serial numbers show as received ("sn-0042"), model names in upper case. The expected body
    // has a null "modelo" because the test picks the last model, id 12, which has no name.
    QTest::newRow("equipamento")
        << Registro::equipamento << QStringLiteral("Cadastrar Equipamento") << QStringLiteral("Serie")
        << QStringList{QStringLiteral("/OS/Modelos?tipoModelo=1"), QStringLiteral("/OS/Fabricante?tipoFabricante=1"),
                       QStringLiteral("/OS/OSEquipamentos?idCliente=101&serie=")}
        << QStringList{QStringLiteral("sn-0042"), QString()}
        << QStringList{QStringLiteral("20/11/2026"), QStringLiteral("Data não encontrada")}
        << QStringList{QStringLiteral("INSPIRON 15"), QString()}
        << QStringLiteral("Deseja realmente cadastrar um novo equipamento ?") << QByteArray("/OS/OSEquipamentos")
        << QByteArray(R"({"serie":"NB-ÇÃO 7","idFuncionarioCadastrado":7,"idCliente":101,"idFabricante":1,"fabricante":"Dell","idModelo":12,"modelo":null})")
        << QStringLiteral("Equipamento cadastrado com sucesso");
    // Plates show in upper case, unlike serial numbers. The employee key also differs:
    // idFuncionarioCadastro here, idFuncionarioCadastrado for equipment. The choice goes out as
    // "Gol 1.0", although the combo shows "GOL 1.0".
    QTest::newRow("veiculo")
        << Registro::veiculo << QStringLiteral("Cadastrar Veiculo") << QStringLiteral("Placa")
        << QStringList{QStringLiteral("/OS/Modelos?tipoModelo=2"), QStringLiteral("/OS/Fabricante?tipoFabricante=2"),
                       QStringLiteral("/OS/OSVeiculos?idCliente=101&placa=")}
        << QStringList{QStringLiteral("ABC1D23"), QString()}
        << QStringList{QStringLiteral("21/11/2026"), QStringLiteral("Data não encontrada")}
        << QStringList{QStringLiteral("GOL 1.0")}
        << QStringLiteral("Deseja realmente cadastrar um novo veiculo ?") << QByteArray("/OS/OSVeiculos")
        << QByteArray(R"({"placa":"NB-ÇÃO 7","idFuncionarioCadastro":7,"idCliente":101,"idFabricante":32,"fabricante":"Volkswagen","idModelo":31,"modelo":"Gol 1.0"})")
        << QStringLiteral("Veiculo cadastrado com sucesso");
}

// Opening loads the kind's models, manufacturers and the customer's whole list; an add
// sends the text in upper case with the choices as received, then the list is loaded whole
// again and the inputs are cleared.
void RegistrosOsTest::objetos()
{
    QFETCH(Registro, registro);
    QFETCH(QString, titulo);
    QFETCH(QString, rotulo);
    QFETCH(QStringList, abertura);
    QFETCH(QStringList, linhas);
    QFETCH(QStringList, detalhes);
    QFETCH(QStringList, modelos);
    QFETCH(QString, pergunta);
    QFETCH(QByteArray, post);
    QFETCH(QByteArray, corpo);
    QFETCH(QString, sucesso);

    abrir(registro);
    // this-> is needed because the fetched expectation has the same name as the helper.
    QTRY_COMPARE(this->linhas(), linhas);
    QCOMPARE(textos("detalhe"), detalhes);
    QTRY_COMPARE(combo(0)->count(), modelos.size());
    QTRY_VERIFY(combo(1)->count() > 0);
    QStringList gets;
    for (const auto &r : enviados("GET"))
        gets << QString::fromUtf8(r.target);
    // Both lists are sorted, so the loads may reach the server in any order.
    gets.sort();
    abertura.sort();
    QCOMPARE(gets, abertura);
    QCOMPARE(titulo, this->titulo());
    QCOMPARE(combo(0)->placeholderText(), QStringLiteral("Modelo"));
    QCOMPARE(combo(1)->placeholderText(), QStringLiteral("Fabricante"));
    for (int i = 0; i < modelos.size(); ++i)
        QCOMPARE(combo(0)->itemText(i), modelos[i]);
    QCOMPARE(campo(2)->accessibleName(), rotulo);
    // These two registers offer no delete: the buttons are either absent or hidden. isVisibleTo
    // looks at the button relative to the dialog, whatever the state of the dialog itself.
    QVERIFY(dialogo()->findChildren<QToolButton *>(QStringLiteral("excluir")).isEmpty()
            || !dialogo()->findChildren<QToolButton *>(QStringLiteral("excluir"))[0]->isVisibleTo(dialogo()));

    // A search narrows the list; the add then brings the customer's whole list back.
    digitar(2, QStringLiteral("nb-ção 7"));
    // Drops the recorded requests so that the next count starts at zero; the routes stay, as the
    // search is still answered.
    _api.clear();
    dialogo()->findChild<QPushButton *>(QStringLiteral("buscar"))->click();
    QTRY_COMPARE(enviados("GET").size(), 1);
    // The query carries UTF-8 in percent form: ç is %C3%A7, ã is %C3%A3 and the space %20. The
    // typed text has 8 characters, so it also fits the plate field.
    QVERIFY(enviados("GET")[0].target.endsWith("=nb-%C3%A7%C3%A3o%207")); // as typed, not upper-cased

    // The last model is the nameless id 12 for equipment and the only one, id 31, for a vehicle.
    escolher(0, modelos.size() - 1);
    escolher(1, 0);
    // Cleared again so that the search above does not count as the reload checked below.
    _api.clear();
    dialogo()->findChild<QPushButton *>(QStringLiteral("adicionar"))->click();
    confirmar(pergunta);
    fecharMensagem(sucesso);
    QCOMPARE(enviados("POST").size(), 1);
    QCOMPARE(enviados("POST")[0].target, post);
    QCOMPARE(enviados("POST")[0].body, corpo);
    // Of the three opening targets only the list has "idCliente". Its search value is empty, so
    // the reload asks for the whole list and not for the last search.
    QTRY_COMPARE(getsDe(abertura.filter(QStringLiteral("idCliente"))[0].toUtf8()), 1);
    QCOMPARE(campo(2)->text(), QString());
    QCOMPARE(combo(0)->currentIndex(), -1);
    QCOMPARE(combo(1)->currentIndex(), -1);
}

// The two registers refuse differently: without manufacturer or text, equipment stays silent and
// the vehicle register shows a message. Without a model both ask for one.
void RegistrosOsTest::objetosSemFabricanteOuModelo_data()
{
    QTest::addColumn<Registro>("registro");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("comModelo");
    QTest::addColumn<bool>("comFabricante");
    QTest::addColumn<QString>("mensagem"); // empty: nothing at all happens

    QTest::newRow("equipamento sem fabricante") << Registro::equipamento << QStringLiteral("SN1") << true << false << QString();
    QTest::newRow("equipamento sem serie") << Registro::equipamento << QString() << true << true << QString();
    QTest::newRow("equipamento sem modelo") << Registro::equipamento << QStringLiteral("SN1") << false << true
                                            << QStringLiteral("Selecione um Modelo");
    QTest::newRow("veiculo sem fabricante") << Registro::veiculo << QStringLiteral("ABC1234") << true << false
                                            << QStringLiteral("Preencha todos os campos");
    QTest::newRow("veiculo sem placa") << Registro::veiculo << QString() << true << true
                                       << QStringLiteral("Preencha todos os campos");
    QTest::newRow("veiculo sem modelo") << Registro::veiculo << QStringLiteral("ABC1234") << false << true
                                        << QStringLiteral("Selecione um Modelo");
}

// The checks stop before anything is sent, and change nothing that was typed or chosen.
void RegistrosOsTest::objetosSemFabricanteOuModelo()
{
    QFETCH(Registro, registro);
    QFETCH(QString, texto);
    QFETCH(bool, comModelo);
    QFETCH(bool, comFabricante);
    QFETCH(QString, mensagem);

    abrir(registro);
    // Choosing index 0 has an effect only when the combo has entries, so both loads are awaited.
    QTRY_VERIFY(combo(0)->count() > 0 && combo(1)->count() > 0);
    if (comModelo)
        escolher(0, 0);
    if (comFabricante)
        escolher(1, 0);
    // An empty text only clears the field, which is how the rows without serial number or plate
    // are made.
    digitar(2, texto);
    dialogo()->findChild<QPushButton *>(QStringLiteral("adicionar"))->click();
    if (mensagem.isEmpty()) {
        // For the silent refusal, time is given for a dialog or request to appear before checking
        // that none did.
        QVERIFY(settle());
        QCOMPARE(openDialog(), static_cast<QDialog *>(dialogo()));
    } else {
        fecharMensagem(mensagem);
    }
    QVERIFY(enviados("POST").isEmpty());
    QCOMPARE(campo(2)->text(), texto);
    // -1 stands for a choice that was never made, 0 for the first entry chosen above.
    QCOMPARE(combo(0)->currentIndex(), comModelo ? 0 : -1);
    QCOMPARE(combo(1)->currentIndex(), comFabricante ? 0 : -1);
}

// Choosing a row closes the dialog and hands its record to the caller; closing by the button hands
// over none.
void RegistrosOsTest::objetoEscolhido()
{
    abrir(Registro::veiculo);
    QTRY_COMPARE(linhas().size(), 2);
    QCOMPARE(botaoDaLinha("escolher", 0)->accessibleName(), QStringLiteral("Escolher ABC1D23"));
    botaoDaLinha("escolher", 0)->click();
    QTRY_VERIFY(_fechou);
    // The row shows "ABC1D23", but the caller gets the plate in the case in which the server sent
    // it.
    QCOMPARE(_escolhido, QStringLiteral("1 abc1d23")); // the record as received

    abrir(Registro::equipamento);
    QTRY_COMPARE(linhas().size(), 2);
    // The second record has no serial number, so the coroutine notes "-" in its place.
    botaoDaLinha("escolher", 1)->click();
    QTRY_VERIFY(_fechou);
    QCOMPARE(_escolhido, QStringLiteral("2 -"));

    abrir(Registro::equipamento);
    QTRY_COMPARE(linhas().size(), 2);
    // Three openings with three loads each. Waiting for the ninth makes sure that the last opening
    // has sent all of its own.
    QTRY_COMPARE(enviados("GET").size(), 9);
    QVERIFY(clickButton(dialogo(), QStringLiteral("Fechar")));
    QTRY_VERIFY(_fechou);
    QCOMPARE(_escolhido, QString());
}

void RegistrosOsTest::buscaVaziaNaoEnvia()
{
    abrir(Registro::equipamento);
    QTRY_COMPARE(linhas().size(), 2);
    QTRY_COMPARE(enviados("GET").size(), 3);
    // The search field is still empty, so the button must neither send a fourth GET nor change the
    // rows.
    dialogo()->findChild<QPushButton *>(QStringLiteral("buscar"))->click();
    QVERIFY(settle());
    QCOMPARE(enviados("GET").size(), 3);
    QCOMPARE(linhas().size(), 2);
}

// A search answered after a later one is dropped: the later one decides the list.
void RegistrosOsTest::buscaAntigaDescartada()
{
    // The answer depends on the end of the query. The opening load ends with "serie=" and gets an
    // empty list, the search for "antiga" is held back and the one for "nova" is answered at once.
    _api.on("GET", QStringLiteral("OS/OSEquipamentos"), [](const FakeApi::Request &r) {
        if (r.query.endsWith("serie=antiga"))
            return FakeApi::Reply::ok(Json::array({equipamento(7, "ANTIGA", nullptr)})).after(400);
        if (r.query.endsWith("serie=nova"))
            return FakeApi::Reply::ok(Json::array({equipamento(8, "NOVA", nullptr)}));
        return FakeApi::Reply::ok(Json::array());
    });
    abrir(Registro::equipamento);
    QTRY_COMPARE(enviados("GET").size(), 3);
    digitar(2, QStringLiteral("antiga"));
    dialogo()->findChild<QPushButton *>(QStringLiteral("buscar"))->click();
    // Typed and sent without waiting for the first search, so two searches are running together.
    digitar(2, QStringLiteral("nova"));
    dialogo()->findChild<QPushButton *>(QStringLiteral("buscar"))->click();
    QTRY_COMPARE(linhas(), QStringList{QStringLiteral("NOVA")});
    QVERIFY(settle()); // the older search has been answered too
    // Three loads at opening and two searches: the older one was really sent, and its answer was
    // ignored.
    QCOMPARE(enviados("GET").size(), 5);
    QCOMPARE(linhas(), QStringList{QStringLiteral("NOVA")});
}

// A failed add keeps the text and both choices, so the user can send again; the list is
// loaded again to show what the web API holds.
void RegistrosOsTest::falhaAoCadastrarMantemOQueFoiDigitado()
{
    _api.on("POST", QStringLiteral("OS/OSEquipamentos"), FakeApi::Reply::fail(QStringLiteral("recusado")));
    abrir(Registro::equipamento);
    QTRY_VERIFY(combo(0)->count() > 0 && combo(1)->count() > 0);
    QTRY_COMPARE(enviados("GET").size(), 3);
    escolher(0, 0);
    // The second manufacturer has a null name, so the body must carry "fabricante":null beside its
    // id.
    escolher(1, 1);
    digitar(2, QStringLiteral("sn9"));
    dialogo()->findChild<QPushButton *>(QStringLiteral("adicionar"))->click();
    confirmar(QStringLiteral("Deseja realmente cadastrar um novo equipamento ?"));
    fecharMensagem(QStringLiteral("Erro ao cadastrar equipamento"));
    QCOMPARE(enviados("POST")[0].body,
             QByteArray(R"({"serie":"SN9","idFuncionarioCadastrado":7,"idCliente":101,"idFabricante":2,"fabricante":null,"idModelo":11,"modelo":"Inspiron 15"})"));
    // Upper case applies to the text that is sent ("SN9"); the field keeps what was typed.
    QCOMPARE(campo(2)->text(), QStringLiteral("sn9"));
    QCOMPARE(combo(0)->currentIndex(), 0);
    QCOMPARE(combo(1)->currentIndex(), 1);
    // The first is the opening load, the second the reload after the failure.
    QTRY_COMPARE(getsDe("/OS/OSEquipamentos?idCliente=101&serie="), 2);
}

void RegistrosOsTest::placaAceitaOitoCaracteres()
{
    abrir(Registro::veiculo);
    QTRY_VERIFY(combo(0)->count() > 0 && combo(1)->count() > 0);
    // Nine characters are typed and the last one is dropped: "abc-12345" leaves "abc-1234".
    digitar(2, QStringLiteral("abc-12345"));
    QCOMPARE(campo(2)->text(), QStringLiteral("abc-1234"));
    escolher(0, 0);
    escolher(1, 0);
    dialogo()->findChild<QPushButton *>(QStringLiteral("adicionar"))->click();
    confirmar(QStringLiteral("Deseja realmente cadastrar um novo veiculo ?"));
    fecharMensagem(QStringLiteral("Veiculo cadastrado com sucesso"));
    QVERIFY(enviados("POST")[0].body.startsWith(R"({"placa":"ABC-1234",)"));
}

// Every load fails: three messages; "OK" on them closes the dialog (with no record) and
// nothing under it.
void RegistrosOsTest::falhasAoAbrirFechamODialogo()
{
    for (const auto *rota : {"OS/Modelos", "OS/Fabricante", "OS/OSVeiculos"})
        _api.on("GET", QString::fromLatin1(rota), FakeApi::Reply::fail(QStringLiteral("fora")));
    abrir(Registro::veiculo);
    // The texts of all visible messages over the register, not just the topmost, sorted because
    // the failures may arrive in any order. Dialogs without a message text are skipped.
    auto abertas = [this] {
        QStringList out;
        for (auto *d : dialogo()->findChildren<QDialog *>())
            if (d->isVisible() && !messageOf(d).isEmpty())
                out << messageOf(d);
        out.sort();
        return out;
    };
    // All three must be open before the button is pressed, since closing one ends the whole
    // dialog.
    QTRY_COMPARE(abertas().size(), 3);
    const QStringList mensagens = abertas();
    QCOMPARE(mensagens, (QStringList{QStringLiteral("Ocorreu um erro ao tentar buscar os Fabricantes"),
                                     QStringLiteral("Ocorreu um erro ao tentar buscar os Modelos"),
                                     QStringLiteral("Ocorreu um erro ao tentar buscar os Veiculos")}));
    // A single "OK" on the topmost message is enough to close the register with the other two
    // messages.
    QVERIFY(clickButton(openDialog(), QStringLiteral("OK")));
    QTRY_VERIFY(_fechou);
    QCOMPARE(_escolhido, QString());
    // The closing stops at the register and leaves the window under it open.
    QVERIFY(_host->isVisible());
}

// ---- Manufacturer and model ------------------------------------------------------------

void RegistrosOsTest::catalogos_data()
{
    QTest::addColumn<Registro>("registro");
    QTest::addColumn<QString>("titulo");
    QTest::addColumn<QStringList>("linhas");
    QTest::addColumn<QStringList>("detalhes");
    QTest::addColumn<QString>("perguntaAdicionar");
    QTest::addColumn<QByteArray>("post");
    QTest::addColumn<QByteArray>("corpo");
    QTest::addColumn<QString>("sucessoAdicionar");
    QTest::addColumn<QString>("perguntaExcluir");
    QTest::addColumn<QByteArray>("exclusao");
    QTest::addColumn<QString>("sucessoExcluir");
    QTest::addColumn<QString>("falhaLista");

    // The body sends the text under "nome" although the records hold it under "fabricante". Kind 1
    // is "Equipamento".
    QTest::newRow("fabricante")
        << Registro::fabricante << QStringLiteral("Cadastrar Fabricante")
        << QStringList{QStringLiteral("DELL (EQUIPAMENTO)"), QStringLiteral(" ()")}
        << QStringList{QStringLiteral("01/10/2026"), QStringLiteral("Data não encontrada")}
        << QStringLiteral("Deseja realmente cadastrar um novo fabricante ?") << QByteArray("/OS/Fabricante")
        << QByteArray(R"({"nome":"HEWLETT ÇA","TipoFabricante":1,"idFuncionario":7})")
        << QStringLiteral("fabricante cadastrado com sucesso") << QStringLiteral("Deseja realmente deletar o Fabricante ?")
        << QByteArray("/OS/Fabricante?idFabricante=2&idFuncionario=7") << QStringLiteral("Fabricante deletado com sucesso")
        << QStringLiteral("Ocorreu um erro ao tentar buscar os Fabricantes");
    // The same layout with "TipoModelo" as the key of the kind. Deleting the second row names id
    // 12.
    QTest::newRow("modelo")
        << Registro::modelo << QStringLiteral("Cadastrar Modelo")
        << QStringList{QStringLiteral("INSPIRON 15 (EQUIPAMENTO)"), QStringLiteral(" (VEICULO)")}
        << QStringList{QStringLiteral("01/10/2026"), QStringLiteral("Data não encontrada")}
        << QStringLiteral("Deseja realmente cadastrar um novo modelo ?") << QByteArray("/OS/Modelos")
        << QByteArray(R"({"nome":"HEWLETT ÇA","TipoModelo":1,"idFuncionario":7})")
        << QStringLiteral("Modelo cadastrado com sucesso") << QStringLiteral("Deseja realmente deletar o Modelo ?")
        << QByteArray("/OS/Modelos?idModelo=12&idFuncionario=7") << QStringLiteral("Modelo deletado com sucesso")
        << QStringLiteral("Ocorreu um erro ao tentar buscar os Modelos");
}

void RegistrosOsTest::catalogos()
{
    QFETCH(Registro, registro);
    QFETCH(QString, titulo);
    QFETCH(QStringList, linhas);
    QFETCH(QStringList, detalhes);
    QFETCH(QString, perguntaAdicionar);
    QFETCH(QByteArray, post);
    QFETCH(QByteArray, corpo);
    QFETCH(QString, sucessoAdicionar);
    QFETCH(QString, perguntaExcluir);
    QFETCH(QByteArray, exclusao);
    QFETCH(QString, sucessoExcluir);
    QFETCH(QString, falhaLista);

    abrir(registro);
    QTRY_COMPARE(this->linhas(), linhas);
    QCOMPARE(textos("detalhe"), detalhes);
    QCOMPARE(this->titulo(), titulo);
    // Unlike equipment and vehicle, a catalogue opens with a single load.
    QCOMPARE(enviados("GET").size(), 1);
    QCOMPARE(enviados("GET")[0].target, post); // both kinds, no filter
    QCOMPARE(combo(0)->placeholderText(), QStringLiteral("Tipo"));
    // The position in the combo is not the kind that is sent: index 0, "Veiculo", goes out as 2
    // and index 1, "Equipamento", as 1.
    QCOMPARE(combo(0)->count(), 2);
    QCOMPARE(combo(0)->itemText(0), QStringLiteral("Veiculo"));
    QCOMPARE(combo(0)->itemText(1), QStringLiteral("Equipamento"));
    QCOMPARE(combo(0)->currentIndex(), -1);
    QCOMPARE(campo(1)->maxLength(), 50);

    escolher(0, 1);
    digitar(1, QStringLiteral("hewlett ça"));
    dialogo()->findChild<QPushButton *>(QStringLiteral("adicionar"))->click();
    confirmar(perguntaAdicionar);
    fecharMensagem(sucessoAdicionar);
    QCOMPARE(enviados("POST").size(), 1);
    QCOMPARE(enviados("POST")[0].target, post);
    QCOMPARE(enviados("POST")[0].body, corpo);
    // The opening load and the reload after the add.
    QTRY_COMPARE(enviados("GET").size(), 2);
    QCOMPARE(combo(0)->currentIndex(), -1);
    QCOMPARE(campo(1)->text(), QString());

    // "Veiculo" is kind 2.
    escolher(0, 0);
    // Any name will do, as only the kind in the body is checked.
    digitar(1, QStringLiteral("x"));
    dialogo()->findChild<QPushButton *>(QStringLiteral("adicionar"))->click();
    confirmar(perguntaAdicionar);
    fecharMensagem(sucessoAdicionar);
    // The body is passed along so that a failure prints it. value(1) gives an empty request when
    // there was no second POST, which fails the check without an index error.
    QVERIFY2(enviados("POST").value(1).body.contains(":2,"), enviados("POST").value(1).body.constData());

    QTRY_COMPARE(this->linhas().size(), 2);
    // Row 1 is the nameless record, so a missing name does not prevent the delete.
    botaoDaLinha("excluir", 1)->click();
    confirmar(perguntaExcluir);
    fecharMensagem(sucessoExcluir);
    QCOMPARE(enviados("DELETE").size(), 1);
    QCOMPARE(enviados("DELETE")[0].target, exclusao);
    QCOMPARE(enviados("DELETE")[0].body, QByteArray("{}"));
    // Opening, two adds and one delete, each followed by a load.
    QTRY_COMPARE(enviados("GET").size(), 4);

    // A failed load: "OK" closes the register.
    QVERIFY(clickButton(dialogo(), QStringLiteral("Fechar")));
    QTRY_VERIFY(_fechou);
    // Targets begin with a slash and routes do not, so mid(1) turns "/OS/Modelos" into
    // "OS/Modelos". It is set between two openings because only the load at opening is meant to
    // fail.
    _api.on("GET", QString::fromUtf8(post.mid(1)), FakeApi::Reply::raw(500, "falhou"));
    abrir(registro);
    QTRY_COMPARE(mensagem(), falhaLista);
    QVERIFY(clickButton(openDialog(), QStringLiteral("OK")));
    QTRY_VERIFY(_fechou);
}

// Tries a name without a kind, then a kind without a name. Both are refused without a question or
// a message, and the chosen kind stays.
void RegistrosOsTest::catalogoSemTipoOuNome()
{
    abrir(Registro::fabricante);
    QTRY_COMPARE(linhas().size(), 2);
    digitar(1, QStringLiteral("dell"));
    dialogo()->findChild<QPushButton *>(QStringLiteral("adicionar"))->click();
    QVERIFY(settle());
    QCOMPARE(openDialog(), static_cast<QDialog *>(dialogo()));
    // Leaves only the kind filled in for the second attempt.
    campo(1)->clear();
    escolher(0, 0);
    dialogo()->findChild<QPushButton *>(QStringLiteral("adicionar"))->click();
    QVERIFY(settle());
    QCOMPARE(openDialog(), static_cast<QDialog *>(dialogo()));
    QVERIFY(enviados("POST").isEmpty());
    QCOMPARE(combo(0)->currentIndex(), 0);
}

// ---- Service and technician ------------------------------------------------------------

void RegistrosOsTest::pessoal_data()
{
    QTest::addColumn<Registro>("registro");
    QTest::addColumn<QString>("titulo");
    QTest::addColumn<QStringList>("linhas");
    QTest::addColumn<QStringList>("detalhes");
    // The texts for the inputs in order. Their number also tells whether the form has a price
    // field: two for a service, one for a technician.
    QTest::addColumn<QStringList>("entradas");
    QTest::addColumn<QString>("perguntaAdicionar");
    QTest::addColumn<QByteArray>("post");
    QTest::addColumn<QByteArray>("corpo");
    QTest::addColumn<QString>("sucessoAdicionar");
    QTest::addColumn<QString>("falhaAdicionar");
    QTest::addColumn<QString>("perguntaExcluir");
    QTest::addColumn<QByteArray>("exclusao");
    QTest::addColumn<QString>("sucessoExcluir");
    QTest::addColumn<QString>("falhaLista");

    // Prices are shown with a decimal comma, two places and no thousands separator: 1234.5 gives
    // "R$ 1234,50". The typed "12,5" is sent as the number 12.5, not as text.
    QTest::newRow("servico")
        << Registro::servico << QStringLiteral("Cadastrar Serviços")
        << QStringList{QStringLiteral("TROCA DE ÓLEO (R$ 1234,50)"), QStringLiteral("REVISÃO (R$ 0,00)")}
        << QStringList{QStringLiteral("03/11/2026"), QStringLiteral("Data não encontrada")}
        << QStringList{QStringLiteral("balanceamento"), QStringLiteral("12,5")}
        << QStringLiteral("Deseja realmente cadastrar um novo serviço ?") << QByteArray("/OS/Servicos")
        << QByteArray(R"({"nome":"BALANCEAMENTO","preco":12.5,"idFuncionario":7})")
        << QStringLiteral("Servicos cadastrado com sucesso") << QStringLiteral("Erro ao cadastrar Servicos")
        << QStringLiteral("Deseja realmente deletar o serviço ?")
        << QByteArray("/OS/Servicos?idServico=1&idFuncionario=7") << QStringLiteral("Serviço deletado com sucesso")
        << QStringLiteral("Ocorreu um erro ao tentar buscar os Serviços");
    // "CARLOS HENRIQUE" is 15 characters, so the rest of that name becomes dots, while "ANA MARIA
    // SOUZA" is exactly 15 and stays whole. Questions use the full name as typed or received; the
    // body has it in upper case. These rows have no detail text.
    QTest::newRow("responsavel")
        << Registro::responsavel << QStringLiteral("Cadastrar responsável")
        << QStringList{QStringLiteral("CARLOS HENRIQUE..."), QStringLiteral("ANA MARIA SOUZA"), QString()}
        << QStringList{}
        << QStringList{QStringLiteral("João da Silva")}
        << QStringLiteral("Deseja realmente cadastrar o responsável João da Silva ?") << QByteArray("/OS/Responsaveis")
        << QByteArray(R"({"nome":"JOÃO DA SILVA","idFuncionario":7})")
        << QStringLiteral("Responsavel cadastrado com sucesso") << QStringLiteral("Erro ao cadastrar Responsavel")
        << QStringLiteral("Deseja realmente deletar o responsável Carlos Henrique Pereira ?")
        << QByteArray("/OS/Responsaveis?idResponsavel=1&idFuncionario=7")
        << QStringLiteral("Responsavel deletado com sucesso")
        << QStringLiteral("Ocorreu um erro ao tentar buscar os Responsaveis");
}

void RegistrosOsTest::pessoal()
{
    QFETCH(Registro, registro);
    QFETCH(QString, titulo);
    QFETCH(QStringList, linhas);
    QFETCH(QStringList, detalhes);
    QFETCH(QStringList, entradas);
    QFETCH(QString, perguntaAdicionar);
    QFETCH(QByteArray, post);
    QFETCH(QByteArray, corpo);
    QFETCH(QString, sucessoAdicionar);
    QFETCH(QString, falhaAdicionar);
    QFETCH(QString, perguntaExcluir);
    QFETCH(QByteArray, exclusao);
    QFETCH(QString, sucessoExcluir);
    QFETCH(QString, falhaLista);

    abrir(registro);
    QTRY_COMPARE(this->linhas(), linhas);
    QCOMPARE(textos("detalhe"), detalhes);
    QCOMPARE(this->titulo(), titulo);
    QCOMPARE(enviados("GET")[0].target, post);
    QCOMPARE(campo(0)->accessibleName(), QStringLiteral("Nome"));
    QCOMPARE(campo(0)->maxLength(), 50);
    // The second field exists for the service only; for a technician campo(1) is null.
    QCOMPARE(bool(campo(1)), entradas.size() == 2);
    if (campo(1))
        QCOMPARE(campo(1)->accessibleName(), QStringLiteral("Preço"));

    for (int i = 0; i < entradas.size(); ++i)
        digitar(i, entradas[i]);
    dialogo()->findChild<QPushButton *>(QStringLiteral("adicionar"))->click();
    confirmar(perguntaAdicionar);
    fecharMensagem(sucessoAdicionar);
    QCOMPARE(enviados("POST")[0].target, post);
    QCOMPARE(enviados("POST")[0].body, corpo);
    // Waits for the reload after the add before looking at the cleared inputs.
    QTRY_COMPARE(enviados("GET").size(), 2);
    for (int i = 0; i < entradas.size(); ++i)
        QCOMPARE(campo(i)->text(), QString());

    // A failed add says so, keeps what was typed, and reloads.
    _api.on("POST", QString::fromUtf8(post.mid(1)), FakeApi::Reply::fail(QStringLiteral("recusado")));
    // The add that succeeded emptied the fields, so they are filled again.
    for (int i = 0; i < entradas.size(); ++i)
        digitar(i, entradas[i]);
    dialogo()->findChild<QPushButton *>(QStringLiteral("adicionar"))->click();
    confirmar(perguntaAdicionar);
    fecharMensagem(falhaAdicionar);
    for (int i = 0; i < entradas.size(); ++i)
        QCOMPARE(campo(i)->text(), entradas[i]);
    // Opening, the add that succeeded and the one that failed.
    QTRY_COMPARE(enviados("GET").size(), 3);

    // Rows must be back from the last reload before one of them is clicked.
    QTRY_COMPARE(this->linhas().size(), linhas.size());
    botaoDaLinha("excluir", 0)->click();
    confirmar(perguntaExcluir);
    fecharMensagem(sucessoExcluir);
    QCOMPARE(enviados("DELETE")[0].target, exclusao);
    QCOMPARE(enviados("DELETE")[0].body, QByteArray("{}"));
    QTRY_COMPARE(enviados("GET").size(), 4);

    // A failed load at opening: "OK" closes the register.
    QVERIFY(clickButton(dialogo(), QStringLiteral("Fechar")));
    QTRY_VERIFY(_fechou);
    // An object in place of a list, answered with success, must count as a failed load just like
    // an error status.
    _api.on("GET", QString::fromUtf8(post.mid(1)), FakeApi::Reply::ok(Json{{"nao", "lista"}}));
    abrir(registro);
    QTRY_COMPARE(mensagem(), falhaLista);
    QVERIFY(clickButton(openDialog(), QStringLiteral("OK")));
    QTRY_VERIFY(_fechou);
}

// "Confirmar" of the add question double clicked, the server answering at once: the success
// message opens where the question was, and the second click closes nothing of it. One add went;
// "Fechar" pressed later closes the message.
void RegistrosOsTest::duploCliqueNaPerguntaMostraOSucesso()
{
    abrir(Registro::responsavel);
    QTRY_COMPARE(linhas().size(), 3);
    digitar(0, QStringLiteral("Joana Lima"));
    dialogo()->findChild<QPushButton *>(QStringLiteral("adicionar"))->click();
    QTRY_COMPARE(mensagem(), QStringLiteral("Deseja realmente cadastrar o responsável Joana Lima ?"));
    // The lambda gives the target for the second click: the "Fechar" button of the success
    // message, or null while that message is not open yet.
    QWidget *fechar = doubleClickAcross(findButton(openDialog(), QStringLiteral("Confirmar")), [this]() -> QWidget * {
        return mensagem() == QStringLiteral("Responsavel cadastrado com sucesso") ? findButton(openDialog(), QStringLiteral("Fechar"))
                                                                                 : nullptr;
    });
    // A null here would mean that the success message never opened.
    QVERIFY(fechar);
    QVERIFY(settle());
    QCOMPARE(mensagem(), QStringLiteral("Responsavel cadastrado com sucesso"));
    QCOMPARE(enviados("POST").size(), 1);
    QCOMPARE(enviados("POST")[0].body, QByteArray(R"({"nome":"JOANA LIMA","idFuncionario":7})"));

    // Keeps the next click from being taken as part of the double click, so that it may close the
    // message.
    pastDoubleClickTime();
    QVERIFY(clickButton(openDialog(), QStringLiteral("Fechar")));
    QTRY_COMPARE(openDialog(), static_cast<QDialog *>(dialogo()));
}

// Comma and point both work as the decimal mark, but not together: "1.234,5" is refused instead of
// guessed at. A negative text is a valid number here; refusing it is left to the form.
void RegistrosOsTest::lerPreco_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("lido");
    QTest::addColumn<double>("valor");
    QTest::newRow("vírgula") << QStringLiteral("12,5") << true << 12.5;
    QTest::newRow("ponto") << QStringLiteral("1234.5") << true << 1234.5;
    QTest::newRow("inteiro") << QStringLiteral("80") << true << 80.0;
    QTest::newRow("negativo") << QStringLiteral("-3,2") << true << -3.2;
    QTest::newRow("milhar com ponto") << QStringLiteral("1.234,5") << false << 0.0;
    QTest::newRow("vazio") << QString() << false << 0.0;
    QTest::newRow("letras") << QStringLiteral("doze") << false << 0.0;
    // "inf" is a text that Qt's own number parsing accepts, so it needs a case of its own.
    QTest::newRow("infinito") << QStringLiteral("inf") << false << 0.0;
}

void RegistrosOsTest::lerPreco()
{
    QFETCH(QString, texto);
    QFETCH(bool, lido);
    QFETCH(double, valor);
    const auto preco = PessoalOs::lerPreco(texto);
    QCOMPARE(preco.has_value(), lido);
    // The value column is only a filler for texts that are refused.
    if (lido)
        QCOMPARE(*preco, valor);
}

void RegistrosOsTest::precoRecusadoNaoEnvia_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("preco");
    // Zero and "-5" can be read as numbers, so these two rows test the form's own check for a
    // price above zero.
    QTest::newRow("zero") << QStringLiteral("a") << QStringLiteral("0");
    QTest::newRow("negativo") << QStringLiteral("a") << QStringLiteral("-5");
    QTest::newRow("vazio") << QStringLiteral("a") << QString();
    QTest::newRow("não é número") << QStringLiteral("a") << QStringLiteral("1.234,5");
    // The price is fine here, so the empty name alone must stop the add.
    QTest::newRow("sem nome") << QString() << QStringLiteral("10");
}

// All refusals are silent: no question, no message, no POST, and both fields keep their text.
void RegistrosOsTest::precoRecusadoNaoEnvia()
{
    QFETCH(QString, nome);
    QFETCH(QString, preco);
    abrir(Registro::servico);
    QTRY_COMPARE(linhas().size(), 2);
    digitar(0, nome);
    digitar(1, preco);
    dialogo()->findChild<QPushButton *>(QStringLiteral("adicionar"))->click();
    QVERIFY(settle());
    QCOMPARE(openDialog(), static_cast<QDialog *>(dialogo()));
    QVERIFY(enviados("POST").isEmpty());
    QCOMPARE(campo(0)->text(), nome);
    QCOMPARE(campo(1)->text(), preco);
}

// A name of exactly 15 characters is shown whole; no name is an empty line.
void RegistrosOsTest::nomeDoResponsavel()
{
    // The second name has 20 letters: the first 15, up to O, are kept and the dots are added.
    _api.on("GET", QStringLiteral("OS/Responsaveis"), FakeApi::Reply::ok(Json::array({
        {{"idResponsavel", 1}, {"nome", "abcdefghijklmno"}}, {{"idResponsavel", 2}, {"nome", "abcdefghijklmnopqrst"}}})));
    abrir(Registro::responsavel);
    QTRY_COMPARE(linhas(), (QStringList{QStringLiteral("ABCDEFGHIJKLMNO"), QStringLiteral("ABCDEFGHIJKLMNO...")}));
}

// ---- Deletes (all four registers that delete) -------------------------------------------

// A load that fails after its register was closed shows nothing and touches nothing.
void RegistrosOsTest::falhaDepoisDeFechadoNaoMostraNada()
{
    // The delay leaves time to close the register before the failure arrives.
    _api.on("GET", QStringLiteral("OS/Servicos"), FakeApi::Reply::fail(QStringLiteral("tarde")).after(300));
    abrir(Registro::servico);
    QVERIFY(clickButton(dialogo(), QStringLiteral("Fechar")));
    QTRY_VERIFY(_fechou);
    // Makes sure that the load really was sent; otherwise the silence checked below would prove
    // nothing.
    QTRY_COMPARE(enviados("GET").size(), 1);
    QVERIFY(settle()); // the failure has come
    QVERIFY(!openDialog());
}

void RegistrosOsTest::exclusaoCanceladaNaoEnvia()
{
    // One register from each of the two families, since both ask before they delete.
    const QList<std::pair<Registro, QString>> casos{{Registro::fabricante, QStringLiteral("Deseja realmente deletar o Fabricante ?")},
                                                    {Registro::servico, QStringLiteral("Deseja realmente deletar o serviço ?")}};
    for (const auto &[r, pergunta] : casos) {
        abrir(r);
        QTRY_COMPARE(linhas().size(), 2);
        botaoDaLinha("excluir", 0)->click();
        QTRY_COMPARE(mensagem(), pergunta);
        QVERIFY(clickButton(openDialog(), QStringLiteral("Cancelar")));
        QVERIFY(settle());
        QVERIFY(enviados("DELETE").isEmpty());
        // Still only the opening load: a cancelled delete does not reload either.
        QCOMPARE(enviados("GET").size(), 1);
        QVERIFY(clickButton(dialogo(), QStringLiteral("Fechar")));
        QTRY_VERIFY(_fechou);
        // The second case counts its requests from zero as well.
        _api.clear();
    }
}

void RegistrosOsTest::falhaAoExcluirRecarrega()
{
    // The server refuses the delete, and the list route still returns both models.
    _api.on("DELETE", QStringLiteral("OS/Modelos"), FakeApi::Reply::fail(QStringLiteral("em uso")));
    abrir(Registro::modelo);
    QTRY_COMPARE(linhas().size(), 2);
    botaoDaLinha("excluir", 0)->click();
    confirmar(QStringLiteral("Deseja realmente deletar o Modelo ?"));
    fecharMensagem(QStringLiteral("Erro ao deletar Modelo"));
    // The reload comes after a failed delete too, so the list shows what the server holds.
    QTRY_COMPARE(enviados("GET").size(), 2);
    QTRY_COMPARE(linhas().size(), 2); // the web API kept it
}

// ---- The page ---------------------------------------------------------------------------

void RegistrosOsTest::menuDaPagina_data()
{
    QTest::addColumn<QString>("entrada");
    QTest::addColumn<QString>("titulo");
    QTest::newRow("responsável") << QStringLiteral("Responsável") << QStringLiteral("Cadastrar responsável");
    QTest::newRow("serviço") << QStringLiteral("Serviço") << QStringLiteral("Cadastrar Serviços");
    QTest::newRow("fabricante") << QStringLiteral("Fabricante") << QStringLiteral("Cadastrar Fabricante");
    QTest::newRow("modelo") << QStringLiteral("Modelo") << QStringLiteral("Cadastrar Modelo");
}

void RegistrosOsTest::menuDaPagina()
{
    QFETCH(QString, entrada);
    QFETCH(QString, titulo);
    // A child of the host, so that dialogo(), which searches the descendants of the host, also
    // finds a register opened from the page.
    auto *pagina = new OsList(_host);
    pagina->resize(_host->size());
    pagina->show();
    QStringList entradas;
    QAction *acao = nullptr;
    for (auto *a : pagina->menu()->actions()) {
        // Separators are actions too and would shift the order compared below.
        if (a->isSeparator())
            continue;
        entradas << a->text();
        if (a->text() == entrada)
            acao = a;
    }
    // Only the first four entries and their order are fixed; others may follow.
    QCOMPARE(entradas.mid(0, 4), (QStringList{QStringLiteral("Responsável"), QStringLiteral("Serviço"),
                                              QStringLiteral("Fabricante"), QStringLiteral("Modelo")}));
    QVERIFY(acao);
    acao->trigger();
    QTRY_VERIFY(dialogo());
    QCOMPARE(this->titulo(), titulo);
    // This register was not opened through abrir, so the test closes it itself and waits until it
    // is gone before deleting the page.
    dialogo()->done(0);
    QTRY_VERIFY(!dialogo());
    // The host lives on through all tests, so the page would stay on it if it were not deleted
    // here.
    delete pagina;
}

// Takes one picture of each register with its rows loaded and checks only that it is not empty.
void RegistrosOsTest::olhar()
{
    const QList<QPair<Registro, QString>> registros = {
        {Registro::equipamento, QStringLiteral("registro_equipamento")}, {Registro::veiculo, QStringLiteral("registro_veiculo")},
        {Registro::fabricante, QStringLiteral("registro_fabricante")}, {Registro::modelo, QStringLiteral("registro_modelo")},
        {Registro::servico, QStringLiteral("registro_servico")}, {Registro::responsavel, QStringLiteral("registro_responsavel")}};
    for (const auto &[r, nome] : registros) {
        abrir(r);
        // At least two, since technicians have three records and the others two.
        QTRY_VERIFY(linhas().size() >= 2);
        // Equipment is pictured with a model chosen, so that a filled combo is seen as well.
        if (r == Registro::equipamento) {
            QTRY_VERIFY(combo(0)->count() > 0);
            escolher(0, 0);
        }
        QVERIFY(!grab(dialogo(), nome).isEmpty());
        // Each register is closed and its coroutine finished before abrir replaces the task for
        // the next one.
        QVERIFY(clickButton(dialogo(), QStringLiteral("Fechar")));
        QTRY_VERIFY(_fechou);
    }
}

// The class with Q_OBJECT is declared in this .cpp, which is why the moc output is included after
// it.
TARVICO_TEST_MAIN(RegistrosOsTest)
#include "registros_os_test.moc"

