#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <ctime>

// The longest stretch the interface thread spent away from its event loop while it runs, seen
// by a timer that ticks every few milliseconds. The figure asserted is the thread's own CPU
// time between two ticks: a loaded machine that merely runs the thread less often (or late)
// does not show as a pause, while work that keeps the loop from turning does. The wall-clock
// gap is kept beside it for the record.
class PauseMeter : public QObject
{
public:
    explicit PauseMeter(int everyMs = 5)
    {
        _timer.setTimerType(Qt::PreciseTimer);
        _timer.setInterval(everyMs);
        QObject::connect(&_timer, &QTimer::timeout, this, [this] { tick(); });
        restart();
    }

    void restart()
    {
        _worstCpuMs = 0;
        _worstWallMs = 0;
        _lastCpuMs = threadCpuMs();
        _wall.start();
        _lastWallMs = 0;
        _timer.start();
    }
    void stop()
    {
        tick();
        _timer.stop();
    }
    double worstCpuMs() const { return _worstCpuMs; }
    double worstWallMs() const { return _worstWallMs; }

private:
    static double threadCpuMs()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
    }
    void tick()
    {
        const double cpu = threadCpuMs();
        const double wall = double(_wall.nsecsElapsed()) / 1e6;
        _worstCpuMs = qMax(_worstCpuMs, cpu - _lastCpuMs);
        _worstWallMs = qMax(_worstWallMs, wall - _lastWallMs);
        _lastCpuMs = cpu;
        _lastWallMs = wall;
    }

    QTimer _timer;
    QElapsedTimer _wall;
    double _lastCpuMs = 0;
    double _lastWallMs = 0;
    double _worstCpuMs = 0;
    double _worstWallMs = 0;
};
