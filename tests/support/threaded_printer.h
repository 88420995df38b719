#pragma once
// A receipt printer that serves one link at a time and runs in a thread of its own, apart from
// the client, as a real one does: it takes a link and stops listening, prints what comes over it
// at its own pace, ends it after the client's end and listens again. The system resets the links
// that it left in its accept queue when it stops listening: a client that had handed its bytes
// over to one of them sees them thrown away.

#include <QByteArray>
#include <QList>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

class ThreadedOneLinkPrinter
{
public:
    struct Pace
    {
        int bytesPerSecond = 20 * 1024;
        // Between taking a link and closing the listener: the moment in which the client's next
        // link can still reach the queue.
        std::chrono::milliseconds stopsListening{0};
        // Between ending a link and listening again.
        std::chrono::milliseconds listensAgain{0};
    };

    explicit ThreadedOneLinkPrinter(Pace pace);
    ~ThreadedOneLinkPrinter();
    int port() const { return _port; }

    // What the printer read, each link it took in turn (a copy: the printer's thread writes them).
    QList<QByteArray> links() const;
    QByteArray received() const;
    int connections() const;
    int clientEnds() const; // links printed up to the client's end
    int resets() const;     // links broken by a reset before their end
    // The printer is waiting for a link, with every link it took ended.
    bool idle() const;
    bool listening() const;

private:
    void listen();
    void run();
    bool pause(std::chrono::milliseconds duration); // false when told to stop
    void print(int link);

    Pace _pace;
    int _port = 0;
    int _listener = -1;
    int _wake[2] = {-1, -1};
    std::atomic<bool> _stop{false};
    mutable std::mutex _mutex;
    QList<QByteArray> _links;
    int _connections = 0;
    int _clientEnds = 0;
    int _resets = 0;
    bool _idle = true;
    bool _listening = true;
    std::thread _thread;
};
