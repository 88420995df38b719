/*
 * Keeps the point-of-sale login and the WebSocket through which the server can end it. Each setter
 * stores its value, tries to open the channel and then notifies, so the opening starts with
 * whichever of branch, register and operator arrives last. The opening waits for a token, and
 * _geracao, raised by each detachment, tells it afterwards whether it is still wanted. Channel
 * events are compared with _channel before they change any state; a logout message or the
 * channel's end leads to deslogar().
 */
#include "providers/balco_controller.h"

#include "core/app_error.h"
#include "models/json_read.h"
#include "providers/app_controller.h"
#include "services/api_query.h"
#include "services/error_guard.h"
#include "services/http_services.h"

#include <QCoro/QCoroSignal>
#include <QDebug>
#include <QNetworkRequest>
#include <QUrl>
#include <QWebSocket>
#include <chrono>

BalcoController &BalcoController::instance()
{
    // Created on first use and never deleted, so no destructor runs during static teardown at
    // exit.
    static BalcoController *controller = new BalcoController();
    return *controller;
}

void BalcoController::setFilialSelecionada(std::optional<Filiais> filial)
{
    filialSelecionada = std::move(filial);
    launch(conectarWebSocket());
    Q_EMIT changed();
}

void BalcoController::setCaixa(std::optional<int> numero)
{
    caixa = numero;
    launch(conectarWebSocket());
    Q_EMIT changed();
}

void BalcoController::setOperador(std::optional<Operador> novo)
{
    operador = std::move(novo);
    launch(conectarWebSocket());
    Q_EMIT changed();
}

QUrl BalcoController::enderecoWebSocket(const QString &apiBaseUrl, int idFilial, int numeroCaixa, const QString &clientKey)
{
    // Only the host and port of the base are kept, and a path in it is dropped. Plain http becomes
    // ws and any other scheme wss: http on port 8080 with branch 3 and register 2 gives ws on port
    // 8080 with idFil=3 and cx=2.
    const QUrl base(apiBaseUrl);
    const QString esquema = base.scheme() == QLatin1String("http") ? QStringLiteral("ws") : QStringLiteral("wss");
    const QString caminho =
        ApiQuery(QStringLiteral("ws/balcoCloud")).add("idFil", idFilial).add("cx", numeroCaixa).add("clientKey", clientKey);
    return QUrl(esquema + QStringLiteral("://") + base.authority(QUrl::FullyEncoded) + QLatin1Char('/') + caminho);
}

QCoro::Task<> BalcoController::conectarWebSocket()
{
    if (!operadorLogado() || conectado || _conectando)
        co_return;
    // A channel that no message has confirmed yet gives way to the new one.
    if (_channel)
        launch(desconectarWebSocket());
    // Must follow the detachment above, because desanexar() clears _conectando and raises
    // _geracao; a generation copied earlier would already be stale.
    _conectando = true;
    const quint64 geracao = _geracao;
    try {
        const auto &funcionario = AppController::instance().funcionario;
        if (!funcionario)
            throw AppError(QStringLiteral("nenhum funcionário logado"));
        _clientKey = funcionario->clientKey;
        // The key, branch and register are read before the wait for the token, since a logout
        // meanwhile may clear them.
        const QUrl endereco = enderecoWebSocket(HttpService::baseUrl(), filialSelecionada->idFilial, *caixa, _clientKey);
        const QString token = co_await HttpService().getToken();
        // Logged out (and perhaps in again) while the token was on its way: that login
        // has its own opening.
        if (geracao != _geracao)
            co_return;
        // The setters can clear a value without raising _geracao, so an unchanged generation does
        // not prove that the login still stands.
        if (!operadorLogado()) {
            _conectando = false;
            co_return;
        }
        _token = token;

        auto *channel = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
        connect(channel, &QWebSocket::textMessageReceived, this,
                [this, channel](const QString &mensagem) { aoReceber(channel, mensagem); });
        connect(channel, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                [this, channel](QAbstractSocket::SocketError) { aoErro(channel); });
        connect(channel, &QWebSocket::disconnected, this, [this, channel] { aoFim(channel); });
        // Set before open(), so that the handlers accept the events of the opening as the current
        // channel's.
        _channel = channel;

        QNetworkRequest request(endereco);
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        channel->open(request);
        _conectando = false;
        registrar(QStringLiteral("WebSocket conectado com sucesso."));
    } catch (const std::exception &e) {
        // A stale opening leaves _conectando alone, as the flag may by now belong to a newer one.
        if (geracao != _geracao)
            co_return;
        _conectando = false;
        conectado = false;
        registrar(QStringLiteral("Erro ao conectar ao WebSocket: ") + errorText(e));
    }
}

