/*
 * Builds a modal register from a Kind and runs its requests as coroutines. abrir constructs the
 * dialog and starts the list and catalog loads; each answer replaces _lista or one place of
 * _opcoes and redraws the widgets made from it. Adding and deleting both go through enviar, which
 * lets one request run at a time, and then start a new list load. Code resumed after a co_await
 * checks a QPointer before it touches the dialog, which may have closed meanwhile. _textos,
 * _escolhas and _opcoes run parallel to _kind.campos, so one field index fits all four.
 */
#include "widgets/register_dialog.h"

#include "services/error_guard.h"
#include "widgets/form_kit.h"
#include "widgets/labelled_field.h"
#include "widgets/plain_controls.h"
#include "widgets/icons.h"
#include "widgets/modais.h"

#include <QComboBox>
#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace Register {

Field Field::texto(QString rotulo, int maxLength)
{
    Field f;
    f.tipo = Tipo::texto;
    f.rotulo = std::move(rotulo);
    f.maxLength = maxLength;
    return f;
}

Field Field::escolha(QString dica, QList<Entry> opcoes)
{
    Field f;
    f.tipo = Tipo::escolha;
    f.rotulo = std::move(dica);
    f.opcoes = std::move(opcoes);
    return f;
}

// Leaves opcoes empty, so the drop-down has no entries until its load answers; a non-empty path is
// what makes abrir start that load.
Field Field::catalogoDe(QString dica, QString caminho, std::function<QList<Entry>(const JsonRead::Value &)> ler,
                        QString falha)
{
    Field f;
    f.tipo = Tipo::escolha;
    f.rotulo = std::move(dica);
    f.catalogo = std::move(caminho);
    f.lerCatalogo = std::move(ler);
    f.falhaCatalogo = std::move(falha);
    return f;
}

} // namespace Register

namespace {

// The border colour, %3, also colours captions and detail lines. The names registro, linha and
// detalhe must match the object names mostrarLista gives its rows and labels.
QString estilo()
{
    const auto c = ModalDialog::coresCampos();
    return QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 6px;"
                          " padding: 0 10px; min-height: 38px; font-size: 14px; }"
                          " QLineEdit:focus { border: 2px solid %4; }"
                          " QLabel#caption { font-size: 12px; color: %3; }"
                          " QFrame#registro { border: 1px solid %5; border-radius: 8px; }"
                          " QLabel#linha { font-size: 14px; } QLabel#detalhe { font-size: 12px; color: %3; }")
        .arg(c.campo, c.texto, c.borda, c.foco, c.divisor);
}

} // namespace

