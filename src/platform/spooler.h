#pragma once

#include "models/impressora.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <memory>

// The operating system's print spooler, used for printers attached by USB: the spooler
// owns the device and its driver, and takes our bytes untouched as a raw job. Windows: the
// winspool API; elsewhere CUPS. The blocking calls run on a worker thread.
class RawSpooler
{
public:
    virtual ~RawSpooler() = default;
    // The spooler's printers, as the thermal-printer service describes them. Throws AppError
    // when the spooler cannot be asked.
    virtual QCoro::Task<QList<PrinterData>> printers() = 0;
    // Sends the bytes as one raw job to the printer of that name; completes when the spooler
    // holds the whole job. Throws AppError when the job was not accepted.
    virtual QCoro::Task<> writeRaw(QString printerName, QByteArray data, QString jobName) = 0;

    // The spooler of this computer.
    static std::shared_ptr<RawSpooler> system();
};
