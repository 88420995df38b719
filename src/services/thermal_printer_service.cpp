#include "services/thermal_printer_service.h"

#include "platform/ble_transport.h"
#include "platform/signal_race.h"
#include "platform/socket_end.h"
#include "platform/spooler.h"
#include "core/app_error.h"
#include "services/error_guard.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <map>
#include <optional>
#include <set>

namespace {
// The spooler shows this as the document's name in its queue.
const QString jobName = QStringLiteral("Tarvico");
} // namespace

// ---- network -------------------------------------------------------------------------------

namespace {
// The outcome of the race, none at the time-out. The time-out decides through the race itself, so
// the waiting coroutine is resumed once: a signal's resumption queued just before a time-out of
// its own would reach a wait already over.
QCoro::Task<std::optional<int>> outcomeOf(SignalRace &race, std::chrono::milliseconds timeout)
{
    constexpr int timedOut = -1;
    QTimer timer;
    timer.setSingleShot(true);
    race.on(&timer, &QTimer::timeout, timedOut);
    timer.start(timeout);
    const auto outcome = co_await race.wait(std::chrono::milliseconds(-1));
    co_return outcome == timedOut ? std::nullopt : outcome;
}
} // namespace

// What the process knows of one network printer: the links to it let go of and still ending,
// the documents on their way to it in the order they were handed to it, and whether it serves
// one link at a time. Many receipt printers do: while they print what came over one link, they
// refuse another, leave it unanswered in their queue, or stop listening, which makes the system
// reset every link still waiting in their queue, its bytes thrown away.
class NetworkPrinterLine : public QObject
{
    Q_OBJECT
public:
    // A document sent over a link opened beside another still ending: the printer may yet throw
    // it away, so it is kept until its link ends, to be sent again.
    struct Document
    {
        QByteArray bytes;
        quint64 print = 0; // the connection that printed it
        int number = 0;    // its place in that print
        quint64 order = 0;
        int sends = 1;
        std::chrono::milliseconds timeout{0};
    };

    static NetworkPrinterLine &to(const QString &ip, int port)
    {
        static QHash<QString, NetworkPrinterLine *> lines; // each lives as long as the process
        auto *&line = lines[QStringLiteral("%1:%2").arg(ip).arg(port)];
        if (!line)
            line = new NetworkPrinterLine(ip, port);
        return *line;
    }

    // A place in the order of the documents to this printer; given back once the document was
    // handed over, or failed.
    quint64 takePlace()
    {
        _waiting.insert(_next);
        return _next++;
    }
    void givePlaceBack(quint64 order)
    {
        _waiting.erase(order);
        Q_EMIT changed();
    }
    bool firstInLine(quint64 order) const { return _waiting.empty() || *_waiting.begin() >= order; }

    bool anyEnding()
    {
        _ending.removeIf([](const QPointer<QObject> &link) { return !link; });
        return !_ending.isEmpty();
    }

    // Learnt from a refusal, an unanswered link or a link thrown away while another was ending;
    // kept while links to it are ending and for a time-out after the last one ended.
    void learnOneLinkAtATime() { _oneLinkAtATime = true; }
    bool servesOneLinkAtATime(std::chrono::milliseconds timeout)
    {
        if (_oneLinkAtATime && !anyEnding() && !endedWithin(timeout))
            _oneLinkAtATime = false;
        return _oneLinkAtATime;
    }
    bool endedWithin(std::chrono::milliseconds timeout) const
    {
        return _lastEnd.isValid() && _lastEnd.elapsed() < timeout.count();
    }

    void letGo(std::intptr_t descriptor, std::optional<Document> document, std::chrono::milliseconds timeout);

    // The first document of this print that the printer threw away and did not take when it was
    // sent again.
    std::optional<int> thrownAway(quint64 print) const
    {
        const auto lost = _thrownAway.find(print);
        return lost == _thrownAway.end() ? std::nullopt : std::optional<int>(lost->second);
    }

