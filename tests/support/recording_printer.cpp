#include "recording_printer.h"

#include <QSocketNotifier>
#include <QTimer>
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// ESC/POS automatic status back: four bytes, sent by the printer of its own accord.
const QByteArray status("\x14\x00\x00\x0f", 4);
const QByteArray webAnswer("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");

void sendAll(int fd, const QByteArray &bytes)
{
    ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
}
} // namespace

struct RecordingPrinter::Link
{
    int fd = -1;
    bool ended = false; // the client's end was read
    std::unique_ptr<QSocketNotifier> reader;
};

RecordingPrinter::RecordingPrinter(Kind kind, int receiveBuffer) : _kind(kind)
{
    _listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (kind == Kind::silent && receiveBuffer == 0)
        receiveBuffer = 4096;
    if (receiveBuffer > 0) // taken over by every link the listener takes
        ::setsockopt(_listener, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(_listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(_listener, reinterpret_cast<sockaddr *>(&address), &length);
    _port = ntohs(address.sin_port);
    if (kind == Kind::refuses) {
        ::close(_listener);
        _listener = -1;
        return;
    }
    ::listen(_listener, 8);
    if (kind == Kind::silent)
        return;
    auto *notifier = new QSocketNotifier(_listener, QSocketNotifier::Read);
    _acceptor.reset(notifier);
    QObject::connect(notifier, &QSocketNotifier::activated, this, [this] { accept(); });
}

RecordingPrinter::~RecordingPrinter()
{
    _acceptor.reset();
    for (auto &link : _links) {
        link->reader.reset();
        if (link->fd >= 0)
            ::close(link->fd);
    }
    if (_listener >= 0)
        ::close(_listener);
}

void RecordingPrinter::accept()
{
    for (;;) {
        const int fd = ::accept4(_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        ++connections;
        if (_kind == Kind::closesAtOnce || _kind == Kind::answersAtOnceAndCloses) {
            if (_kind == Kind::answersAtOnceAndCloses)
                sendAll(fd, webAnswer);
            ::close(fd);
            ++closed;
            continue;
        }
        if (_kind == Kind::statusFirst)
            sendAll(fd, status);
        auto link = std::make_unique<Link>();
        link->fd = fd;
        link->reader = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        link->reader->setEnabled(_reading);
        Link *at = link.get();
        QObject::connect(link->reader.get(), &QSocketNotifier::activated, this, [this, at] { readFrom(*at); });
        _links.push_back(std::move(link));
    }
}

void RecordingPrinter::readFrom(Link &link)
{
    char buffer[64 * 1024];
    for (;;) {
        const bool little = _kind == Kind::readsALittleAnswersAndCloses;
        const auto n = ::recv(link.fd, buffer, little ? 16 : sizeof buffer, 0);
        if (n > 0) {
            received.append(buffer, n);
            if (little) {
                sendAll(link.fd, webAnswer);
                close(link); // the rest unread: the system resets the link
                return;
            }
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (n == 0) {
            ++clientEnds;
            link.ended = true;
            link.reader->setEnabled(false);
            if (_kind == Kind::keepsLinkOpen)
                return;
            if (_kind == Kind::statusAfterJob)
                sendAll(link.fd, status);
        } else {
            ++resets;
        }
        close(link);
        return;
    }
}

void RecordingPrinter::close(Link &link)
{
    link.reader->setEnabled(false);
    ::close(link.fd);
    link.fd = -1;
    ++closed;
}

void RecordingPrinter::setReading(bool reading)
{
    _reading = reading;
    for (auto &link : _links)
        if (link->fd >= 0 && !link->ended)
            link->reader->setEnabled(reading);
}

void RecordingPrinter::sendStatus()
{
    for (auto &link : _links)
        if (link->fd >= 0)
            sendAll(link->fd, status);
}

// ---- one link at a time --------------------------------------------------------------------

namespace {
constexpr int ticksPerSecond = 20;
}

OneLinkPrinter::OneLinkPrinter(WhileBusy whileBusy, int bytesPerSecond)
    : _whileBusy(whileBusy), _bytesPerSecond(bytesPerSecond)
{
    _pace = std::make_unique<QTimer>();
    _pace->setInterval(1000 / ticksPerSecond);
    QObject::connect(_pace.get(), &QTimer::timeout, this, [this] { readSome(); });
    listen();
}

OneLinkPrinter::~OneLinkPrinter()
{
    _acceptor.reset();
    _pace.reset();
    if (_link >= 0)
        ::close(_link);
    if (_listener >= 0)
        ::close(_listener);
}

// Listens at its port (any free one the first time, the same one again after a link).
int listenOnLoopback(int &port, int backlog, int flags)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | flags, 0);
    const int yes = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(quint16(port));
    ::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length);
    port = ntohs(address.sin_port);
    ::listen(listener, backlog);
    return listener;
}

void OneLinkPrinter::listen()
{
    // A backlog of 0 is the smallest queue: one link waits in it, the system drops the next
    // requests unanswered.
    _listener = listenOnLoopback(_port, _whileBusy == WhileBusy::queues ? 0 : 8, SOCK_NONBLOCK | SOCK_CLOEXEC);
    _acceptor = std::make_unique<QSocketNotifier>(_listener, QSocketNotifier::Read);
    QObject::connect(_acceptor.get(), &QSocketNotifier::activated, this, [this] { accept(); });
}

void OneLinkPrinter::accept()
{
    if (_link >= 0)
        return;
    _link = ::accept4(_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (_link < 0)
        return;
    ++connections;
    if (_whileBusy == WhileBusy::refuses) { // nobody listens while it prints: the system refuses
        _acceptor.reset();
        ::close(_listener);
        _listener = -1;
    } else { // the queue stays, nobody takes from it
        _acceptor->setEnabled(false);
    }
    _readOnLink = 0;
    _printing.start();
    if (_bytesPerSecond > 0)
        _pace->start();
}

// It reads what its pace allows since it took the link, so that a late tick (a busy machine)
// is made up at the next one and a link takes the same time whatever the load.
void OneLinkPrinter::readSome()
{
    const qint64 allowed = _printing.elapsed() * _bytesPerSecond / 1000 - _readOnLink;
    QByteArray buffer(qMax<qint64>(allowed, 1), Qt::Uninitialized);
    const auto n = ::recv(_link, buffer.data(), size_t(buffer.size()), 0);
    if (n > 0) {
        received.append(buffer.constData(), n);
        _readOnLink += n;
        return;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return;
    if (n == 0)
        ++clientEnds;
    else
        ++resets;
    done();
}

// The link is printed: it is ended, and the printer takes the next one.
void OneLinkPrinter::done()
{
    _pace->stop();
    ::close(_link);
    _link = -1;
    if (_whileBusy == WhileBusy::refuses) {
        listen();
    } else {
        _acceptor->setEnabled(true);
        accept(); // a link already waiting in the queue
    }
}
