#include "providers/balco_controller.h"

#include <QDebug>
#include <QWebSocket>

BalcoController &BalcoController::instance()
{
    static BalcoController *controller = new BalcoController();
    return *controller;
}

void BalcoController::setFilialSelecionada(std::optional<Filiais> filial)
{
    filialSelecionada = std::move(filial);
    Q_EMIT changed();
}

void BalcoController::setCaixa(std::optional<int> numero)
{
    caixa = numero;
    Q_EMIT changed();
}

void BalcoController::setOperador(std::optional<Operador> novo)
{
    operador = std::move(novo);
    Q_EMIT changed();
}

void BalcoController::setChannel(QWebSocket *channel) { _channel = channel; }

void BalcoController::desconectarWebSocket()
{
    if (conectado && _channel) {
        try {
            // Starts the closing handshake; the channel's end arrives later as its own event.
            _channel->close();
            qDebug().noquote() << QStringLiteral("WebSocket fechado com sucesso.");
        } catch (const std::exception &e) {
            qDebug().noquote() << QStringLiteral("Erro ao fechar o WebSocket: ") + QString::fromUtf8(e.what());
        }
    }
    conectado = false;
}

void BalcoController::deslogar()
{
    desconectarWebSocket();
    setOperador(std::nullopt);
    setCaixa(std::nullopt);
    setFilialSelecionada(std::nullopt);
}
