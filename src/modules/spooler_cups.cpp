/*
 * Lists the CUPS queues and sends raw bytes to one of them as a single-document job; callers reach
 * both functions through the table at the end. Failures travel in the returned struct, with the
 * text CUPS keeps for its last error, so that text has to be read before another CUPS call
 * replaces it.
 */
#include "modules/spooler_cups.h"

#include <cups/cups.h>

namespace {

QString cupsError()
{
    return QString::fromUtf8(cupsLastErrorString());
}

CupsSpooler::Listing list()
{
    CupsSpooler::Listing outcome;
    cups_dest_t *dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    // No queues at all is also a valid answer: only a status above the successful ones turns a
    // zero count into an error.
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
        outcome.printers.append(d);
    }
    // The printers hold their own QString copies, so the array they were read from can go.
    cupsFreeDests(count, dests);
    return outcome;
}

CupsSpooler::Written writeRaw(const QString &printer, const QByteArray &data, const QString &job)
{
    CupsSpooler::Written outcome;
    const QByteArray name = printer.toUtf8();
    const QByteArray title = job.toUtf8();
    const int jobId = cupsCreateJob(CUPS_HTTP_DEFAULT, name.constData(), title.constData(), 0, nullptr);
    if (jobId == 0) {
        outcome.error = cupsError();
        return outcome;
    }
    // Each step runs only if the one before it succeeded, so `ok` ends true only when the whole
    // document was accepted.
    bool ok = cupsStartDocument(CUPS_HTTP_DEFAULT, name.constData(), jobId, title.constData(), CUPS_FORMAT_RAW, 1)
        == HTTP_STATUS_CONTINUE;
    if (ok)
        ok = cupsWriteRequestData(CUPS_HTTP_DEFAULT, data.constData(), size_t(data.size())) == HTTP_STATUS_CONTINUE;
    if (ok)
        ok = cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData()) == IPP_STATUS_OK;
    if (!ok) {
        // Read before the cancel, which sets a last error of its own.
        outcome.error = cupsError();
        cupsCancelJob2(CUPS_HTTP_DEFAULT, name.constData(), jobId, 0);
        return outcome;
    }
    outcome.ok = true;
    return outcome;
}

} // namespace

const CupsSpooler::Table tarvico_spooler_cups = {Modules::abi, &list, &writeRaw};
