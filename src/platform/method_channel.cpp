/*
 * Finds the object that answers method calls for a channel name. A lookup tries the channels
 * installed by tests, then the built-in ones, which are made on first request and kept, so later
 * lookups of a name share one object. The two maps are separate: removing a test channel uncovers
 * the built-in one with its state intact.
 */
#include "platform/method_channel.h"

#include "platform/bluetooth_serial_channel.h"
#include "core/app_error.h"

#include <QHash>

QString missingNativeSideText(const QString &method, const QString &channel)
{
    return QStringLiteral("Nenhuma implementação nativa para o método \"%1\" no canal \"%2\" neste computador.")
        .arg(method, channel);
}

namespace {

class MissingNativeSide : public MethodChannel
{
public:
    explicit MissingNativeSide(QString name) : _name(std::move(name)) {}
    QString name() const override { return _name; }
    QCoro::Task<QVariant> invokeMethod(QString method, QVariant) override
    {
        // The co_return below is never reached, but it makes this function a coroutine: the error
        // is kept in the task and rises where the caller awaits it.
        throw AppError(missingNativeSideText(method, _name));
        co_return QVariant();
    }

private:
    QString _name;
};

QHash<QString, std::shared_ptr<MethodChannel>> &installed()
{
    static QHash<QString, std::shared_ptr<MethodChannel>> channels;
    return channels;
}

// Native sides live for the whole run: they keep their links open between calls.
QHash<QString, std::shared_ptr<MethodChannel>> &builtIn()
{
    static QHash<QString, std::shared_ptr<MethodChannel>> channels;
    return channels;
}

std::shared_ptr<MethodChannel> makeBuiltIn(const QString &name)
{
    if (name == BluetoothSerialChannel::channelName())
        return std::make_shared<BluetoothSerialChannel>();
    return std::make_shared<MissingNativeSide>(name);
}

} // namespace

std::shared_ptr<MethodChannel> MethodChannel::named(const QString &name)
{
    // value() gives a null pointer for a name that is not installed, which falls through to the
    // built-in side.
    if (auto channel = installed().value(name))
        return channel;
    auto &natives = builtIn();
    auto it = natives.find(name);
    if (it == natives.end())
        it = natives.insert(name, makeBuiltIn(name));
    return *it;
}

void MethodChannel::setForTesting(const QString &name, std::shared_ptr<MethodChannel> channel)
{
    if (channel)
        installed().insert(name, std::move(channel));
    else
        installed().remove(name);
}