// The base class is initialised before _kind, so the title is read before kind is moved from; the
// body must use _kind only.
RegisterDialog::RegisterDialog(QWidget *context, Register::Kind kind)
    : ModalDialog(context, true, kind.titulo)
    , _kind(std::move(kind))
{
    setObjectName(_kind.nome.isEmpty() ? QStringLiteral("registerDialog") : _kind.nome);
    card()->setStyleSheet(estilo());
    card()->setMinimumWidth(460);

    // The inputs: one per line, the last one beside the add button.
    auto *entradas = new QWidget(card());
    auto *entradasLayout = new QVBoxLayout(entradas);
    entradasLayout->setContentsMargins(0, 8, 0, 0);
    entradasLayout->setSpacing(8);
    const int n = int(_kind.campos.size());
    // Sized up front so that each drop-down can store its entries at its own field index; a text
    // field's place stays empty.
    _opcoes.resize(n);
    for (int i = 0; i < n; ++i) {
        const auto &campo = _kind.campos[i];
        QWidget *widget = nullptr;
        if (campo.tipo == Register::Field::Tipo::texto) {
            auto *edit = new QLineEdit(entradas);
            edit->setObjectName(QStringLiteral("campo%1").arg(i));
            // A limit of 0 means none here, but passed on to QLineEdit it would allow no typing at
            // all.
            if (campo.maxLength > 0)
                edit->setMaxLength(campo.maxLength);
            // Each branch appends to both lists, with null in the one that does not apply, to keep
            // the field indexes aligned.
            _textos.append(edit);
            _escolhas.append(nullptr);
            widget = new FormKit::LabelledField(campo.rotulo, edit, entradas);
        } else {
            auto *combo = new QComboBox(entradas);
            combo->setObjectName(QStringLiteral("campo%1").arg(i));
            combo->setPlaceholderText(campo.rotulo);
            combo->setAccessibleName(campo.rotulo);
            combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            combo->setMinimumContentsLength(10);
            FormKit::matchFields(combo, 40, 14);
            _textos.append(nullptr);
            _escolhas.append(combo);
            _opcoes[i] = campo.opcoes;
            widget = campo.rotuloAcima ? static_cast<QWidget *>(new FormKit::LabelledField(campo.rotulo, combo, entradas))
                                       : combo;
        }
        widget->setSizePolicy(QSizePolicy::Expanding, widget->sizePolicy().verticalPolicy());
        // Only the last field gets past this check and shares its line with the buttons. A kind
        // without fields never gets there, so _adicionar stays null.
        if (i + 1 < n) {
            entradasLayout->addWidget(widget);
            continue;
        }
        auto *linha = new QHBoxLayout();
        linha->setSpacing(8);
        linha->addWidget(widget, 1);
        if (_kind.botaoAdicionar.isEmpty()) {
            _adicionar = FormKit::iconButton<QPushButton>(Icons::mais(), QStringLiteral("Adicionar"), entradas);
        } else {
            _adicionar = new QPushButton(_kind.botaoAdicionar, entradas);
            _adicionar->setAutoDefault(false);
        }
        _adicionar->setObjectName(QStringLiteral("adicionar"));
        _adicionar->setMinimumHeight(40);
        _adicionar->setMinimumWidth(40);
        linha->addWidget(_adicionar, 0, Qt::AlignBottom);
        if (_kind.listaPor) {
            auto *buscar = FormKit::iconButton<QPushButton>(Icons::busca(), QStringLiteral("Buscar"), entradas);
            buscar->setObjectName(QStringLiteral("buscar"));
            buscar->setMinimumHeight(40);
            buscar->setMinimumWidth(40);
            linha->addWidget(buscar, 0, Qt::AlignBottom);
            // Null when the last field is a drop-down; the magnifier then does nothing.
            QLineEdit *texto = _textos[i];
            connect(buscar, &QPushButton::clicked, this, [this, texto] {
                if (texto && !texto->text().isEmpty())
                    launch(carregarLista(texto->text()));
            });
        }
        entradasLayout->addLayout(linha);
    }
    entradasLayout->addStretch(1);
    // Catalog drop-downs are filled here too, with no entries yet, and again when their answer
    // arrives.
    for (int i = 0; i < n; ++i)
        if (_escolhas[i])
            mostrarOpcoes(i);
    if (_adicionar)
        connect(_adicionar, &QPushButton::clicked, this, [this] { launch(adicionar()); });

    // The list: a scrolling column of rows.
    auto *rolagem = new QScrollArea(card());
    // Its content takes the focus, not the area itself: a Tab stop without a name.
    rolagem->setFocusPolicy(Qt::NoFocus);
    rolagem->setObjectName(QStringLiteral("lista"));
    rolagem->setWidgetResizable(true);
    rolagem->setFrameShape(QFrame::NoFrame);
    auto *coluna = new QWidget(rolagem);
    _linhas = new QVBoxLayout(coluna);
    _linhas->setContentsMargins(0, 8, 4, 0);
    _linhas->setSpacing(6);
    // This stretch stays the layout's last item: it pushes the rows to the top, and mostrarLista
    // counts on it when clearing and inserting.
    _linhas->addStretch(1);
    rolagem->setWidget(coluna);

    auto *fechar = new QPushButton(QStringLiteral("Fechar"), card());
    fechar->setObjectName(QStringLiteral("fechar"));
    fechar->setAutoDefault(false);
    fechar->setMinimumHeight(40);
    if (_kind.fecharAcima)
        fechar->setIcon(Icons::fechar());
    connect(fechar, &QPushButton::clicked, this, [this] { finish(QDialog::Accepted); });

    // Any number of titles other than two gives the single page.
    if (_kind.abas.size() == 2) {
        // Inside a tab the inputs and rows keep clear of its frame.
        entradasLayout->setContentsMargins(6, 8, 6, 6);
        _linhas->setContentsMargins(4, 8, 4, 0);
        auto *abas = new QTabWidget(card());
        abas->setObjectName(QStringLiteral("abas"));
        abas->addTab(rolagem, _kind.abas[0]);
        abas->addTab(entradas, _kind.abas[1]);
        // Both pages get the same height; 0 leaves them to the layout.
        if (_kind.alturaConteudo > 0) {
            rolagem->setFixedHeight(_kind.alturaConteudo);
            entradas->setFixedHeight(_kind.alturaConteudo);
        }
        contentLayout()->addWidget(abas);
    } else {
        if (n > 0)
            contentLayout()->addWidget(entradas);
        if (_kind.fecharAcima)
            contentLayout()->addWidget(fechar);
        rolagem->setMinimumHeight(_kind.alturaConteudo > 0 ? _kind.alturaConteudo : 200);
        contentLayout()->addWidget(rolagem, 1);
    }
    // With tabs the button goes below them even when fecharAcima is set, which then only adds the
    // icon.
    if (!_kind.fecharAcima || _kind.abas.size() == 2)
        contentLayout()->addWidget(fechar);
}

