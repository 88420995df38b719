#include "platform/spooler.h"

#include "core/app_error.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#ifdef Q_OS_WIN
#include "platform/spooler_win.h"
#else
#include "modules/spooler_cups.h"
#include "platform/modules.h"
#endif

namespace {

// What a worker thread hands back: exceptions do not cross QFuture.
template<typename T>
struct Outcome
{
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
    outcome.value = WinSpool::writeRaw(printer.toStdWString(), data.toStdString(), job.toStdWString(), error);
    if (!outcome.value)
        outcome.error = QString::fromStdWString(error);
    return outcome;
}

#else

// CUPS is reached through its module, loaded on the first use of the spooler.
const CupsSpooler::Table *cups(QString &error)
{
    return Modules::table<CupsSpooler::Table>("spooler_cups", "tarvico_spooler_cups", &error);
}

Outcome<QList<PrinterData>> listSpooler()
{
    Outcome<QList<PrinterData>> outcome;
    const auto *table = cups(outcome.error);
    if (!table)
        return outcome;
    auto listing = table->list();
    outcome.value = std::move(listing.printers);
    outcome.error = std::move(listing.error);
    return outcome;
}

Outcome<bool> writeSpooler(const QString &printer, const QByteArray &data, const QString &job)
{
    Outcome<bool> outcome;
    const auto *table = cups(outcome.error);
    if (!table)
        return outcome;
    auto written = table->writeRaw(printer, data, job);
    outcome.value = written.ok;
    outcome.error = std::move(written.error);
    return outcome;
}

#endif

class SystemSpooler : public RawSpooler
{
public:
    QCoro::Task<QList<PrinterData>> printers() override
    {
        const auto outcome = co_await QtConcurrent::run(listSpooler);
        if (!outcome.error.isEmpty())
            throw AppError(QStringLiteral("Erro ao listar as impressoras do sistema: ") + outcome.error);
        co_return outcome.value;
    }

    QCoro::Task<> writeRaw(QString printerName, QByteArray data, QString jobName) override
    {
        if (printerName.isEmpty())
            throw AppError(QStringLiteral("Impressora USB sem nome no sistema de impressão."));
        const auto outcome = co_await QtConcurrent::run(writeSpooler, printerName, data, jobName);
        if (!outcome.value)
            throw AppError(QStringLiteral("Erro ao imprimir em \"%1\": %2").arg(printerName, outcome.error));
    }
};

} // namespace

std::shared_ptr<RawSpooler> RawSpooler::system()
{
    static const auto spooler = std::make_shared<SystemSpooler>();
    return spooler;
}
