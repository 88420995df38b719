/*
 * Lists the system's printers and sends them raw jobs, with the blocking work done on a worker
 * thread. The free functions run on that thread and hand back an Outcome; the SystemSpooler
 * coroutines wait for it and turn a failure into an AppError on the caller's side. Windows goes
 * through WinSpool, other systems through the optional facilities plugin, which is fetched before
 * the worker starts, so a plugin that cannot be had throws without any work being queued.
 */
#include "platform/spooler.h"

#include "core/app_error.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#ifdef Q_OS_WIN
#include "platform/spooler_win.h"
#else
#include "platform/optional_facilities.h"
#endif

namespace {

// What a worker thread hands back: exceptions do not cross QFuture.
template<typename T>
struct Outcome
{
    // Value-initialised, so a bool starts false and a list empty: a write counts as failed until
    // it is reported as done.
    T value{};
    QString error;
};

#ifdef Q_OS_WIN

Outcome<QList<PrinterData>> listSpooler()
{
    Outcome<QList<PrinterData>> outcome;
    std::vector<WinSpool::Printer> found;
    std::wstring error;
    if (!WinSpool::listPrinters(found, error)) {
        outcome.error = QString::fromStdWString(error);
        return outcome;
    }
    for (const auto &p : found) {
        PrinterData d;
        d.name = QString::fromStdWString(p.name);
        d.address = QString::fromStdWString(p.port);
        d.vendorId = QString::fromStdWString(p.driver);
        // The spooler gives no product number, so the port stands in for it, as the driver name
        // does for the vendor.
        d.productId = QString::fromStdWString(p.port);
        d.connectionType = ConnectionTypeImpressora::usb;
        d.isConnected = !p.offline;
        outcome.value.append(d);
    }
    return outcome;
}

Outcome<bool> writeSpooler(const QString &printer, const QByteArray &data, const QString &job)
{
    Outcome<bool> outcome;
    std::wstring error;
    // toStdString copies by length, so zero bytes inside the raw data survive. The message is
    // taken over only on failure.
    outcome.value = WinSpool::writeRaw(printer.toStdWString(), data.toStdString(), job.toStdWString(), error);
    if (!outcome.value)
        outcome.error = QString::fromStdWString(error);
    return outcome;
}

#else

// CUPS is one of the optional facilities, a plugin loaded with the spooler's first use.
Outcome<QList<PrinterData>> listSpooler(OptionalFacilities *facilities)
{
    Outcome<QList<PrinterData>> outcome;
    // The call writes its message straight into the outcome, where printers() looks for it after
    // the wait.
    for (const auto &queue : facilities->spoolerQueues(&outcome.error)) {
        PrinterData d;
        d.name = queue.name;
        d.address = queue.deviceUri;
        d.vendorId = queue.makeAndModel;
        d.productId = queue.deviceUri;
        d.connectionType = ConnectionTypeImpressora::usb;
        d.isConnected = !queue.stopped;
        outcome.value.append(d);
    }
    return outcome;
}

Outcome<bool> writeSpooler(OptionalFacilities *facilities, const QString &printer, const QByteArray &data, const QString &job)
{
    Outcome<bool> outcome;
    outcome.value = facilities->writeRawJob(printer, data, job, &outcome.error);
    return outcome;
}

#endif

// Holds no state of its own, so one object can serve all callers.
class SystemSpooler : public RawSpooler
{
public:
    QCoro::Task<QList<PrinterData>> printers() override
    {
#ifdef Q_OS_WIN
        const auto outcome = co_await QtConcurrent::run(listSpooler);
#else
        QString error;
        OptionalFacilities *facilities = OptionalFacilitiesPlugin::get(&error);
        if (!facilities)
            throw AppError(QStringLiteral("Erro ao listar as impressoras do sistema: ") + error);
        const auto outcome = co_await QtConcurrent::run(listSpooler, facilities);
#endif
        // The message alone marks a failure: an empty list without one means there are no printers
        // and is returned as such.
        if (!outcome.error.isEmpty())
            throw AppError(QStringLiteral("Erro ao listar as impressoras do sistema: ") + outcome.error);
        co_return outcome.value;
    }

    QCoro::Task<> writeRaw(QString printerName, QByteArray data, QString jobName) override
    {
        // Checked before any work starts, because the name is the only thing that picks the queue.
        if (printerName.isEmpty())
            throw AppError(QStringLiteral("Impressora USB sem nome no sistema de impressão."));
#ifdef Q_OS_WIN
        const auto outcome = co_await QtConcurrent::run(writeSpooler, printerName, data, jobName);
#else
        QString error;
        OptionalFacilities *facilities = OptionalFacilitiesPlugin::get(&error);
        if (!facilities)
            throw AppError(QStringLiteral("Erro ao imprimir em \"%1\": %2").arg(printerName, error));
        // QtConcurrent::run copies the name, data and job title for the worker, which therefore
        // holds no references into this coroutine.
        const auto outcome = co_await QtConcurrent::run(writeSpooler, facilities, printerName, data, jobName);
#endif
        // Here the flag decides, not the message, so a refused job throws even when no text came
        // with it.
        if (!outcome.value)
            throw AppError(QStringLiteral("Erro ao imprimir em \"%1\": %2").arg(printerName, outcome.error));
    }
};

} // namespace

std::shared_ptr<RawSpooler> RawSpooler::system()
{
    // Made on the first call and kept until the program ends; later calls share it.
    static const auto spooler = std::make_shared<SystemSpooler>();
    return spooler;
}