RegisterDialog *RegisterDialog::abrir(QWidget *context, Register::Kind kind)
{
    auto *dialogo = new RegisterDialog(context, std::move(kind));
    // Every load starts at once; each fills only its own list.
    launch(dialogo->carregarLista());
    for (int i = 0; i < int(dialogo->_kind.campos.size()); ++i)
        if (!dialogo->_kind.campos[i].catalogo.isEmpty())
            launch(dialogo->carregarCatalogo(i));
    return dialogo;
}

QCoro::Task<> RegisterDialog::show(QWidget *context, Register::Kind kind)
{
    co_await ModalDialog::openAndWait(abrir(context, std::move(kind)));
}

// A row's check mark writes its entry into the shared holder before closing the dialog. Closed any
// other way, the holder is still empty and the result is none.
QCoro::Task<std::optional<Register::Entry>> RegisterDialog::escolha(QWidget *context, Register::Kind kind)
{
    auto *dialogo = abrir(context, std::move(kind));
    const auto escolhida = dialogo->_escolhida; // outlives the dialog
    co_await ModalDialog::openAndWait(dialogo);
    co_return *escolhida;
}

QCoro::Task<> RegisterDialog::carregarLista(QString busca)
{
    QPointer<RegisterDialog> self(this);
    // Numbers this load so that a late answer can be told from the current one: if opening is load
    // 1 and a search starts load 2, the answer to 1 finds _geracaoLista at 2 and is dropped.
    const quint64 geracao = ++_geracaoLista;
    const auto ler = _kind.lerLista;
    const QString caminho = _kind.listaPor ? _kind.listaPor(busca) : _kind.lista;
    const QString textoFalha = _kind.falhaLista; // the dialog may be gone when the failure comes
    // Carries the error text out of the handler, since C++ allows no co_await inside a catch
    // block.
    QString falha;
    try {
        auto lidas = co_await HttpService().get(caminho, ler);
        if (!self || geracao != _geracaoLista)
            co_return; // closed, or a later load decides
        _lista = std::move(lidas);
        mostrarLista();
        co_return;
    } catch (const std::exception &e) {
        falha = errorText(e);
    }
    // Logged even when the dialog has closed or a later load has started, so this line uses locals
    // only.
    qDebug().noquote() << textoFalha + QStringLiteral(": ") + falha;
    if (self && geracao == _geracaoLista)
        co_await mostrarErro(_kind.falhaLista, _kind.falhaListaFecha);
}

QCoro::Task<> RegisterDialog::carregarCatalogo(int campo)
{
    QPointer<RegisterDialog> self(this);
    const auto ler = _kind.campos[campo].lerCatalogo;
    QString falha;
    try {
        auto lidas = co_await HttpService().get(_kind.campos[campo].catalogo, ler);
        if (!self)
            co_return;
        // The combo's items hold indexes into this list, so it has to be refilled right after the
        // list is replaced.
        _opcoes[campo] = std::move(lidas);
        mostrarOpcoes(campo);
        co_return;
    } catch (const std::exception &e) {
        falha = errorText(e);
    }
    // Comes before the log line, which reads _kind and so needs a living dialog.
    if (!self)
        co_return;
    qDebug().noquote() << _kind.campos[campo].falhaCatalogo + QStringLiteral(": ") + falha;
    co_await mostrarErro(_kind.campos[campo].falhaCatalogo, _kind.falhaListaFecha);
}

QCoro::Task<> RegisterDialog::mostrarErro(QString texto, bool fecha)
{
    QPointer<RegisterDialog> self(this);
    // The callback holds a guarded pointer because the register may be destroyed before the
    // message is closed.
    Callback aoFechar = [self, fecha] {
        if (fecha && self)
            self->finish(QDialog::Rejected);
    };
    co_await showErrorModal(this, texto, std::move(aoFechar));
}