    // Until something changes for this printer (a link ended, a document handed over), at most
    // for `timeout`.
    QCoro::Task<> change(std::chrono::milliseconds timeout)
    {
        SignalRace race;
        race.on(this, &NetworkPrinterLine::changed, 0);
        co_await outcomeOf(race, timeout);
    }

    const QString ip;
    const int port;

Q_SIGNALS:
    void changed();

private:
    NetworkPrinterLine(QString ip, int port) : ip(std::move(ip)), port(port) {}
    void ended(QObject *link, SocketEnd::State state, std::optional<Document> document);
    QCoro::Task<> sendAgain(Document document);

    std::set<quint64> _waiting;
    quint64 _next = 0;
    QList<QPointer<QObject>> _ending;
    QElapsedTimer _lastEnd;
    bool _oneLinkAtATime = false;
    std::map<quint64, int> _thrownAway;
};

// Lets go of a link whose every byte was handed over, without making the print wait for it. The
// sending half is ended, so the printer reads the whole ticket and then that end; the link stays
// open, whatever the printer sends read and dropped, until the printer ends it in turn or the
// time-out passes. Closing it earlier, or with bytes unread, would have the system reset the link
// and throw away what the printer has not taken yet. The link is watched on a descriptor of its
// own, which tells a clean end from a reset.
void NetworkPrinterLine::letGo(std::intptr_t descriptor, std::optional<Document> document,
                               std::chrono::milliseconds timeout)
{
    auto *link = new QObject(QCoreApplication::instance()); // so that it goes with the application at the latest
    auto *notifier = new QSocketNotifier(qintptr(descriptor), QSocketNotifier::Read, link);
    auto over = std::make_shared<bool>(false);
    auto finish = [this, link, notifier, descriptor, document, over](SocketEnd::State state) {
        if (std::exchange(*over, true))
            return;
        notifier->setEnabled(false);
        SocketEnd::close(descriptor);
        ended(link, state, document);
    };
    QObject::connect(notifier, &QSocketNotifier::activated, link, [finish, descriptor] {
        if (const auto state = SocketEnd::drain(descriptor); state != SocketEnd::State::open)
            finish(state);
    });
    QTimer::singleShot(timeout, link, [finish, descriptor] {
        SocketEnd::discardReceived(descriptor);
        finish(SocketEnd::State::ended);
    });
    _ending.append(link);
}

void NetworkPrinterLine::ended(QObject *link, SocketEnd::State state, std::optional<Document> document)
{
    _ending.removeAll(link);
    link->deleteLater();
    _lastEnd.start();
    // A reset of a link opened beside another: the printer left it in its queue and threw it away
    // when it stopped listening to print the other. It is sent again in its place in the order,
    // once the printer takes links again; a peer that keeps resetting gets it a few times only.
    if (state == SocketEnd::State::broken && document && !document->bytes.isEmpty()) {
        learnOneLinkAtATime();
        if (document->sends < 3) {
            _waiting.insert(document->order);
            launch(sendAgain(*std::move(document)));
        } else {
            _thrownAway.emplace(document->print, document->number);
        }
    }
    Q_EMIT changed();
}

QCoro::Task<> NetworkPrinterLine::sendAgain(Document document)
{
    NetworkPrinterConnection again(ip, port, document.timeout);
    const bool sent = co_await again.sendAgain(document.bytes, document.print, document.number, document.order,
                                               document.sends + 1);
    if (!sent) {
        _thrownAway.emplace(document.print, document.number);
        qWarning().noquote() << QStringLiteral("A impressora %1:%2 não recebeu o %3º documento.")
                                    .arg(ip).arg(port).arg(document.number);
    }
    givePlaceBack(document.order);
}

namespace {
std::atomic<quint64> prints{0};
constexpr std::chrono::milliseconds firstPause{10}, longestPause{250};
} // namespace

NetworkPrinterConnection::NetworkPrinterConnection(QString ip, int port, std::chrono::milliseconds timeout)
    : _ip(std::move(ip)), _port(port), _timeout(timeout), _print(++prints)
{
}

NetworkPrinterConnection::~NetworkPrinterConnection() = default;

