/*
 * Feeds one test-owned record into each of two platform seams: a factory that makes monitors tied
 * to the current FakeNetwork, and a notification backend that writes into a FakeNotifications.
 * Each install replaces the record of the previous one, so references from an earlier install
 * dangle.
 */
#include "fakes_home.h"

#include "core/app_error.h"

namespace TestSupport {

namespace {

class FakeMonitor final : public Connectivity
{
public:
    explicit FakeMonitor(FakeNetwork *network) : _network(network)
    {
        connect(network, &FakeNetwork::reported, this, &Connectivity::connectivityChanged);
        network->live++;
    }
    ~FakeMonitor() override
    {
        if (_network)
            _network->live--;
    }
    QCoro::Task<ConnectivityReport> checkConnectivity() override
    {
        // A monitor may outlive its network, which a new install deletes; the guarded pointer is
        // then null and a default report is returned.
        co_return _network ? _network->current : ConnectivityReport{};
    }

private:
    QPointer<FakeNetwork> _network;
};

class FakeBackend final : public NotificationBackend
{
public:
    explicit FakeBackend(FakeNotifications *record) : _record(record) {}
    QCoro::Task<> initialize(NotificationIdentity identity) override
    {
        _record->initializeCalls++;
        _record->identities.append(identity);
        co_return;
    }
    QCoro::Task<> show(NotificationToast toast) override
    {
        // Thrown before the append, so a refused toast is not recorded. Initialization ignores
        // this flag.
        if (_record->refuse)
            throw AppError(QStringLiteral("facility refused"));
        _record->toasts.append(toast);
        co_return;
    }

private:
    FakeNotifications *_record;
};

} // namespace

void FakeNetwork::report(const ConnectivityReport &r)
{
    // Stored before the signal, so a listener that checks again at once gets the new report.
    current = r;
    Q_EMIT reported(r);
}

FakeNetwork &installFakeNetwork(ConnectivityReport initial)
{
    static FakeNetwork *network = nullptr;
    delete network;
    network = new FakeNetwork();
    network->current = std::move(initial);
    // The factory captures this pointer by value and must be replaced before it is called again
    // after the delete above.
    auto *n = network;
    setConnectivityFactory([n] {
        n->monitorsMade++;
        return std::unique_ptr<Connectivity>(new FakeMonitor(n));
    });
    return *network;
}

FakeNotifications &installFakeNotifications()
{
    static FakeNotifications *record = nullptr;
    auto *fresh = new FakeNotifications();
    NotificationService::setBackend(std::make_unique<FakeBackend>(fresh));
    delete record; // the previous backend, which pointed at it, is gone
    record = fresh;
    return *record;
}

} // namespace TestSupport
