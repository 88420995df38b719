#pragma once

#include <QSet>

// The register dialog: one dialog for every small register kept on the web API (the service
// tax codes linked to a branch, the service-order registers of equipment, vehicles,
// manufacturers, models, services and technicians). It lists the register's entries, adds
// an entry from its inputs, deletes an entry from its row, and reloads the list after each
// change. What differs between registers is a Register::Kind: a table of the title, the
// paths, how a record becomes a row, the inputs of an add and its checks, and the texts of
// each outcome. A register is one Kind value; write no dialog of its own.
//
// What the dialog shows, top to bottom: the kind's title; the inputs and the list, either
// in two tabs (Kind::abas: the list in the first, the inputs in the second) or the inputs
// above the list; a full-width "Fechar". The inputs stand one per line, the last one on the
// add button's line. Each row of the list has a red delete icon (before its lines, or after
// them with Kind::excluirDepois) and one or two lines of text.
//
// The flow:
// - Opening starts every load at once, none waiting for another: the list (Kind::lista) and
//   the entries of each drop-down that offers a catalog (Field::catalogo). Each answer must
//   be a JSON array whose elements the kind reads into entries; it replaces its list whole.
//   A failed load shows its text (the list's: Kind::falhaLista) and keeps what the list
//   held; with Kind::falhaListaFecha, "OK" on that message closes the register too.
// - The add button hands the inputs and the list as last loaded to Kind::adicionar, which
//   gives a request (asked first when it carries a question, sent under the waiting dialog
//   with Kind::esperaAdicionar) or a stop (a message or nothing; optionally clearing the
//   inputs). A successful add shows Kind::sucessoAdicionar (when given), clears the inputs
//   and reloads the list; a failed one shows Kind::falhaAdicionar and, with
//   Kind::aposFalhaRecarrega, clears and reloads as well.
// - A row's delete icon hands the entry to Kind::excluir, which gives the request (asked
//   first when it carries a question); success shows Kind::sucessoExcluir (when given) and
//   reloads; failure shows Kind::falhaExcluir and reloads only with aposFalhaRecarrega.
// - The failure text of the web API is never shown, only the kind's fixed texts. The dialog
//   stays open under every message. A list answer of an earlier load is dropped when a later
//   load was started, and nothing arrives once the dialog is closed; requests still out are
//   not cancelled.
//
// show() opens the dialog (a click outside closes it too) and finishes when it has closed.
//
// Grown for the service-order registers, each off unless a kind asks for it:
// - Kind::listaPor: a list searched by a text. It gives the list's path for a text (empty at
//   opening and at every reload after a change); a magnifier beside the add button searches
//   with the text of the input on that line, and does nothing while that text is empty.
// - Kind::escolher: each row ends in a check mark that closes the register with its entry;
//   escolha() opens such a register and finishes with the entry picked, or none.
// - Kind::fecharAcima: "Fechar", with a close icon, stands between the inputs and the list.
// - Kind::falhaAdicionarMantem: with aposFalhaRecarrega, a failed add reloads the list but
//   keeps the inputs as they were, so nothing typed is lost.
//
//     Register::Kind kind;
//     kind.titulo = QStringLiteral("Cadastrar responsável");
//     kind.lista = QStringLiteral("OS/Responsaveis");
//     kind.lerLista = [](const JsonRead::Value &v) { return JsonRead::readList<Register::Entry>(v, "responsaveis", ...); };
//     kind.campos = {Register::Field::texto(QStringLiteral("Nome"), 50)};
//     kind.adicionar = [](const Register::Input &in, const QList<Register::Entry> &) -> Register::AddStep { ... };
//     co_await RegisterDialog::show(this, kind);

#include "models/json_read.h"
#include "services/http_services.h"
#include "widgets/modal_dialog.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class QComboBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace Register {

// One entry of a list or of a drop-down, as its kind reads it from a record.
struct Entry
{
    qint64 id = 0;                   // what the web API knows the entry by
    std::optional<QString> codigo;   // what a duplicate check compares (none equals none)
    QString linha;                   // the row's first line
    QString detalhe;                 // the row's second line; empty for none
    QString opcao;                   // the entry's text in a drop-down
    QVariantMap dados;               // further values of the record that a request needs
};

// One input of an add: a text field, or a drop-down of entries (fixed, or loaded from a
// catalog path when the dialog opens).
struct Field
{
    enum class Tipo { texto, escolha };
    Tipo tipo = Tipo::texto;
    QString rotulo;                  // the text field's label; the drop-down's hint while nothing is chosen
    int maxLength = 0;               // text: typing stops there; 0 for no limit
    QList<Entry> opcoes;             // drop-down: fixed entries
    QString catalogo;                // drop-down: the path that lists its entries (replaces opcoes)
    std::function<QList<Entry>(const JsonRead::Value &)> lerCatalogo;
    QString falhaCatalogo;           // shown when the catalog cannot be loaded
    bool rotuloAcima = false;        // drop-down: its hint also stands over it as its label

