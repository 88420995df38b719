#pragma once

#include "models/filiais.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

#include <QWebSocket>

// A point-of-sale operator as the web API lists it.
struct Operador
{
    std::optional<QString> nomeOperador;
    std::optional<int> permiteExclusaoCupomBalco;
    std::optional<QString> senhaExclusaoVenda; // in memory only: never shown, logged or stored
    std::optional<int> idOrganizacao;
    std::optional<int> idOperador;
};

// The point-of-sale state, from the operator login until the operator leaves. Observers
// are notified after every change of the branch, the operator or the cash register.
class BalcoController : public QObject
{
    Q_OBJECT
public:
    static BalcoController &instance();

    std::optional<Filiais> filialSelecionada;
    std::optional<Operador> operador;
    std::optional<int> caixa;
    // True once a message has arrived on the channel.
    bool conectado = false;

    void setFilialSelecionada(std::optional<Filiais> filial);
    void setCaixa(std::optional<int> caixa);
    void setOperador(std::optional<Operador> operador);

    // The operator counts as logged in when the branch, the operator and the register are set.
    bool operadorLogado() const { return operador && caixa && filialSelecionada; }

    // Logs the operator out: closes the channel when it is connected, then clears the
    // operator, the register and the branch, in that order, notifying after each. Never
    // fails; with nobody logged in it only clears and notifies.
    void deslogar();

    // The channel of the last connection (set by the point of sale when it connects).
    void setChannel(QWebSocket *channel);
    QWebSocket *channel() const { return _channel; }

Q_SIGNALS:
    void changed();

private:
    BalcoController() = default;
    void desconectarWebSocket();

    QPointer<QWebSocket> _channel;
};
