/*
 * Runs a modal person search and hands the picked record to the coroutine that opened it. A search
 * starts the paged list at page 1; the list asks buscarPessoas() for each page, recebida() judges
 * the answer and sets the page count, and linha() draws each person. Picking a row stores the
 * record and then finishes the dialog, and showBuscarPessoa() copies it out on the finished
 * signal.
 */
#include "widgets/buscar_pessoa.h"

#include "models/json_read.h"
#include "services/api_query.h"
#include "services/error_guard.h"
#include "services/http_services.h"
#include "widgets/icons.h"
#include "widgets/modais.h"
#include "widgets/modal_dialog.h"
#include "widgets/paged_card_list.h"

#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace {

// Sent to the API as the page size and compared with the size of the reply in recebida(); the two
// uses must agree, or the guess about a next page goes wrong.
constexpr int kPorPagina = 5;

// The list holds the page state, while this class supplies the request, the rows and the rule for
// how many pages there are.
class BuscarPessoaDialog : public ModalDialog
{
public:
    explicit BuscarPessoaDialog(QWidget *context)
        : ModalDialog(context, true, QStringLiteral("Buscar Pessoa por Documento ou Nome"))
    {
        setObjectName(QStringLiteral("buscarPessoaDialog"));
        card()->setMaximumWidth(560);
        auto *conteudo = new QWidget(card());
        conteudo->setFixedWidth(500);
        auto *layout = new QVBoxLayout(conteudo);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);

        _busca = new QLineEdit(conteudo);
        _busca->setObjectName(QStringLiteral("buscaPessoa"));
        _busca->setPlaceholderText(QStringLiteral("Nome ou Documento da Pessoa"));
        _busca->setAccessibleName(QStringLiteral("Nome ou Documento da Pessoa"));
        _busca->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid #79747E; border-radius: 6px; padding: 8px 10px; font-size: 14px; }"));
        layout->addWidget(_busca);
        auto *buscar = new QPushButton(Icons::busca(), QStringLiteral("Buscar"), conteudo);
        buscar->setObjectName(QStringLiteral("buscarButton"));
        // Keeps Enter in the field from also clicking this button: returnPressed starts the search
        // already, and both together would ask twice.
        buscar->setAutoDefault(false);
        layout->addWidget(buscar);

        PagedCardList::Grade linhas;
        linhas.alturaLinha = 56;
        linhas.espaco = 2;
        PagedCards<Pessoas>::Buscar pedir = [this](int page) { return buscarPessoas(page); };
        PagedCards<Pessoas>::Criar criar = [this](const Pessoas &p, QWidget *pai) { return linha(p, pai); };
        _lista = new PagedCards<Pessoas>(PagedCardList::Modo::PorPagina, linhas, std::move(pedir), std::move(criar), conteudo);
        _lista->setObjectName(QStringLiteral("resultados"));
        _lista->setAccessibleName(QStringLiteral("Resultados"));
        _lista->botaoAnterior()->setObjectName(QStringLiteral("anterior"));
        _lista->botaoProxima()->setObjectName(QStringLiteral("proxima"));
        _lista->rotuloPagina()->setObjectName(QStringLiteral("paginaLabel"));
        _lista->setAoReceber([this](int page, const QList<Pessoas> &pessoas) { return recebida(page, pessoas); });
        // The technical text goes to the log only; the user gets a short message.
        _lista->setAoFalhar([this](std::exception_ptr falha) {
            qDebug().noquote() << "buscarPessoas:" << PagedCardList::textoDaFalha(falha);
            launch(showErrorModal(this, QStringLiteral("Erro ao buscar pessoa")));
        });
        layout->addWidget(_lista);
        contentLayout()->addWidget(conteudo);

        connect(buscar, &QPushButton::clicked, this, [this] { iniciarBusca(); });
        connect(_busca, &QLineEdit::returnPressed, this, [this] { iniciarBusca(); });
        // The arrows go straight to the list with the page they ask for, while iniciarBusca()
        // starts again from page 1.
        connect(_lista, &PagedCardList::paginaPedida, _lista, &PagedCardList::irPara);
    }

    // Stays empty until a row's button is clicked, so a dialog closed in another way yields no
    // person.
    std::optional<Pessoas> escolhida;