QCoro::Task<bool> NetworkPrinterConnection::connect()
{
    if (_socket && _socket->state() == QAbstractSocket::ConnectedState)
        co_return true;
    if (_port < 1 || _port > 65535)
        co_return false;
    auto &line = NetworkPrinterLine::to(_ip, _port);
    const quint64 order = line.takePlace();
    const bool connected = co_await open(order);
    line.givePlaceBack(order);
    co_return connected;
}

// Opens a link for the document in place `order`. A printer that still prints what came over a
// link before this one may refuse this one or leave it unanswered: then it is known to serve one
// link at a time, gets no link while one to it is still ending, and is tried again when the last
// one ends, for a time-out from then while it refuses, as it may listen again a moment later.
// Every wait is for an event that comes within a time-out: a link ends by its own, and each
// document before this one is handed over or fails within its own.
QCoro::Task<bool> NetworkPrinterConnection::open(quint64 order)
{
    auto &line = NetworkPrinterLine::to(_ip, _port);
    auto pause = firstPause;
    for (;;) {
        while (!line.firstInLine(order))
            co_await line.change(_timeout);
        if (line.thrownAway(_print)) // a document before it in this print did not reach the printer
            co_return false;
        if (line.servesOneLinkAtATime(_timeout) && line.anyEnding()) {
            while (line.anyEnding())
                co_await line.change(_timeout);
            continue;
        }
        const bool busy = line.anyEnding();
        if (_socket) // a try before, or a link that broke: gone once the event loop has it back
            _socket.release()->deleteLater();
        _socket = std::make_unique<QTcpSocket>();
        QTcpSocket *socket = _socket.get();
        // Receipt printers send status bytes of their own accord (on connecting, after a job,
        // when the paper runs out): they tell nothing about the ticket, and are read and dropped.
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
        // A refused connection fails at once; one that goes unanswered, at the time-out.
        std::optional<int> outcome;
        {
            SignalRace race;
            race.on(socket, &QTcpSocket::connected, 0);
            race.on(socket, &QTcpSocket::errorOccurred, 1);
            socket->connectToHost(_ip, quint16(_port));
            outcome = co_await outcomeOf(race, _timeout);
        }
        // Unanswered while a link before it is ending: the printer may answer once that one ends.
        while (!outcome && line.anyEnding()) {
            SignalRace race;
            race.on(socket, &QTcpSocket::connected, 0);
            race.on(socket, &QTcpSocket::errorOccurred, 1);
            race.on(&line, &NetworkPrinterLine::changed, 2);
            if (socket->state() == QAbstractSocket::ConnectedState) {
                outcome = 0;
                break;
            }
            const auto step = co_await outcomeOf(race, _timeout);
            if (step && *step != 2)
                outcome = step;
        }
        if (!outcome && socket->state() == QAbstractSocket::ConnectedState)
            outcome = 0;
        if (outcome == 0) {
            _beside = busy || line.anyEnding();
            _order = order;
            co_return true;
        }
        if (_socket.get() != socket) // the link was let go of meanwhile
            co_return false;
        const bool refused = outcome == 1 && socket->error() == QAbstractSocket::ConnectionRefusedError;
        socket->abort();
        if (outcome == 1 && !refused)
            co_return false;
        if (busy || line.anyEnding()) {
            line.learnOneLinkAtATime();
            continue;
        }
        if (!line.servesOneLinkAtATime(_timeout) || !line.endedWithin(_timeout))
            co_return false;
        co_await line.change(pause);
        pause = std::min(pause * 2, longestPause);
    }
}

QCoro::Task<> NetworkPrinterConnection::printTicket(QByteArray bytes)
{
    const int number = ++_documents;
    const bool sent = co_await send(bytes, number, 1);
    if (!sent)
        throw AppError(QStringLiteral("Não foi possível conectar à impressora %1:%2.").arg(_ip).arg(_port));
}

QCoro::Task<bool> NetworkPrinterConnection::sendAgain(QByteArray bytes, quint64 print, int number, quint64 order,
                                                      int sends)
{
    _print = print;
    const bool opened = co_await open(order);
    if (!opened)
        co_return false;
    try {
        const bool sent = co_await send(bytes, number, sends);
        co_return sent;
    } catch (const AppError &e) {
        qWarning().noquote() << e.message();
        co_return false;
    }
}

