#pragma once

#include <QCoro/QCoroTask>
#include <chrono>
#include <memory>

// Pauses that let the event loop run (a timer, never a blocking sleep). Tests install a
// clock that records the pauses and returns at once.
class PauseClock
{
public:
    virtual ~PauseClock() = default;
    virtual QCoro::Task<> pause(std::chrono::milliseconds duration) = 0;

    static PauseClock &instance();
    static void setForTesting(std::shared_ptr<PauseClock> clock);
};