    static Field texto(QString rotulo, int maxLength = 0);
    static Field escolha(QString dica, QList<Entry> opcoes);
    static Field catalogoDe(QString dica, QString caminho, std::function<QList<Entry>(const JsonRead::Value &)> ler,
                            QString falha);
};

// What the inputs hold when the add button is pressed, one place per field in Kind::campos.
struct Input
{
    QStringList textos;                    // text fields as typed; empty for a drop-down
    QList<std::optional<Entry>> escolhas;  // drop-downs' chosen entries; none for a text field
};

// A request of an add or a delete.
struct Request
{
    enum class Metodo { post, del };
    Metodo metodo = Metodo::post;
    QString caminho;                 // path and query (build it with ApiQuery)
    HttpService::Body corpo;         // the JSON body; JSON null unless set
    QString pergunta;                // asked with a confirmation first, when not empty
};

// An add that sends nothing: the message shown (none when empty), and whether the inputs
// are cleared.
struct Stop
{
    QString mensagem;
    bool limpar = false;
};

using AddStep = std::variant<Request, Stop>;

struct Kind
{
    QString nome;                    // the dialog's object name (for look-ups and tests)
    QString titulo;
    QStringList abas;                // two tab titles (list, inputs), or empty for one page
    int alturaConteudo = 0;          // fixed height of the tabs' content area; 0 to fit

    QString lista;                   // the path whose answer lists the register's entries
    std::function<QList<Entry>(const JsonRead::Value &)> lerLista;
    QString falhaLista;
    bool falhaListaFecha = false;    // "OK" on a failed load's message closes the register

    QList<Field> campos;
    QString botaoAdicionar;          // the add button's text; empty for a plus icon
    std::function<AddStep(const Input &, const QList<Entry> &lista)> adicionar;
    bool esperaAdicionar = false;    // the waiting dialog covers the add request
    QString sucessoAdicionar;        // empty: no message
    QString falhaAdicionar;

    bool excluirDepois = false;      // the delete icon after the row's lines
    std::function<Request(const Entry &)> excluir;
    QString sucessoExcluir;          // empty: no message
    QString falhaExcluir;

    bool aposFalhaRecarrega = false; // a failed add or delete also clears and reloads

    std::function<QString(const QString &busca)> listaPor; // the list's path for a search text
    bool escolher = false;           // rows pick their entry with a check mark
    bool fecharAcima = false;        // "Fechar" between the inputs and the list
    bool falhaAdicionarMantem = false; // a failed add keeps the inputs
};

} // namespace Register

class RegisterDialog : public ModalDialog
{
    Q_OBJECT
public:
    RegisterDialog(QWidget *context, Register::Kind kind);

    // Opens the register and finishes when it has closed, however it was closed.
    static QCoro::Task<> show(QWidget *context, Register::Kind kind);

    // Opens the register and finishes with the entry picked by a row's check mark, or none
    // when it was closed otherwise.
    static QCoro::Task<std::optional<Register::Entry>> escolha(QWidget *context, Register::Kind kind);

    const QList<Register::Entry> &entradas() const { return _lista; }

private:
    static RegisterDialog *abrir(QWidget *context, Register::Kind kind);
    QCoro::Task<> carregarLista(QString busca = QString());
    QCoro::Task<> carregarCatalogo(int campo);
    QCoro::Task<> adicionar();
    QCoro::Task<> excluir(Register::Entry entrada);
    // Sends the request; true on success. The question, when there is one, is asked first:
    // none when it was not confirmed.
    QCoro::Task<std::optional<bool>> enviar(Register::Request pedido, bool espera);
    QCoro::Task<> mostrarErro(QString texto, bool fecha);
    void mostrarLista();
    void mostrarOpcoes(int campo);
    void limparEntradas();
    void setEnviando(bool enviando);
    void atualizarBotoes();
    // Whether an entry's bin can start its deletion now.
    bool podeExcluir(qint64 id) const;
    Register::Input lerEntradas() const;

    Register::Kind _kind;
    QList<Register::Entry> _lista;
    QList<QList<Register::Entry>> _opcoes;  // per field (drop-downs)
    QList<QLineEdit *> _textos;              // per field, null for a drop-down
    QList<QComboBox *> _escolhas;            // per field, null for a text field
    QVBoxLayout *_linhas = nullptr;
    QPushButton *_adicionar = nullptr;
    // One request of the dialog at a time (an add or a deletion that shows no waiting dialog
    // could be clicked again while it runs), and none again for an entry deleted already
    // while its row is still shown until the list comes back.
    bool _enviando = false;
    QSet<qint64> _excluidos;
    quint64 _geracaoLista = 0;
    std::shared_ptr<std::optional<Register::Entry>> _escolhida = std::make_shared<std::optional<Register::Entry>>();
};
