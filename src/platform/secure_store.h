#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

// A per-user store of text values. Two kinds: the settings store (QSettings) and the
// operating system's protected storage (QtKeychain). Tests replace either with MemoryStore.
class KeyValueStore
{
public:
    virtual ~KeyValueStore() = default;
    // Yields the text, none when absent; throws AppError when the store fails.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // Throws AppError when the store fails.
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    virtual QString name() const = 0;
};

// QSettings of the organisation/application (registry on Windows, INI elsewhere).
class SettingsStore : public KeyValueStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QString name() const override { return QStringLiteral("configurações"); }
};

// The OS keychain through QtKeychain: Credential Manager on Windows, Secret Service on
// Linux. There is no insecure fallback: when no keychain answers, the call fails.
class KeychainStore : public KeyValueStore
{
public:
    explicit KeychainStore(QString service = QStringLiteral("Tarvico"));
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QString name() const override { return QStringLiteral("armazenamento protegido"); }

private:
    QString _service;
};

// In-memory store for tests; can be told to fail.
class MemoryStore : public KeyValueStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QString name() const override { return QStringLiteral("memória"); }

    QHash<QString, QString> values;
    bool failReads = false;
    bool failWrites = false;
};