// Writes the document over the open link, opening one first, and lets the link go once the
// system has taken its every byte. False when the printer cannot be reached.
QCoro::Task<bool> NetworkPrinterConnection::send(QByteArray bytes, int number, int sends)
{
    const auto falhaEnvio = [this](const QString &error) {
        return AppError(QStringLiteral("Erro ao enviar à impressora %1:%2: %3").arg(_ip).arg(_port).arg(error));
    };
    auto &line = NetworkPrinterLine::to(_ip, _port);
    const auto throwIfThrownAway = [&] {
        if (const auto lost = line.thrownAway(_print)) {
            if (_socket)
                _socket->abort();
            throw falhaEnvio(QStringLiteral("o %1º documento não chegou à impressora").arg(*lost));
        }
    };
    for (;; ++sends) {
        throwIfThrownAway();
        const bool conectado = co_await connect();
        if (!conectado) {
            throwIfThrownAway();
            co_return false;
        }
        // A document before this one thrown away, and not taken when sent again, fails the print
        // before anything comes after it.
        throwIfThrownAway();
        QTcpSocket *socket = _socket.get();

        // The ticket is handed over once the system has taken its every byte; the printer reads
        // them at its own pace, and the print does not wait for it.
        qint64 entregues = 0;
        QObject contagem;
        QObject::connect(socket, &QTcpSocket::bytesWritten, &contagem, [&entregues](qint64 n) { entregues += n; });
        const auto entregue = [&] {
            return entregues >= bytes.size()
                || (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() == 0);
        };
        if (socket->write(bytes) != bytes.size()) {
            const QString error = socket->errorString();
            socket->abort();
            throw falhaEnvio(error);
        }
        // Every wait is for an event that comes in any case: bytes taken, the link ended, or the
        // time-out of a printer that takes nothing more.
        while (!entregue() && socket->state() != QAbstractSocket::UnconnectedState) {
            SignalRace progresso;
            progresso.on(socket, &QTcpSocket::bytesWritten, 0);
            progresso.on(socket, &QTcpSocket::disconnected, 1);
            progresso.on(socket, &QTcpSocket::errorOccurred, 1);
            const auto resultado = co_await progresso.wait(_timeout);
            if (!resultado) {
                socket->abort();
                throw falhaEnvio(QStringLiteral("a impressora não recebeu os dados a tempo"));
            }
        }
        if (!entregue()) { // the link broke before the whole ticket was taken
            const QString error = socket->errorString();
            socket->abort();
            // Opened beside another link, it was thrown away from the printer's queue: sent again.
            if (_beside && sends < 3) {
                line.learnOneLinkAtATime();
                continue;
            }
            throw falhaEnvio(error);
        }
        letGo(_beside ? &bytes : nullptr, number, sends);
        co_return true;
    }
}

QCoro::Task<> NetworkPrinterConnection::disconnect()
{
    if (_socket && _socket->state() != QAbstractSocket::UnconnectedState)
        letGo(nullptr, _documents, 1);
    _socket.reset();
    co_return;
}

void NetworkPrinterConnection::letGo(const QByteArray *document, int number, int sends)
{
    std::unique_ptr<QTcpSocket> link = std::move(_socket);
    if (link->state() != QAbstractSocket::ConnectedState) {
        link.release()->deleteLater();
        return;
    }
    const auto descriptor = link->socketDescriptor();
    SocketEnd::endSending(descriptor);
    const auto own = SocketEnd::duplicate(descriptor);
    if (own < 0) { // no descriptor of its own: the socket ends the link after its bytes
        QTcpSocket *socket = link.release();
        socket->setParent(QCoreApplication::instance());
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(_timeout, socket, [socket] {
            socket->readAll();
            SocketEnd::discardReceived(socket->socketDescriptor());
            socket->disconnectFromHost();
            socket->deleteLater();
        });
        return;
    }
    link->abort(); // closes its descriptor only: the link lives on in `own`
    link.release()->deleteLater(); // the print may be running inside one of its signals
    std::optional<NetworkPrinterLine::Document> kept;
    if (document)
        kept = NetworkPrinterLine::Document{*document, _print, number, _order, sends, _timeout};
    NetworkPrinterLine::to(_ip, _port).letGo(own, std::move(kept), _timeout);
}

