#include "widgets/buscar_pessoa.h"

#include "services/endereco_services.h"
#include "services/error_guard.h"
#include "services/http_services.h"
#include "models/json_read.h"
#include "widgets/icons.h"
#include "widgets/modais.h"
#include "widgets/modal_dialog.h"
#include "widgets/spinner.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace {

constexpr int kPorPagina = 5;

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
        buscar->setAutoDefault(false);
        layout->addWidget(buscar);

        _spinner = new Spinner(conteudo);
        layout->addWidget(_spinner, 0, Qt::AlignHCenter);
        _lista = new QListWidget(conteudo);
        _lista->setObjectName(QStringLiteral("resultados"));
        _lista->setAccessibleName(QStringLiteral("Resultados"));
        _lista->setMinimumHeight(5 * 58);
        layout->addWidget(_lista);
        _navegacao = new QWidget(conteudo);
        auto *nav = new QHBoxLayout(_navegacao);
        nav->setContentsMargins(0, 0, 0, 0);
        _anterior = new QPushButton(QStringLiteral("<"), _navegacao);
        _anterior->setObjectName(QStringLiteral("anterior"));
        _anterior->setAccessibleName(QStringLiteral("Página anterior"));
        _pagina = new QLabel(_navegacao);
        _pagina->setObjectName(QStringLiteral("paginaLabel"));
        _pagina->setAlignment(Qt::AlignCenter);
        _proxima = new QPushButton(QStringLiteral(">"), _navegacao);
        _proxima->setObjectName(QStringLiteral("proxima"));
        _proxima->setAccessibleName(QStringLiteral("Próxima página"));
        nav->addWidget(_anterior);
        nav->addWidget(_pagina, 1);
        nav->addWidget(_proxima);
        layout->addWidget(_navegacao);
        contentLayout()->addWidget(conteudo);

        connect(buscar, &QPushButton::clicked, this, [this] { iniciarBusca(); });
        connect(_busca, &QLineEdit::returnPressed, this, [this] { iniciarBusca(); });
        connect(_anterior, &QPushButton::clicked, this, [this] { launch(buscarPessoas(_paginaAtual - 1)); });
        connect(_proxima, &QPushButton::clicked, this, [this] { launch(buscarPessoas(_paginaAtual + 1)); });
        redesenhar();
    }

    std::optional<Pessoas> escolhida;

private:
    void iniciarBusca()
    {
        if (!_busca->text().isEmpty())
            launch(buscarPessoas(1));
    }

    QCoro::Task<> buscarPessoas(int page)
    {
        QPointer<BuscarPessoaDialog> self(this);
        const int pedido = ++_pedido;
        _carregando = true;
        redesenhar();
        const QString texto = EnderecoServices::encode(_busca->text());
        const QString path = QStringLiteral("pessoas/Pessoas?nomeCliente=") + texto + QStringLiteral("&cpfCnpj=") + texto +
                             QStringLiteral("&verificaNomeDocumentoJunto=true&pagina=") + QString::number(page) +
                             QStringLiteral("&numeroPorPagina=") + QString::number(kPorPagina);
        std::optional<QList<Pessoas>> pessoas;
        try {
            const auto reply = co_await HttpService().get(path);
            if (reply.is_null())
                pessoas = QList<Pessoas>();
            else
                pessoas = JsonRead::readList<Pessoas>(reply, "pessoas", &Pessoas::fromJson);
        } catch (const std::exception &e) {
            qDebug() << "buscarPessoas:" << e.what();
        }
        // Only the reply to the latest search counts; an earlier one arriving late is dropped.
        if (!self || pedido != _pedido)
            co_return;
        if (!pessoas) {
            launch(showErrorModal(this, QStringLiteral("Erro ao buscar pessoa")));
        } else if (pessoas->isEmpty()) {
            showSuccessModal(this, QStringLiteral("Pessoa não encontrada"));
            if (page > 1) {
                // The page before was the last one: it stays, and ">" goes off.
                _numeroPaginas = _paginaAtual;
            } else {
                _resultados.clear();
                _paginaAtual = 1;
                _numeroPaginas = 1;
            }
        } else {
            _resultados = *pessoas;
            _paginaAtual = page;
            // The API gives no count: a full page means there may be a next one.
            _numeroPaginas = pessoas->size() >= kPorPagina ? page + 1 : page;
        }
        _carregando = false;
        redesenhar();
    }

    void redesenhar()
    {
        _spinner->setVisible(_carregando);
        const bool mostra = !_carregando && !_resultados.isEmpty();
        _lista->setVisible(mostra);
        _navegacao->setVisible(mostra);
        _lista->clear();
        for (int i = 0; i < _resultados.size(); ++i) {
            const Pessoas &p = _resultados.at(i);
            auto *item = new QListWidgetItem(_lista);
            auto *linha = new QWidget(_lista);
            auto *l = new QHBoxLayout(linha);
            l->setContentsMargins(8, 4, 8, 4);
            auto *textos = new QVBoxLayout();
            auto *titulo = new QLabel(p.nome.value_or(p.nomeFantasia.value_or(QStringLiteral("Sem nome"))), linha);
            titulo->setObjectName(QStringLiteral("tituloPessoa"));
            QFont f = titulo->font();
            f.setWeight(QFont::DemiBold);
            titulo->setFont(f);
            auto *sub = new QLabel(p.documento.value_or(QString()), linha);
            sub->setObjectName(QStringLiteral("documentoPessoa"));
            textos->addWidget(titulo);
            textos->addWidget(sub);
            l->addLayout(textos, 1);
            auto *check = new QPushButton(QStringLiteral("✓"), linha);
            check->setObjectName(QStringLiteral("escolherPessoa"));
            check->setAccessibleName(QStringLiteral("Escolher ") + titulo->text());
            check->setFixedSize(36, 36);
            connect(check, &QPushButton::clicked, this, [this, p] {
                escolhida = p;
                finish(QDialog::Accepted);
            });
            l->addWidget(check);
            item->setSizeHint(QSize(0, 56));
            _lista->setItemWidget(item, linha);
        }
        _pagina->setText(QStringLiteral("Página ") + QString::number(_paginaAtual) + QStringLiteral(" de ") +
                         QString::number(_numeroPaginas));
        _anterior->setEnabled(_paginaAtual >= 2);
        _proxima->setEnabled(_paginaAtual < _numeroPaginas);
    }

    QLineEdit *_busca;
    Spinner *_spinner;
    QListWidget *_lista;
    QWidget *_navegacao;
    QPushButton *_anterior;
    QPushButton *_proxima;
    QLabel *_pagina;
    QList<Pessoas> _resultados;
    int _paginaAtual = 1;
    int _numeroPaginas = 1;
    bool _carregando = false;
    int _pedido = 0;
};

} // namespace

QCoro::Task<std::optional<Pessoas>> showBuscarPessoa(QWidget *context)
{
    auto *dialog = new BuscarPessoaDialog(context);
    auto resultado = std::make_shared<std::optional<Pessoas>>();
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, resultado] { *resultado = dialog->escolhida; });
    co_await ModalDialog::openAndWait(dialog);
    co_return *resultado;
}
