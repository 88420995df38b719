/*
 * Keeps the one PauseClock of the process, a QCoro timer unless a test replaces it.
 */
#include "platform/pause_clock.h"

#include <QCoro/QCoroTimer>

namespace {

class TimerClock : public PauseClock
{
public:
    QCoro::Task<> pause(std::chrono::milliseconds duration) override { co_await QCoro::sleepFor(duration); }
};

std::shared_ptr<PauseClock> &currentClock()
{
    static std::shared_ptr<PauseClock> clock = std::make_shared<TimerClock>();
    return clock;
}

} // namespace

// The reference holds no share of the clock, so it must not be kept across setForTesting().
PauseClock &PauseClock::instance()
{
    return *currentClock();
}

void PauseClock::setForTesting(std::shared_ptr<PauseClock> clock)
{
    // Null brings a timer clock back.
    currentClock() = clock ? std::move(clock) : std::make_shared<TimerClock>();
}
