#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariant>
#include <memory>

// A named channel of method calls to a native side of the client (a device plug-in).
// Arguments and answers use the standard encoding of method calls: QVariantMap with text
// keys, QVariantList, QString, bool, numbers, QByteArray; an invalid or null QVariant is none.
class MethodChannel
{
public:
    virtual ~MethodChannel() = default;
    virtual QString name() const = 0;
    // The native side's answer. Throws AppError when the native side fails, or when the
    // channel has no native side on this computer.
    virtual QCoro::Task<QVariant> invokeMethod(QString method, QVariant arguments = {}) = 0;

    // The channel of this name: the one a test installed, else the native side built into
    // this client, else a channel without native side whose every call fails.
    static std::shared_ptr<MethodChannel> named(const QString &name);
    // Tests: installs a channel under its name (null gives the built-in one back).
    static void setForTesting(const QString &name, std::shared_ptr<MethodChannel> channel);
};

// The failure of a call on a channel that has no native side here.
QString missingNativeSideText(const QString &method, const QString &channel);
