#pragma once

#include <thread>

// The system's font configuration read on a thread of its own while the application connects to
// the display. On Linux the first text laid out makes fontconfig parse its configuration (dozens of
// XML files) and its caches: about a quarter of the work before the first window shows, none of it
// needing the display or Qt. Started first thing, it runs beside QApplication's start-up; wait()
// must come before the first widget that lays out text, so that Qt finds the configuration loaded
// (two threads loading it at once would each do the whole work). Elsewhere it does nothing.
class FontWarmUp
{
public:
    FontWarmUp();
    ~FontWarmUp();
    FontWarmUp(const FontWarmUp &) = delete;
    FontWarmUp &operator=(const FontWarmUp &) = delete;

    void wait();

private:
    std::thread _thread;
};