// ---- the service ---------------------------------------------------------------------------

ThermalPrinterService::ThermalPrinterService() = default;

ThermalPrinterService &ThermalPrinterService::instance()
{
    static ThermalPrinterService *service = new ThermalPrinterService; // lives as long as the process
    return *service;
}

RawSpooler &ThermalPrinterService::spooler()
{
    if (!_spooler)
        _spooler = RawSpooler::system();
    return *_spooler;
}

BleTransport &ThermalPrinterService::ble()
{
    if (!_ble) {
        _ble = makeQtBleTransport();
        _bleFound = QObject::connect(_ble.get(), &BleTransport::deviceFound, this,
                                     &ThermalPrinterService::bleDeviceFound);
    }
    return *_ble;
}

void ThermalPrinterService::setSpooler(std::shared_ptr<RawSpooler> spooler)
{
    _spooler = std::move(spooler);
}

void ThermalPrinterService::setBleTransport(std::shared_ptr<BleTransport> transport)
{
    QObject::disconnect(_bleFound);
    _ble = std::move(transport);
    if (_ble)
        _bleFound = QObject::connect(_ble.get(), &BleTransport::deviceFound, this,
                                     &ThermalPrinterService::bleDeviceFound);
}

void ThermalPrinterService::resetForTesting()
{
    if (_ble)
        _ble->stopScan();
    setSpooler(nullptr);
    setBleTransport(nullptr);
    _usb.clear();
    _bluetooth.clear();
    _searched = false;
}

QList<PrinterData> ThermalPrinterService::printers() const
{
    return _usb + _bluetooth;
}

void ThermalPrinterService::publish()
{
    _searched = true;
    Q_EMIT printersChanged(printers());
}

void ThermalPrinterService::bleDeviceFound(const PrinterData &printer)
{
    for (auto &known : _bluetooth) {
        if (known.address == printer.address) {
            known = printer;
            publish();
            return;
        }
    }
    _bluetooth.append(printer);
    publish();
}

QCoro::Task<> ThermalPrinterService::getPrinters(QList<ConnectionTypeImpressora> connectionTypes)
{
    if (connectionTypes.contains(ConnectionTypeImpressora::usb)) {
        _usb = co_await spooler().printers();
        publish();
    }
    if (connectionTypes.contains(ConnectionTypeImpressora::bluetooth)) {
        _bluetooth.clear();
        publish();
        ble().startScan();
    }
}

void ThermalPrinterService::stopScan()
{
    if (_ble)
        _ble->stopScan();
}

QMetaObject::Connection ThermalPrinterService::subscribe(QObject *context,
                                                         std::function<void(const QList<PrinterData> &)> receiver)
{
    if (_searched)
        receiver(printers());
    return QObject::connect(this, &ThermalPrinterService::printersChanged, context, receiver);
}

QCoro::Task<bool> ThermalPrinterService::connectPrinter(PrinterData printer)
{
    if (printer.connectionType == ConnectionTypeImpressora::bluetooth)
        co_return co_await ble().connectTo(printer.address);
    co_return printer.connectionType == ConnectionTypeImpressora::usb;
}

QCoro::Task<> ThermalPrinterService::printData(PrinterData printer, QByteArray bytes, bool longData)
{
    switch (printer.connectionType) {
    case ConnectionTypeImpressora::usb:
        co_await spooler().writeRaw(printer.name, bytes, jobName);
        co_return;
    case ConnectionTypeImpressora::bluetooth:
        co_await ble().write(printer.address, bytes, longData);
        co_return;
    default:
        throw AppError(QStringLiteral("Tipo de impressora não suportado"));
    }
}

#include "thermal_printer_service.moc"