private:
    void iniciarBusca()
    {
        // An empty field sends no request. The text isn't trimmed, so spaces alone do count as
        // text.
        if (!_busca->text().isEmpty())
            _lista->irPara(1);
    }

    // One page of matches for the text of this moment, as name and as document at once.
    QCoro::Task<QList<Pessoas>> buscarPessoas(int page)
    {
        // Read again for each page, and before the wait, so typing during a request doesn't alter
        // the one under way.
        const QString texto = _busca->text();
        const QString path = ApiQuery(QStringLiteral("pessoas/Pessoas"))
                                 .add("nomeCliente", texto)
                                 .add("cpfCnpj", texto)
                                 .add("verificaNomeDocumentoJunto", true)
                                 .add("pagina", page)
                                 .add("numeroPorPagina", kPorPagina)
                                 .toString();
        // Read into records off the interface thread when the page is large.
        const auto ler = [](const JsonRead::Value &reply) {
            // A null reply means no matches and becomes an empty list, which recebida() handles
            // like an empty page rather than as a failure.
            if (reply.isNull())
                return QList<Pessoas>();
            return JsonRead::readList<Pessoas>(reply, "pessoas", &Pessoas::fromJson);
        };
        auto lidas = co_await HttpService().get(path, ler);
        co_return lidas;
    }

    // Works out the page count from one page alone. With 5 per page, 5 people on page 2 set the
    // total to 3; if page 3 then comes back empty, the total drops to 2 again and page 2 stays on
    // screen. With 3 people on page 2 the total is 2 at once. Returning false refuses the received
    // page.
    bool recebida(int page, const QList<Pessoas> &pessoas)
    {
        if (pessoas.isEmpty()) {
            showSuccessModal(this, QStringLiteral("Pessoa não encontrada"));
            if (page > 1) {
                // The page before was the last one: it stays, and ">" goes off.
                _lista->setTotalPaginas(_lista->paginaAtual());
                return false;
            }
            // An empty first page is accepted, so rows from an earlier search don't remain under
            // the message.
            _lista->setTotalPaginas(1);
            return true;
        }
        // The API gives no count: a full page means there may be a next one.
        _lista->setTotalPaginas(pessoas.size() >= kPorPagina ? page + 1 : page);
        return true;
    }

    QWidget *linha(const Pessoas &p, QWidget *pai)
    {
        auto *linha = new QFrame(pai);
        linha->setObjectName(QStringLiteral("linhaPessoa"));
        auto *l = new QHBoxLayout(linha);
        l->setContentsMargins(8, 4, 8, 4);
        auto *textos = new QVBoxLayout();
        // The trade name stands in only when the name is absent; a name that is present but empty
        // is shown as it is.
        auto *titulo = new QLabel(p.nome.value_or(p.nomeFantasia.value_or(QStringLiteral("Sem nome"))), linha);
        titulo->setObjectName(QStringLiteral("tituloPessoa"));
        // Without this, QLabel would guess the format and could render a name that looks like HTML
        // as markup.
        titulo->setTextFormat(Qt::PlainText);
        QFont f = titulo->font();
        f.setWeight(QFont::DemiBold);
        titulo->setFont(f);
        auto *sub = new QLabel(p.documento.value_or(QString()), linha);
        sub->setObjectName(QStringLiteral("documentoPessoa"));
        sub->setTextFormat(Qt::PlainText);
        textos->addWidget(titulo);
        textos->addWidget(sub);
        l->addLayout(textos, 1);
        auto *check = new QPushButton(QStringLiteral("✓"), linha);
        check->setObjectName(QStringLiteral("escolherPessoa"));
        check->setAccessibleName(QStringLiteral("Escolher ") + titulo->text());
        check->setFixedSize(36, 36);
        // The record is captured by value because the reference given to linha() need not outlive
        // this call, while the click comes later.
        connect(check, &QPushButton::clicked, this, [this, p] {
            // Must be set before finish(), as the handler of the finished signal reads it.
            escolhida = p;
            finish(QDialog::Accepted);
        });
        l->addWidget(check);
        return linha;
    }

    QLineEdit *_busca;
    PagedCards<Pessoas> *_lista;
};

} // namespace

QCoro::Task<std::optional<Pessoas>> showBuscarPessoa(QWidget *context)
{
    auto *dialog = new BuscarPessoaDialog(context);
    // Shared with the signal handler, so the place the handler writes to exists for as long as the
    // connection does.
    auto resultado = std::make_shared<std::optional<Pessoas>>();
    // Connected before the dialog opens and copied at the finished signal, so the result is read
    // from here and not from the dialog after the wait.
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, resultado] { *resultado = dialog->escolhida; });
    co_await ModalDialog::openAndWait(dialog);
    co_return *resultado;
}
