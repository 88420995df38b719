#pragma once

#include "models/filiais.h"
#include "models/operador.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

#include <QWebSocket>

// A point-of-sale operator as the web API lists it.

// The point-of-sale state, from the operator login until the operator leaves. Observers
// are notified after every change of the branch, the operator or the cash register.
//
// While an operator is logged in, a WebSocket to "/ws/balcoCloud" lets the server log the
// operator out: the first message on a channel only confirms it; a later one carrying an
// integer above 1 logs out; the channel's end logs out. Only the channel of the current
// login acts: a channel that was closed or replaced is detached at once, so its late
// events change nothing.
class BalcoController : public QObject
{
    Q_OBJECT
public:
    static BalcoController &instance();

    std::optional<Filiais> filialSelecionada;
    std::optional<Operador> operador;
    std::optional<int> caixa;
    // True once a message has arrived on the channel; false after an error and at its end.
    bool conectado = false;

    void setFilialSelecionada(std::optional<Filiais> filial);
    void setCaixa(std::optional<int> caixa);
    void setOperador(std::optional<Operador> operador);

    // The operator counts as logged in when the branch, the operator and the register are set.
    bool operadorLogado() const { return operador && caixa && filialSelecionada; }

    // Opens the channel when the operator is logged in, no message has confirmed a channel
    // yet and no opening is under way. Never fails: a failure goes to the debug console.
    QCoro::Task<> conectarWebSocket();
    // Detaches the current channel and closes it; conectado is false afterwards.
    QCoro::Task<> desconectarWebSocket();

    // Logs the operator out: starts closing the channel, then clears the operator, the
    // register and the branch, in that order, notifying after each.
    void deslogar();
    // Releases the observers and closes the channel.
    void dispose();

    // The channel of the current login (null when none is open or being opened).
    QWebSocket *channel() const { return _channel; }

    // "wss://host/ws/balcoCloud?idFil=..&cx=..&clientKey=.." for the API host of the build
    // ("ws://" when the API is a plain-HTTP loopback server, as in the demo and the tests).
    static QUrl enderecoWebSocket(const QString &apiBaseUrl, int idFilial, int caixa, const QString &clientKey);

    // How long a close waits for the server's answer before the channel is dropped.
    static constexpr int fechamentoTimeoutMs = 5000;

Q_SIGNALS:
    void changed();

private:
    BalcoController() = default;

    void aoReceber(QWebSocket *channel, const QString &mensagem);
    void aoErro(QWebSocket *channel);
    void aoFim(QWebSocket *channel);
    // Takes the current channel away from the controller: its events are ignored from now on.
    QWebSocket *desanexar();
    // Writes to the debug console without the client key or the token.
    void registrar(const QString &texto) const;

    QPointer<QWebSocket> _channel;
    // Counts channel changes: an opening whose token arrives after a newer change gives up.
    quint64 _geracao = 0;
    bool _conectando = false;
    QString _clientKey;
    QString _token;
};
