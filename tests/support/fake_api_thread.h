#pragma once

#include "fake_api.h"
#include "services/http_services.h"

#include <QThread>
#include <functional>

// The fake API on a thread of its own, apart from the client as a real server is: the client's
// thread may block or pause without holding the server up, and the server's writes do not take
// the interface thread's time. It is scripted and read on its thread.
class FakeApiThread
{
public:
    FakeApiThread()
    {
        _thread.start();
        _api = new FakeApi;
        _api->moveToThread(&_thread);
    }
    ~FakeApiThread()
    {
        FakeApi *api = _api;
        QMetaObject::invokeMethod(api, [api] { delete api; }, Qt::BlockingQueuedConnection);
        _thread.quit();
        _thread.wait();
    }
    FakeApiThread(const FakeApiThread &) = delete;
    FakeApiThread &operator=(const FakeApiThread &) = delete;

    // Listens on 127.0.0.1 and points the client at it.
    bool start()
    {
        bool ok = false;
        on([&ok](FakeApi &api) { ok = api.start(0, false); });
        return ok && HttpService::setBaseUrl(_api->baseUrl());
    }
    // Runs f with the server on its thread, and waits for it.
    void on(const std::function<void(FakeApi &)> &f)
    {
        FakeApi *api = _api;
        QMetaObject::invokeMethod(api, [api, &f] { f(*api); }, Qt::BlockingQueuedConnection);
    }
    void route(const QByteArray &method, const QString &path, const FakeApi::Reply &reply)
    {
        on([&](FakeApi &api) { api.on(method, path, reply); });
    }
    QList<FakeApi::Request> apiRequests()
    {
        QList<FakeApi::Request> out;
        on([&out](FakeApi &api) { out = api.apiRequests(); });
        return out;
    }
    QList<FakeApi::Request> requestsTo(const QString &path)
    {
        QList<FakeApi::Request> out;
        on([&](FakeApi &api) { out = api.requestsTo(path); });
        return out;
    }
    QByteArray lastHeader(const QByteArray &name)
    {
        QByteArray out;
        on([&](FakeApi &api) { out = api.requests.isEmpty() ? QByteArray() : api.requests.last().header(name); });
        return out;
    }
    qint64 streamedBytes() const { return _api->streamedBytes(); }

private:
    QThread _thread;
    FakeApi *_api = nullptr;
};