// Three results: none when nothing was sent (another request was running, the question was
// declined or the dialog closed), false when the request failed, true when it succeeded. Callers
// stay silent on none.
QCoro::Task<std::optional<bool>> RegisterDialog::enviar(Register::Request pedido, bool espera)
{
    QPointer<RegisterDialog> self(this);
    if (_enviando)
        co_return std::nullopt;
    if (!pedido.pergunta.isEmpty()) {
        const bool confirmado = co_await askConfirm(this, pedido.pergunta);
        // _enviando is tested again because another request may have started while the question
        // was open.
        if (!self || !confirmado || _enviando)
            co_return std::nullopt;
    }
    setEnviando(true);
    LoadingModal aguarde;
    if (espera)
        aguarde = showLoadingModal(this);
    bool enviado = false;
    try {
        if (pedido.metodo == Register::Request::Metodo::post)
            co_await HttpService().post(pedido.caminho, std::move(pedido.corpo));
        else
            co_await HttpService().delete_(pedido.caminho, std::move(pedido.corpo));
        enviado = true;
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("Falha em ") + pedido.caminho + QStringLiteral(": ") + errorText(e);
    }
    aguarde.close();
    // The request is not cancelled when the dialog closes, so the answer can come back to a dialog
    // that no longer exists.
    if (self)
        setEnviando(false);
    co_return enviado;
}

void RegisterDialog::setEnviando(bool enviando)
{
    _enviando = enviando;
    atualizarBotoes();
}

bool RegisterDialog::podeExcluir(qint64 id) const { return !_enviando && !_excluidos.contains(id); }

void RegisterDialog::atualizarBotoes()
{
    if (_adicionar)
        _adicionar->setEnabled(!_enviando);
    // Finds the rows' delete icons by object name and reads the entry id that mostrarLista stored
    // on each as a property.
    for (auto *botao : findChildren<QToolButton *>(QStringLiteral("excluir")))
        botao->setEnabled(podeExcluir(botao->property("idEntrada").toLongLong()));
}

QCoro::Task<> RegisterDialog::adicionar()
{
    if (!_kind.adicionar)
        co_return;
    QPointer<RegisterDialog> self(this);
    // The kind gets the list as last loaded, so a duplicate check sees only the entries known at
    // that moment.
    const auto passo = _kind.adicionar(lerEntradas(), _lista);
    if (const auto *parar = std::get_if<Register::Stop>(&passo)) {
        if (parar->limpar)
            limparEntradas();
        if (!parar->mensagem.isEmpty())
            co_await mostrarErro(parar->mensagem, false);
        co_return;
    }
    auto pedido = std::get<Register::Request>(passo);
    const auto enviado = co_await enviar(std::move(pedido), _kind.esperaAdicionar);
    // Tests whether there is a result, not its value: a failed request passes on to the code
    // below.
    if (!self || !enviado)
        co_return;
    // For example, a failed add with both aposFalhaRecarrega and falhaAdicionarMantem set reloads
    // the list but leaves the inputs alone; without falhaAdicionarMantem it clears them too.
    if (*enviado || _kind.aposFalhaRecarrega) {
        if (*enviado || !_kind.falhaAdicionarMantem)
            limparEntradas();
        // Started without waiting, so the outcome message does not depend on the reload.
        launch(carregarLista());
    }
    if (*enviado) {
        if (!_kind.sucessoAdicionar.isEmpty())
            showSuccessModal(this, _kind.sucessoAdicionar);
    } else {
        co_await mostrarErro(_kind.falhaAdicionar, false);
    }
}

QCoro::Task<> RegisterDialog::excluir(Register::Entry entrada)
{
    if (!_kind.excluir)
        co_return;
    // Covers a click on a row that is still shown although its entry was already deleted.
    if (_excluidos.contains(entrada.id))
        co_return;
    QPointer<RegisterDialog> self(this);
    auto pedido = _kind.excluir(entrada);
    const auto enviado = co_await enviar(std::move(pedido), false);
    if (!self || !enviado)
        co_return;
    if (*enviado) {
        // enviar has already turned the delete icons back on, this row's included. Recording the
        // id first lets atualizarBotoes switch this one off again until the reload removes the
        // row.
        _excluidos.insert(entrada.id);
        atualizarBotoes();
    }
    if (*enviado || _kind.aposFalhaRecarrega)
        launch(carregarLista());
    if (*enviado) {
        if (!_kind.sucessoExcluir.isEmpty())
            showSuccessModal(this, _kind.sucessoExcluir);
    } else {
        co_await mostrarErro(_kind.falhaExcluir, false);
    }
}

