#pragma once
// A network printer on loopback, or what else is found at a printer's address: it keeps every
// byte it reads, and answers and ends each link as its kind does.

#include <QByteArray>
#include <QElapsedTimer>
#include <QMetaType>
#include <QObject>
#include <memory>
#include <vector>

class QSocketNotifier;
class QTimer;

class RecordingPrinter : public QObject
{
public:
    enum class Kind {
        closesOnClientEnd,     // a receipt printer: reads everything, ends the link after the client's end
        statusFirst,           // sends status bytes as it takes the link, then as a receipt printer
        statusAfterJob,        // reads everything; after the client's end sends status bytes, then ends the link
        keepsLinkOpen,         // reads everything and never ends the link
        closesAtOnce,          // takes the link and ends it at once, reading nothing
        answersAtOnceAndCloses, // answers as it takes the link and ends it, reading nothing
        readsALittleAnswersAndCloses, // reads the first bytes, answers as a web server does and ends the link
        silent,                // the system takes the link and nobody ever reads it (a small receive buffer)
        refuses,               // nobody listens at the port: a printer that is switched off
    };

    // `receiveBuffer`: the size of every link's receive buffer, 0 for the system's.
    explicit RecordingPrinter(Kind kind = Kind::closesOnClientEnd, int receiveBuffer = 0);
    ~RecordingPrinter() override;
    int port() const { return _port; }

    // Stops reading, or reads again: what comes meanwhile waits in the system's buffers.
    void setReading(bool reading);
    // Sends status bytes on every link still open.
    void sendStatus();

    QByteArray received;  // every byte read, over every link in turn
    int connections = 0;  // links taken
    int clientEnds = 0;   // links whose client ended its side after what it sent (its end was read)
    int resets = 0;       // links broken by a reset from the client, not by its end
    int closed = 0;       // links over: ended by the printer, or reset

private:
    struct Link;
    void accept();
    void readFrom(Link &link);
    void close(Link &link);

    Kind _kind;
    int _listener = -1;
    int _port = 0;
    bool _reading = true;
    std::unique_ptr<QObject> _acceptor;
    std::vector<std::unique_ptr<Link>> _links;
};

Q_DECLARE_METATYPE(RecordingPrinter::Kind) // a column of data-driven tests

// A listening socket on 127.0.0.1 at `port` (any free one for 0, which `port` is then set to),
// with `backlog` places in its accept queue; `flags` go to socket() beside SOCK_STREAM.
int listenOnLoopback(int &port, int backlog, int flags);

// A receipt printer that serves one link at a time and prints at its own pace: it reads the link
// it took until the client's end, then ends it and takes the next. While it prints it either
// refuses every other link, or leaves them in the smallest accept queue the system has (one
// place: a second link waits there, a third goes unanswered).
class OneLinkPrinter : public QObject
{
public:
    enum class WhileBusy { refuses, queues };

    // `bytesPerSecond` 0: it reads nothing and holds the link it took for good.
    OneLinkPrinter(WhileBusy whileBusy, int bytesPerSecond);
    ~OneLinkPrinter() override;
    int port() const { return _port; }

    QByteArray received; // every byte read, over every link in turn
    int connections = 0; // links taken
    int clientEnds = 0;  // links whose client ended its side after what it sent
    int resets = 0;      // links broken by a reset from the client

private:
    void listen();
    void accept();
    void readSome();
    void done();

    WhileBusy _whileBusy;
    int _bytesPerSecond;
    qint64 _readOnLink = 0;
    QElapsedTimer _printing;
    int _port = 0;
    int _listener = -1;
    int _link = -1;
    std::unique_ptr<QSocketNotifier> _acceptor;
    std::unique_ptr<QTimer> _pace;
};

Q_DECLARE_METATYPE(OneLinkPrinter::WhileBusy)