QWebSocket *BalcoController::desanexar()
{
    ++_geracao;
    _conectando = false;
    QWebSocket *channel = _channel;
    _channel = nullptr;
    // Its messages and its end no longer act; its errors are still written down.
    if (channel) {
        disconnect(channel, &QWebSocket::textMessageReceived, this, nullptr);
        disconnect(channel, &QWebSocket::disconnected, this, nullptr);
    }
    return channel;
}

QCoro::Task<> BalcoController::desconectarWebSocket()
{
    // The QPointer turns null if the channel is destroyed during the wait, hence the checks after
    // it.
    QPointer<QWebSocket> channel = desanexar();
    conectado = false;
    if (!channel)
        co_return;
    if (channel->state() == QAbstractSocket::ConnectedState) {
        channel->close();
        // Checked before waiting: if close() has already finished, the signal is past and the wait
        // would last the whole timeout.
        bool fechado = channel->state() == QAbstractSocket::UnconnectedState;
        if (!fechado) {
            const auto fim = co_await qCoro(channel.data(), &QWebSocket::disconnected,
                                            std::chrono::milliseconds(fechamentoTimeoutMs));
            fechado = fim.has_value();
        }
        if (fechado) {
            registrar(QStringLiteral("WebSocket fechado com sucesso."));
        } else {
            registrar(QStringLiteral("Erro ao fechar o WebSocket: ") + QStringLiteral("o servidor não respondeu ao fechamento"));
            if (channel)
                channel->abort();
        }
    } else if (channel->state() != QAbstractSocket::UnconnectedState) {
        // Still in its handshake: nothing to close politely.
        channel->abort();
    }
    // Deferred, because this can run inside one of the channel's own signals, as when aoReceber()
    // logs out.
    if (channel)
        channel->deleteLater();
}

void BalcoController::aoReceber(QWebSocket *channel, const QString &mensagem)
{
    if (channel != _channel)
        return;
    bool numero = false;
    const qlonglong valor = mensagem.trimmed().toLongLong(&numero);
    // As the first message, "5" finds conectado false and only confirms the channel; a second "5"
    // logs out. "1" or text that is no integer keeps the login.
    if (numero && valor > 1 && conectado) {
        deslogar();
        return;
    }
    conectado = true;
}

void BalcoController::aoErro(QWebSocket *channel)
{
    // A failed handshake reports its end before its error: the text is kept all the same.
    if (channel == _channel)
        conectado = false;
    registrar(QStringLiteral("Erro ao conectar ao WebSocket: ") + channel->errorString());
}

void BalcoController::aoFim(QWebSocket *channel)
{
    if (channel != _channel)
        return;
    deslogar();
    conectado = false;
    registrar(QStringLiteral("WebSocket fechado com sucesso."));
}

void BalcoController::deslogar()
{
    // Detaching first keeps late events of the channel out of the logout. Clearing the operator
    // next makes operadorLogado() false, so the setters' own attempts to connect end at once.
    launch(desconectarWebSocket());
    setOperador(std::nullopt);
    setCaixa(std::nullopt);
    setFilialSelecionada(std::nullopt);
}

void BalcoController::dispose()
{
    disconnect(this, &BalcoController::changed, nullptr, nullptr);
    launch(desconectarWebSocket());
}

void BalcoController::registrar(const QString &texto) const
{
    QString limpo = texto;
    // The key is masked both raw and in its encoded form, which the address carries. Empty values
    // are skipped, since replacing an empty text would insert the mask between the characters.
    for (const QString &segredo : {_clientKey, ApiQuery::encode(_clientKey), _token})
        if (!segredo.isEmpty())
            limpo.replace(segredo, QStringLiteral("***"));
    qDebug().noquote() << limpo;
}
