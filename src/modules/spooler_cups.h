#pragma once

#include "models/impressora.h"
#include "modules/module_entry.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The CUPS half of the print spooler (platform/spooler.cpp), module "spooler_cups". Blocking
// calls, made on a worker thread; failures come back as CUPS's own text, never as exceptions.
namespace CupsSpooler {

struct Listing
{
    QList<PrinterData> printers;
    QString error; // empty when CUPS answered
};

struct Written
{
    bool ok = false;
    QString error;
};

struct Table
{
    int abi;
    Listing (*list)();
    Written (*writeRaw)(const QString &printer, const QByteArray &data, const QString &job);
};

} // namespace CupsSpooler

TARVICO_MODULE_ENTRY const CupsSpooler::Table tarvico_spooler_cups;