void RegisterDialog::mostrarLista()
{
    // Takes rows from the front until only the closing stretch is left. Deleting a layout item
    // does not delete its widget, so the widget is released separately.
    while (_linhas->count() > 1) {
        auto *item = _linhas->takeAt(0);
        if (auto *w = item->widget())
            w->deleteLater();
        delete item;
    }
    for (int i = 0; i < _lista.size(); ++i) {
        // The click handlers capture this copy, so they do not depend on _lista, which a later
        // load replaces.
        const auto entrada = _lista[i];
        auto *linha = new QFrame();
        linha->setObjectName(QStringLiteral("registro"));
        auto *layout = new QHBoxLayout(linha);
        layout->setContentsMargins(6, 4, 10, 4);
        layout->setSpacing(6);
        auto *botaoExcluir = FormKit::iconButton(Icons::deletar(), QStringLiteral("Excluir ") + entrada.linha, linha, 22);
        botaoExcluir->setObjectName(QStringLiteral("excluir"));
        connect(botaoExcluir, &QToolButton::clicked, this, [this, entrada] { launch(excluir(entrada)); });
        // A kind without excluir still gets the icon, but hidden, and a hidden widget takes no
        // room in the row.
        botaoExcluir->setVisible(bool(_kind.excluir));
        botaoExcluir->setProperty("idEntrada", entrada.id);
        // A rebuilt row must follow the current state: the list may arrive while a request runs,
        // or still contain an entry deleted since.
        botaoExcluir->setEnabled(podeExcluir(entrada.id));
        auto *textos = new QVBoxLayout();
        textos->setSpacing(0);
        textos->addWidget(FormKit::plainLabel(entrada.linha, linha, {QStringLiteral("linha"), false, true}));
        if (!entrada.detalhe.isEmpty())
            textos->addWidget(FormKit::plainLabel(entrada.detalhe, linha, {QStringLiteral("detalhe"), false, true}));
        if (!_kind.excluirDepois)
            layout->addWidget(botaoExcluir);
        layout->addLayout(textos, 1);
        if (_kind.excluirDepois)
            layout->addWidget(botaoExcluir);
        if (_kind.escolher) {
            auto *botaoEscolher = FormKit::iconButton(Icons::confirmar(), QStringLiteral("Escolher ") + entrada.linha, linha, 22);
            botaoEscolher->setObjectName(QStringLiteral("escolher"));
            connect(botaoEscolher, &QToolButton::clicked, this, [this, entrada] {
                *_escolhida = entrada;
                finish(QDialog::Accepted);
            });
            layout->addWidget(botaoEscolher);
        }
        // Position i puts the row after those already inserted and before the stretch.
        _linhas->insertWidget(i, linha);
    }
}

void RegisterDialog::mostrarOpcoes(int campo)
{
    auto *combo = _escolhas[campo];
    FormKit::Choices<int> opcoes;
    // Each item carries its index in _opcoes as its value, which lerEntradas uses to get back to
    // the whole entry.
    for (int i = 0; i < _opcoes[campo].size(); ++i)
        opcoes.append({_opcoes[campo][i].opcao, i});
    FormKit::fill<int>(combo, opcoes, std::nullopt, {true});
}

void RegisterDialog::limparEntradas()
{
    for (auto *edit : _textos)
        if (edit)
            edit->clear();
    // Index -1 means no selection, which brings the placeholder hint back.
    for (auto *combo : _escolhas)
        if (combo)
            combo->setCurrentIndex(-1);
}

// Adds one place per field to both lists. A text field holding "Ana" followed by a drop-down gives
// textos {"Ana", ""} and escolhas {none, the chosen entry}.
Register::Input RegisterDialog::lerEntradas() const
{
    Register::Input in;
    for (int i = 0; i < int(_kind.campos.size()); ++i) {
        in.textos.append(_textos[i] ? _textos[i]->text() : QString());
        std::optional<Register::Entry> escolhida;
        if (auto *combo = _escolhas[i]) {
            const auto indice = FormKit::valueAt<int>(combo, combo->currentIndex());
            // With nothing chosen, or an index outside the current entries, the field is reported
            // as none.
            if (indice && *indice >= 0 && *indice < _opcoes[i].size())
                escolhida = _opcoes[i][*indice];
        }
        in.escolhas.append(escolhida);
    }
    return in;
}
