#include "platform/pause_clock.h"

#include <QCoro/QCoroTimer>

namespace {

class TimerClock : public PauseClock
{
public:
    QCoro::Task<> pause(std::chrono::milliseconds duration) override { co_await QCoro::sleepFor(duration); }
};

std::shared_ptr<PauseClock> &current()
{
    static std::shared_ptr<PauseClock> clock = std::make_shared<TimerClock>();
    return clock;
}

} // namespace

PauseClock &PauseClock::instance()
{
    return *current();
}

void PauseClock::setForTesting(std::shared_ptr<PauseClock> clock)
{
    current() = clock ? std::move(clock) : std::make_shared<TimerClock>();
}
