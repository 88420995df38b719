/*
 * Builds one register description for two kinds of customer object and opens it as a dialog.
 * tabela() holds everything that differs between the kinds; kind() turns that row into the fields,
 * the list query, the reader of the list and the step that checks an add and fills its request.
 * Each row of the list carries its whole record as a QVariant under "registro", and the two
 * coroutines at the end await the choice and unpack that record. The key and the stored type
 * therefore tie the readers in the table to those coroutines.
 */
#include "widgets/adcionar_equipamento_modal.h"

#include "models/fabricante.h"
#include "models/modelos.h"
#include "services/api_query.h"
#include "widgets/registros_os.h"

namespace ObjetosOs {

namespace {

using Register::Entry;

// Where the two twins differ.
struct Tabela
{
    QString nome;
    QString titulo;
    QString recurso;          // lists the customer's records; POST registers one
    const char *chaveTexto;   // the search key and the body's first key ("serie", "placa")
    const char *chaveFuncionario;
    QString rotulo;           // the text field
    // Used twice: it is given to the text field, and the add step checks the length against it
    // again.
    int maxLength;
    bool linhaMaiuscula;      // a row shows its text in upper case
    std::function<Entry(const JsonRead::Value &)> ler;
    QString falhaBuscar;
    QString semCampos;        // an add without a text or a manufacturer; empty: stop silently
    QString longo;            // an add with a text that is too long
    QString pergunta;
    QString sucesso;
    QString falha;
};

// Makes a list row from a record of either type. A missing text becomes an empty line. Only the
// line is put in upper case; the record stored in the row keeps the text as it was received.
template<class R>
Entry registro(const R &r, const std::optional<QString> &texto, const std::optional<QDateTime> &data, bool maiuscula)
{
    Entry e;
    e.linha = maiuscula ? texto.value_or(QString()).toUpper() : texto.value_or(QString());
    e.detalhe = RegistrosOs::data(data);
    e.dados.insert(QStringLiteral("registro"), QVariant::fromValue(r));
    return e;
}

// Both rows are filled by position, so a member added to or moved in Tabela needs the same change
// in both lists below. Any value other than equipamento gets the vehicle row.
Tabela tabela(Tipo tipo)
{
    if (tipo == Tipo::equipamento)
        return {QStringLiteral("cadastrarEquipamentoDialog"), QStringLiteral("Cadastrar Equipamento"),
                QStringLiteral("OS/OSEquipamentos"), "serie", "idFuncionarioCadastrado", QStringLiteral("Serie"), 100, false,
                [](const JsonRead::Value &o) {
                    const auto r = EquipamentoOS::fromJson(o);
                    return registro(r, r.serie, r.dataCadastro, false);
                },
                QStringLiteral("Ocorreu um erro ao tentar buscar os Equipamentos"), QString(),
                QStringLiteral("Serie deve ter no maximo 100 caracteres"),
                QStringLiteral("Deseja realmente cadastrar um novo equipamento ?"),
                QStringLiteral("Equipamento cadastrado com sucesso"), QStringLiteral("Erro ao cadastrar equipamento")};
    // With a limit of 8, a plate of 8 characters passes the add step and one of 9 stops it with
    // "Placa inválida".
    return {QStringLiteral("cadastrarVeiculoDialog"), QStringLiteral("Cadastrar Veiculo"), QStringLiteral("OS/OSVeiculos"),
            "placa", "idFuncionarioCadastro", QStringLiteral("Placa"), 8, true,
            [](const JsonRead::Value &o) {
                const auto r = VeiculoOs::fromJson(o);
                return registro(r, r.placa, r.dataCadastro, true);
            },
            QStringLiteral("Ocorreu um erro ao tentar buscar os Veiculos"), QStringLiteral("Preencha todos os campos"),
            QStringLiteral("Placa inválida"), QStringLiteral("Deseja realmente cadastrar um novo veiculo ?"),
            QStringLiteral("Veiculo cadastrado com sucesso"), QStringLiteral("Erro ao cadastrar veiculo")};
}

// A model or manufacturer offered in a drop-down: its name in upper case; the name as
// received goes into the body of an add.
template<class R, class Id>
Register::Field catalogo(QString rotulo, QString caminho, Id R::*id, std::optional<QString> R::*nome, QString falha)
{
    // The member pointers are captured by value because the reader is kept in the field and runs
    // after this function has returned.
    auto ler = [id, nome](const JsonRead::Value &lista) {
        return JsonRead::readList<Entry>(lista, "catalogo", [id, nome](const auto &o) {
            const R r = R::fromJson(o);
            Entry e;
            e.id = r.*id;
            // A record without a name still gives an entry, with its id and an empty option text.
            e.opcao = (r.*nome).value_or(QString()).toUpper();
            e.dados.insert(QStringLiteral("nome"), RegistrosOs::textoRecebido(r.*nome));
            return e;
        });
    };
    auto campo = Register::Field::catalogoDe(std::move(rotulo), std::move(caminho), std::move(ler), std::move(falha));
    campo.rotuloAcima = true;
    return campo;
}

} // namespace

// The closures set below outlive this call, so they capture copies of the table's values and of
// the customer's id, never references to locals.
Register::Kind kind(Tipo tipo, qint64 idCliente)
{
    const Tabela t = tabela(tipo);
    // The enumerator's number goes to the server as tipoModelo and tipoFabricante (1 or 2), so
    // renumbering Tipo changes which catalogue is asked for.
    const qint64 codigo = qint64(tipo);
    // These are positions in k.campos, by which the add step looks up its input. The order here
    // and the order of the list below must change together.
    enum { modelo, fabricante, texto };

    auto k = RegistrosOs::base(t.nome, t.titulo);
    k.campos = {catalogo(QStringLiteral("Modelo"), ApiQuery(QStringLiteral("OS/Modelos")).add("tipoModelo", codigo),
                         &Modelos::idOsmodelo, &Modelos::modelo, QStringLiteral("Ocorreu um erro ao tentar buscar os Modelos")),
                catalogo(QStringLiteral("Fabricante"), ApiQuery(QStringLiteral("OS/Fabricante")).add("tipoFabricante", codigo),
                         &FabricanteOS::idOsFabricante, &FabricanteOS::fabricante,
                         QStringLiteral("Ocorreu um erro ao tentar buscar os Fabricantes")),
                Register::Field::texto(t.rotulo, t.maxLength)};
    const QString recurso = t.recurso;
    const char *chaveTexto = t.chaveTexto;
    // For customer 7 and the search "ab", the equipment list asks OS/OSEquipamentos with idCliente
    // 7 and serie "ab". Copying the bare key pointer is enough, since it points to a string
    // literal.
    k.listaPor = [recurso, chaveTexto, idCliente](const QString &busca) {
        return ApiQuery(recurso).add("idCliente", idCliente).add(chaveTexto, busca).toString();
    };
    const auto ler = t.ler;
    k.lerLista = [ler](const JsonRead::Value &lista) { return JsonRead::readList<Entry>(lista, "registros", ler); };
    k.falhaLista = t.falhaBuscar;
    k.escolher = true;

    // The checks run in a fixed order and the first that fails ends the add before a request is
    // made: text and manufacturer, then length, then model. A plate of 9 characters with no model
    // chosen thus reports the plate, not the model. Passing the first and third checks is also
    // what allows f and m to be dereferenced below.
    k.adicionar = [t, idCliente](const Register::Input &in, const QList<Entry> &) -> Register::AddStep {
        const QString valor = in.textos.value(texto);
        const auto &f = in.escolhas.value(fabricante);
        const auto &m = in.escolhas.value(modelo);
        if (valor.isEmpty() || !f)
            return Register::Stop{t.semCampos};
        if (valor.size() > t.maxLength)
            return Register::Stop{t.longo};
        if (!m)
            return Register::Stop{QStringLiteral("Selecione um Modelo")};
        Register::Request r;
        r.caminho = t.recurso;
        r.pergunta = t.pergunta;
        r.corpo = HttpService::Body::object();
        // Both kinds send their text in upper case: "abc1d23" goes out as "ABC1D23". The equipment
        // list, however, shows a serial number just as the server returns it.
        r.corpo[t.chaveTexto] = valor.toUpper().toStdString();
        // The key is spelt differently for each kind, so it comes from the table and cannot be
        // written here as one literal.
        r.corpo[t.chaveFuncionario] = RegistrosOs::idFuncionario();
        r.corpo["idCliente"] = idCliente;
        r.corpo["idFabricante"] = f->id;
        // Takes the name that catalogo() kept under "nome", not the upper-case text shown in the
        // drop-down.
        r.corpo["fabricante"] = RegistrosOs::textoOuNulo(f->dados.value(QStringLiteral("nome")));
        r.corpo["idModelo"] = m->id;
        r.corpo["modelo"] = RegistrosOs::textoOuNulo(m->dados.value(QStringLiteral("nome")));
        return r;
    };
    k.sucessoAdicionar = t.sucesso;
    k.falhaAdicionar = t.falha;
    return k;
}

} // namespace ObjetosOs

QCoro::Task<std::optional<EquipamentoOS>> showCadastrarEquipamentoDialog(QWidget *context, qint64 idCliente)
{
    const auto escolhida = co_await RegisterDialog::escolha(context, ObjetosOs::kind(ObjetosOs::Tipo::equipamento, idCliente));
    if (!escolhida)
        co_return std::nullopt;
    // The type asked for must be the one the equipment reader stored: QVariant gives a
    // default-constructed value for a type it cannot convert, not an error.
    co_return escolhida->dados.value(QStringLiteral("registro")).value<EquipamentoOS>();
}

QCoro::Task<std::optional<VeiculoOs>> showCadastrarVeiculoDialog(QWidget *context, qint64 idCliente)
{
    const auto escolhida = co_await RegisterDialog::escolha(context, ObjetosOs::kind(ObjetosOs::Tipo::veiculo, idCliente));
    if (!escolhida)
        co_return std::nullopt;
    // The plate here is as received, even though the row showed it in upper case.
    co_return escolhida->dados.value(QStringLiteral("registro")).value<VeiculoOs>();
}
