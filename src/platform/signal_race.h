#pragma once

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QObject>
#include <chrono>
#include <optional>

// Waits for the first of several signals, or a time-out: device APIs report success and
// failure through different signals.
class SignalRace : public QObject
{
    Q_OBJECT
public:
    // Signal `signal` of `sender` decides the race with `outcome`.
    template<typename Sender, typename Signal>
    void on(Sender *sender, Signal signal, int outcome)
    {
        QObject::connect(sender, signal, this, [this, outcome] { settle(outcome); });
    }

    // Decides the race from elsewhere (a signal whose arguments must be looked at first).
    void settle(int outcome)
    {
        if (_outcome)
            return;
        _outcome = outcome;
        Q_EMIT decided(outcome);
    }

    // The outcome of the first signal (also one that came before the wait), none on time-out.
    QCoro::Task<std::optional<int>> wait(std::chrono::milliseconds timeout)
    {
        if (_outcome)
            co_return _outcome;
        const auto outcome = co_await qCoro(this, &SignalRace::decided, timeout);
        co_return outcome ? std::optional<int>(*outcome) : _outcome;
    }

Q_SIGNALS:
    void decided(int outcome);

private:
    std::optional<int> _outcome;
};
