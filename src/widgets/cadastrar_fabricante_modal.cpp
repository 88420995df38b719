/*
 * Describes two registers, of manufacturers and of models, each of which lists, adds and deletes
 * through a single path. tabela returns what differs for a Tipo, kind lays it over the common base
 * from RegistrosOs, and the two functions at the end open the result in RegisterDialog. The
 * lambdas copy the row they use, so they outlive the call to kind. The employee id is read when an
 * add or a delete is built, not when the register opens.
 */
#include "widgets/cadastrar_fabricante_modal.h"

#include "models/fabricante.h"
#include "models/modelos.h"
#include "services/api_query.h"
#include "widgets/registros_os.h"

namespace CatalogosOs {

namespace {

using Register::Entry;

// Where the two twins differ.
struct Tabela
{
    QString nome;
    QString titulo;
    QString recurso;        // GET lists, POST adds, DELETE deletes
    // This key and the next are plain pointers that the lambdas in kind keep through their copies
    // of the row, so they must be string literals.
    const char *chaveTipo;  // the kind's key in the body of an add
    const char *chaveId;    // the entry's key in the query of a delete
    // Turns one record into a row of the list; kind applies it to each record of the answer.
    std::function<Entry(const JsonRead::Value &)> ler;
    QString falhaBuscar;
    QString perguntaAdicionar;
    QString sucessoAdicionar;
    QString falhaAdicionar;
    QString perguntaExcluir;
    QString sucessoExcluir;
    QString falhaExcluir;
};

// A row: the name in upper case and the kind as received, then the date.
Entry entrada(qint64 id, const std::optional<QString> &nome, const std::optional<QString> &tipo,
              const std::optional<QDateTime> &data)
{
    Entry e;
    e.id = id;
    // The brackets are there even when a part is missing: "teste" with "Veiculo" gives "TESTE
    // (Veiculo)", and a record with neither gives " ()".
    e.linha = nome.value_or(QString()).toUpper() + QStringLiteral(" (") + tipo.value_or(QString()) + QStringLiteral(")");
    e.detalhe = RegistrosOs::data(data);
    return e;
}

// Filled by position, so the order of the values must follow Tabela's fields. A Tipo other than
// fabricante gets the row of the models.
Tabela tabela(Tipo tipo)
{
    if (tipo == Tipo::fabricante)
        return {QStringLiteral("cadastrarFabricanteDialog"), QStringLiteral("Cadastrar Fabricante"),
                QStringLiteral("OS/Fabricante"), "TipoFabricante", "idFabricante",
                [](const JsonRead::Value &o) {
                    // The two record types name their id, name and date differently; each row's
                    // lambda maps them to the one shape that entrada takes.
                    const auto f = FabricanteOS::fromJson(o);
                    return entrada(f.idOsFabricante, f.fabricante, f.tipo, f.dataCadastro);
                },
                QStringLiteral("Ocorreu um erro ao tentar buscar os Fabricantes"),
                QStringLiteral("Deseja realmente cadastrar um novo fabricante ?"),
                QStringLiteral("fabricante cadastrado com sucesso"), QStringLiteral("Erro ao cadastrar fabricante"),
                QStringLiteral("Deseja realmente deletar o Fabricante ?"), QStringLiteral("Fabricante deletado com sucesso"),
                QStringLiteral("Erro ao deletar Fabricante")};
    return {QStringLiteral("cadastrarModelosDialog"), QStringLiteral("Cadastrar Modelo"), QStringLiteral("OS/Modelos"),
            "TipoModelo", "idModelo",
            [](const JsonRead::Value &o) {
                const auto m = Modelos::fromJson(o);
                return entrada(m.idOsmodelo, m.modelo, m.tipo, m.dataRegistroBd);
            },
            QStringLiteral("Ocorreu um erro ao tentar buscar os Modelos"),
            QStringLiteral("Deseja realmente cadastrar um novo modelo ?"), QStringLiteral("Modelo cadastrado com sucesso"),
            QStringLiteral("Erro ao cadastrar modelo"), QStringLiteral("Deseja realmente deletar o Modelo ?"),
            QStringLiteral("Modelo deletado com sucesso"), QStringLiteral("Erro ao deletar Modelo")};
}

// An entry for a fixed drop-down: the number to send goes into id and the text to show into opcao.
// linha and detalhe stay unset, since the entry is not a row of the list.
Entry opcao(qint64 valor, QString texto)
{
    Entry e;
    e.id = valor;
    e.opcao = std::move(texto);
    return e;
}

} // namespace

Register::Kind kind(Tipo tipo)
{
    const Tabela t = tabela(tipo);
    // Positions in k.campos, which must keep this order. Texts and choices are both looked up by
    // the field's position, so the name is text 1 although it is the only text field.
    enum { tipoEntrada, nome };

    auto k = RegistrosOs::base(t.nome, t.titulo);
    k.lista = t.recurso;
    const auto ler = t.ler;
    k.lerLista = [ler](const JsonRead::Value &lista) { return JsonRead::readList<Entry>(lista, "registros", ler); };
    k.falhaLista = t.falhaBuscar;
    // The ids are the values an add sends: choosing "Veiculo" puts 2 under "TipoFabricante" or
    // "TipoModelo".
    auto tipos = Register::Field::escolha(QStringLiteral("Tipo"),
                                          {opcao(2, QStringLiteral("Veiculo")), opcao(1, QStringLiteral("Equipamento"))});
    tipos.rotuloAcima = true;
    k.campos = {tipos, Register::Field::texto(QStringLiteral("Nome"), 50)};
    k.adicionar = [t](const Register::Input &in, const QList<Entry> &) -> Register::AddStep {
        const QString texto = in.textos.value(nome);
        const auto &escolhido = in.escolhas.value(tipoEntrada);
        // Both the name and the kind are needed; without either one the step ends before any
        // request or question is built.
        if (texto.isEmpty() || !escolhido)
            return Register::Stop{};
        // The method is not set here, so the add relies on Request's default.
        Register::Request r;
        r.caminho = t.recurso;
        r.pergunta = t.perguntaAdicionar;
        r.corpo = HttpService::Body::object();
        // toStdString gives UTF-8, which JSON text needs for accented names.
        r.corpo["nome"] = texto.toUpper().toStdString();
        r.corpo[t.chaveTipo] = escolhido->id;
        r.corpo["idFuncionario"] = RegistrosOs::idFuncionario();
        return r;
    };
    k.sucessoAdicionar = t.sucessoAdicionar;
    k.falhaAdicionar = t.falhaAdicionar;
    // Unlike the add, which sends its values in a body, a delete puts the entry's id and the
    // employee's id in the query.
    k.excluir = [t](const Entry &e) {
        return RegistrosOs::exclusao(
            ApiQuery(t.recurso).add(t.chaveId, e.id).add("idFuncionario", RegistrosOs::idFuncionario()), t.perguntaExcluir);
    };
    k.sucessoExcluir = t.sucessoExcluir;
    k.falhaExcluir = t.falhaExcluir;
    return k;
}

} // namespace CatalogosOs

QCoro::Task<> showCadastrarFabricanteDialog(QWidget *context)
{
    return RegisterDialog::show(context, CatalogosOs::kind(CatalogosOs::Tipo::fabricante));
}

QCoro::Task<> showCadastrarModelosDialog(QWidget *context)
{
    return RegisterDialog::show(context, CatalogosOs::kind(CatalogosOs::Tipo::modelo));
}
