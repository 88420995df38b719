/*
 * Serves one loopback link at a time on a worker thread and records what arrives. run() polls the
 * listener, takes a link, closes the listener, hands the link to print() and then listens again;
 * print() ends at the client's end, at a receive error or at a stop. The counters, flags and bytes
 * are shared with the getters under _mutex, while _stop is atomic and a byte in the _wake pipe
 * interrupts the waits.
 */
#include "threaded_printer.h"

#include "recording_printer.h"

#include <QElapsedTimer>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

ThreadedOneLinkPrinter::ThreadedOneLinkPrinter(Pace pace) : _pace(pace)
{
    ::pipe2(_wake, O_CLOEXEC | O_NONBLOCK);
    // Done before the thread starts, so the port is already chosen when the constructor returns.
    listen();
    _thread = std::thread([this] { run(); });
}

ThreadedOneLinkPrinter::~ThreadedOneLinkPrinter()
{
    _stop = true;
    // The byte is never read back, so the pipe stays readable and each later wait returns at once
    // too. The join comes before the closes because the thread still polls these descriptors.
    const char byte = 0;
    [[maybe_unused]] const auto written = ::write(_wake[1], &byte, 1);
    _thread.join();
    if (_listener >= 0)
        ::close(_listener);
    ::close(_wake[0]);
    ::close(_wake[1]);
}

// Listens at its port (any free one the first time, the same one again after a link).
void ThreadedOneLinkPrinter::listen() { _listener = listenOnLoopback(_port, 8, SOCK_CLOEXEC); }

bool ThreadedOneLinkPrinter::pause(std::chrono::milliseconds duration)
{
    pollfd wake{_wake[0], POLLIN, 0};
    ::poll(&wake, 1, int(duration.count()));
    return !_stop;
}

void ThreadedOneLinkPrinter::run()
{
    while (!_stop) {
        pollfd waits[2] = {{_listener, POLLIN, 0}, {_wake[0], POLLIN, 0}};
        if (::poll(waits, 2, -1) < 0 || _stop)
            break;
        const int link = ::accept4(_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (link < 0)
            continue;
        {
            std::lock_guard lock(_mutex);
            ++_connections;
            _idle = false;
            _links.append(QByteArray());
        }
        if (_pace.stopsListening.count() > 0 && !pause(_pace.stopsListening)) {
            ::close(link);
            break;
        }
        ::close(_listener); // nobody listens while it prints: what waits in the queue is reset
        // Keeps the destructor from closing the same descriptor again if the stop comes before
        // listen() has run.
        _listener = -1;
        {
            std::lock_guard lock(_mutex);
            _listening = false;
        }
        print(link);
        ::close(link);
        if (_pace.listensAgain.count() > 0 && !pause(_pace.listensAgain))
            break;
        listen();
        std::lock_guard lock(_mutex);
        _idle = true;
        _listening = true;
    }
}

// Reads what its pace allows since it took the link, until the client's end or a reset.
void ThreadedOneLinkPrinter::print(int link)
{
    QElapsedTimer printing;
    printing.start();
    qint64 read = 0;
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    while (pause(std::chrono::milliseconds(20))) {
        // What the pace allows so far, less what was read: at 20480 bytes per second, 100 ms allow
        // 2048, so after 1638 bytes 410 are left. When nothing is allowed recv is not called,
        // since a length of 0 would return 0 and count as the client's end.
        const qint64 allowed = qMin<qint64>(printing.elapsed() * _pace.bytesPerSecond / 1000 - read, buffer.size());
        if (allowed <= 0)
            continue;
        const auto n = ::recv(link, buffer.data(), size_t(allowed), 0);
        if (n > 0) {
            read += n;
            std::lock_guard lock(_mutex);
            _links.last().append(buffer.constData(), n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            continue;
        std::lock_guard lock(_mutex);
        ++(n == 0 ? _clientEnds : _resets);
        return;
    }
}

QList<QByteArray> ThreadedOneLinkPrinter::links() const
{
    std::lock_guard lock(_mutex);
    return _links;
}

QByteArray ThreadedOneLinkPrinter::received() const
{
    std::lock_guard lock(_mutex);
    QByteArray all;
    for (const auto &link : _links)
        all += link;
    return all;
}

int ThreadedOneLinkPrinter::connections() const
{
    std::lock_guard lock(_mutex);
    return _connections;
}

int ThreadedOneLinkPrinter::clientEnds() const
{
    std::lock_guard lock(_mutex);
    return _clientEnds;
}

int ThreadedOneLinkPrinter::resets() const
{
    std::lock_guard lock(_mutex);
    return _resets;
}

bool ThreadedOneLinkPrinter::listening() const
{
    std::lock_guard lock(_mutex);
    return _listening;
}

bool ThreadedOneLinkPrinter::idle() const
{
    std::lock_guard lock(_mutex);
    return _idle;
}
