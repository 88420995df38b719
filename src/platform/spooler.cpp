#include "platform/spooler.h"

#include "core/app_error.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#ifdef Q_OS_WIN
#include "platform/spooler_win.h"
#else
#include <cups/cups.h>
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

QString cupsError()
{
    return QString::fromUtf8(cupsLastErrorString());
}

Outcome<QList<PrinterData>> listSpooler()
{
    Outcome<QList<PrinterData>> outcome;
    cups_dest_t *dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    if (count == 0 && cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
        outcome.error = cupsError();
        return outcome;
    }
    for (int i = 0; i < count; ++i) {
        const cups_dest_t &dest = dests[i];
        if (dest.instance)
            continue; // an instance is the same queue with other options
        const auto option = [&](const char *name) {
            return QString::fromUtf8(cupsGetOption(name, dest.num_options, dest.options));
        };
        PrinterData d;
        d.name = QString::fromUtf8(dest.name);
        d.address = option("device-uri");
        d.vendorId = option("printer-make-and-model");
        d.productId = option("device-uri");
        d.connectionType = ConnectionTypeImpressora::usb;
        d.isConnected = option("printer-state") != QLatin1String("5"); // 5: stopped
        outcome.value.append(d);
    }
    cupsFreeDests(count, dests);
    return outcome;
}

Outcome<bool> writeSpooler(const QString &printer, const QByteArray &data, const QString &job)
{
    Outcome<bool> outcome;
    const QByteArray name = printer.toUtf8();
    const QByteArray title = job.toUtf8();
    const int jobId = cupsCreateJob(CUPS_HTTP_DEFAULT, name.constData(), title.constData(), 0, nullptr);
    if (jobId == 0) {
        outcome.error = cupsError();
        return outcome;
    }
    bool ok = cupsStartDocument(CUPS_HTTP_DEFAULT, name.constData(), jobId, title.constData(), CUPS_FORMAT_RAW, 1)
        == HTTP_STATUS_CONTINUE;
    if (ok)
        ok = cupsWriteRequestData(CUPS_HTTP_DEFAULT, data.constData(), size_t(data.size())) == HTTP_STATUS_CONTINUE;
    if (ok)
        ok = cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData()) == IPP_STATUS_OK;
    if (!ok) {
        outcome.error = cupsError();
        cupsCancelJob2(CUPS_HTTP_DEFAULT, name.constData(), jobId, 0);
        return outcome;
    }
    outcome.value = true;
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
