/*
 * Builds one register description per kind of service tax code and opens it in the shared register
 * dialog. tabela picks the row of differences for a Tipo, kind turns that row and the branch id
 * into paths, a reader and callbacks, and show hands the result to RegisterDialog. The four modal
 * structs at the end only fix the Tipo. The callbacks hold copies of what they need, so they stay
 * valid after kind has returned.
 */
#include "widgets/cadastrar_codigos_servico.h"

#include "models/cnae.h"
#include "models/cod_trib_nac.h"
#include "models/issqn.h"
#include "models/nbs.h"
#include "services/api_query.h"

namespace CodigosServico {

namespace {

using Register::Entry;
using Leitor = std::function<QList<Entry>(const JsonRead::Value &)>;

// One kind of code: where its table and its links live, how its records read, its texts.
struct Tabela
{
    QString recurso;          // the table; with "?idFilial=" the branch's links
    // A plain pointer that the request lambda in kind copies and keeps, so it must point to a
    // string literal, which lives as long as the program.
    const char *chaveCodigo;  // the query key that carries the code's id in a link or unlink
    // Reads both the branch's links and the full table, so both answers must hold their records
    // under "codigos".
    Leitor ler;
    QString titulo;
    QString dica;
    QString jaCadastrado;
    QString falhaBuscar;
    QString falhaCadastrar;
    QString falhaExcluir;
};

// A code as the register shows it: in the list a missing code or description is empty, in
// the drop-down it reads "null".
template<class R>
Leitor leitor(qint64 R::*id, std::optional<QString> R::*codigo)
{
    // The member pointers are captured by value, so the reader needs nothing from this call once
    // it is returned. They also fix R: leitor(&Cnae::idCnae, &Cnae::codigo) parses each record
    // with Cnae::fromJson.
    return [id, codigo](const JsonRead::Value &lista) {
        return JsonRead::readList<Entry>(lista, "codigos", [id, codigo](const auto &o) {
            const R r = R::fromJson(o);
            Entry e;
            e.id = r.*id;
            // Stays optional, so that a missing code is not equal to an empty one when adicionar
            // compares codes.
            e.codigo = r.*codigo;
            // The separator is there even when a part is missing: code "6201" without a
            // description gives "6201 - " here and "6201 - null" in opcao.
            e.linha = (r.*codigo).value_or(QString()) + QStringLiteral(" - ") + r.descricao.value_or(QString());
            e.opcao = (r.*codigo).value_or(QStringLiteral("null")) + QStringLiteral(" - ")
                + r.descricao.value_or(QStringLiteral("null"));
            return e;
        });
    };
}

// Each row is filled by position, so its values must follow the order of Tabela's fields. The six
// texts after the reader are all QString, and a swapped pair would still compile.
Tabela tabela(Tipo tipo)
{
    switch (tipo) {
    case Tipo::cnae:
        return {QStringLiteral("Impostos/Cnae"), "idCnae", leitor(&Cnae::idCnae, &Cnae::codigo),
                QStringLiteral("CNAES"), QStringLiteral("Cadastrar CNAE: "), QStringLiteral("CNAE ja cadastrado"),
                QStringLiteral("Ocorreu um erro ao tentar buscar os CNAEs"),
                QStringLiteral("Ocorreu um erro ao tentar cadastrar o CNAE"),
                QStringLiteral("Ocorreu um erro ao tentar excluir o CNAE")};
    case Tipo::codTribNac:
        // The web API takes the national code's id under the key "idNbs".
        return {QStringLiteral("Impostos/CodTribNac"), "idNbs",
                leitor(&CodTribNac::idNfseCodigoTributacaoNacional, &CodTribNac::codTributacao),
                QStringLiteral("Codigos de tributação nacional"),
                QStringLiteral("Cadastrar Codigos de tributação nacional: "),
                QStringLiteral("O Codigos de tributação nacional ja esta cadastrado"),
                QStringLiteral("Ocorreu um erro ao tentar buscar os Codigos de tributação nacional"),
                QStringLiteral("Ocorreu um erro ao tentar cadastrar o Codigos de tributação nacional"),
                QStringLiteral("Ocorreu um erro ao tentar excluir o Codigos de tributação nacional")};
    case Tipo::issqn:
        return {QStringLiteral("Impostos/Issqn"), "idIssqn", leitor(&Issqn::idRetaImpostoIssqnNfse, &Issqn::codIssqn),
                QStringLiteral("ISSQN"), QStringLiteral("Cadastrar ISSQN: "), QStringLiteral("O ISSQN ja esta cadastrado"),
                QStringLiteral("Ocorreu um erro ao tentar buscar os ISSQNs"),
                QStringLiteral("Ocorreu um erro ao tentar cadastrar o ISSQN"),
                QStringLiteral("Ocorreu um erro ao tentar excluir o ISSQN")};
    // Leaves the switch for the return below it, which also gives the function a value on the path
    // past the switch.
    case Tipo::nbs:
        break;
    }
    return {QStringLiteral("Impostos/Nbs"), "idNbs", leitor(&Nbs::idNbs, &Nbs::codigo), QStringLiteral("NBS"),
            QStringLiteral("Cadastrar NBS: "), QStringLiteral("O NBS ja esta cadastrado"),
            QStringLiteral("Ocorreu um erro ao tentar buscar os NBSs"),
            QStringLiteral("Ocorreu um erro ao tentar cadastrar o NBS"),
            QStringLiteral("Ocorreu um erro ao tentar excluir o NBS")};
}

} // namespace

Register::Kind kind(Tipo tipo, qint64 idFilial)
{
    const Tabela t = tabela(tipo);
    // The links' path is the table's path plus the branch, so a Kind serves one branch only. The
    // drop-down below uses the bare path and gets the full table.
    const QString links = ApiQuery(t.recurso).add("idFilial", idFilial).toString();
    const QString recurso = t.recurso;
    const char *chave = t.chaveCodigo;
    // Linking and unlinking differ only in the method and in whose id is sent, so one lambda
    // builds both. The branch and the code's id travel in the query; the body carries no data.
    auto pedido = [recurso, chave, idFilial](Register::Request::Metodo metodo, qint64 id) {
        Register::Request r;
        r.metodo = metodo;
        r.caminho = ApiQuery(recurso).add("idFilial", idFilial).add(chave, id).toString();
        r.corpo = nullptr; // the JSON null
        return r;
    };

    Register::Kind k;
    k.nome = QStringLiteral("cadastrarCodigoServico");
    k.titulo = t.titulo;
    k.abas = {QStringLiteral("Já Cadastrados"), QStringLiteral("Cadastrar")};
    k.alturaConteudo = 200;
    k.lista = links;
    k.lerLista = t.ler;
    k.falhaLista = t.falhaBuscar;
    // The only field of the form, so its choice has index 0 in adicionar.
    k.campos = {Register::Field::catalogoDe(t.dica, t.recurso, t.ler, t.falhaBuscar)};
    k.botaoAdicionar = QStringLiteral("Adicionar");
    const QString jaCadastrado = t.jaCadastrado;
    k.adicionar = [pedido, jaCadastrado](const Register::Input &in, const QList<Entry> &ligados) -> Register::AddStep {
        // value(0) gives an empty choice instead of failing when there is none; that case ends in
        // a Stop without a text.
        const auto &escolhido = in.escolhas.value(0);
        if (!escolhido)
            return Register::Stop{};
        // The search runs over the entries handed in and does not ask the service again. With
        // "6201" already linked, choosing another entry whose code is "6201" ends here and sends
        // nothing.
        for (const auto &ligado : ligados)
            if (ligado.codigo == escolhido->codigo)
                return Register::Stop{jaCadastrado, true};
        return pedido(Register::Request::Metodo::post, escolhido->id);
    };
    k.falhaAdicionar = t.falhaCadastrar;
    // The list's entries were read by the same reader as the drop-down's, so e.id is the same kind
    // of id that the link sent, and the same query key fits.
    k.excluir = [pedido](const Entry &e) { return pedido(Register::Request::Metodo::del, e.id); };
    k.falhaExcluir = t.falhaExcluir;
    return k;
}

QCoro::Task<> show(QWidget *context, Tipo tipo, qint64 idFilial)
{
    // Not a coroutine itself: it passes on the dialog's task, so a caller that awaits it waits for
    // the dialog.
    return RegisterDialog::show(context, kind(tipo, idFilial));
}

} // namespace CodigosServico

QCoro::Task<> CadastrarCnaeModal::show(QWidget *context, qint64 idFilial)
{
    return CodigosServico::show(context, CodigosServico::Tipo::cnae, idFilial);
}

// Requests of this kind and of the NBS kind both name the code's id "idNbs"; only the path tells
// them apart.
QCoro::Task<> CadastrarCodTributacaoModal::show(QWidget *context, qint64 idFilial)
{
    return CodigosServico::show(context, CodigosServico::Tipo::codTribNac, idFilial);
}

QCoro::Task<> CadastrarIssqnModal::show(QWidget *context, qint64 idFilial)
{
    return CodigosServico::show(context, CodigosServico::Tipo::issqn, idFilial);
}

QCoro::Task<> CadastrarNbsModal::show(QWidget *context, qint64 idFilial)
{
    return CodigosServico::show(context, CodigosServico::Tipo::nbs, idFilial);
}
