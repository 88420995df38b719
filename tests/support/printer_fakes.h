#pragma once
// Doubles of the printing seams: method channels, permissions, the pause clock, the spooler
// and the Bluetooth LE transport. Each records what it was asked in order.

#include "platform/ble_transport.h"
#include "platform/method_channel.h"
#include "platform/pause_clock.h"
#include "platform/permissions.h"
#include "platform/spooler.h"
#include "core/app_error.h"

#include <QStringList>
#include <functional>

// A method channel whose native side is a function of the test.
class FakeMethodChannel : public MethodChannel
{
public:
    struct Call
    {
        QString method;
        QVariant arguments;
    };

    explicit FakeMethodChannel(QString name) : _name(std::move(name)) {}
    QString name() const override { return _name; }
    QCoro::Task<QVariant> invokeMethod(QString method, QVariant arguments) override
    {
        calls.append({method, arguments});
        co_return answer ? answer(method, arguments) : QVariant();
    }

    // Gives the answer of a call, or throws AppError as a failing native side does.
    std::function<QVariant(const QString &method, const QVariant &arguments)> answer;
    QList<Call> calls;

private:
    QString _name;
};

class FakePermissions : public PermissionService
{
public:
    QCoro::Task<bool> request(Permission permission) override
    {
        asked.append(permission);
        co_return !refused.contains(permission);
    }
    QList<Permission> refused;
    QList<Permission> asked;
};

// Writes "pause <ms>" into a shared log and returns at once.
class FakeClock : public PauseClock
{
public:
    explicit FakeClock(QStringList *log) : _log(log) {}
    QCoro::Task<> pause(std::chrono::milliseconds duration) override
    {
        _log->append(QStringLiteral("pause %1").arg(duration.count()));
        co_return;
    }

private:
    QStringList *_log;
};

class FakeSpooler : public RawSpooler
{
public:
    struct Job
    {
        QString printer;
        QByteArray data;
        QString jobName;
    };
    QCoro::Task<QList<PrinterData>> printers() override
    {
        if (!failure.isEmpty())
            throw AppError(failure);
        co_return list;
    }
    QCoro::Task<> writeRaw(QString printerName, QByteArray data, QString jobName) override
    {
        if (!failure.isEmpty())
            throw AppError(failure);
        jobs.append({printerName, data, jobName});
        co_return;
    }
    QList<PrinterData> list;
    QList<Job> jobs;
    QString failure;
};

// Writes "connect <address>" and "write <address> <size> long|short" into a shared log.
class FakeBleTransport : public BleTransport
{
public:
    explicit FakeBleTransport(QStringList *log) : _log(log) {}
    void startScan() override { scanning = true; }
    void stopScan() override { scanning = false; }
    QCoro::Task<bool> connectTo(QString address) override
    {
        _log->append(QStringLiteral("connect ") + address);
        co_return reachable;
    }
    QCoro::Task<> write(QString address, QByteArray data, bool longData) override
    {
        _log->append(QStringLiteral("write %1 %2 %3").arg(address).arg(data.size())
                         .arg(longData ? QStringLiteral("long") : QStringLiteral("short")));
        written += data;
        co_return;
    }
    void found(const PrinterData &printer) { Q_EMIT deviceFound(printer); }

    bool reachable = true;
    bool scanning = false;
    QByteArray written;

private:
    QStringList *_log;
};
