#pragma once

#include "platform/connectivity.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QVBoxLayout;

// Shown in place of a page while there is no usable network link.
class OfflineScreen : public QWidget
{
    Q_OBJECT
public:
    explicit OfflineScreen(QWidget *parent = nullptr);
};

// Shows its page while the platform reports a usable link, and the offline screen
// otherwise. It looks only at the link; it never tries the web API. The page is given as a
// way to make it: a page that the offline screen replaced is made anew when the link
// returns. A shell exchanges the page with setPage and keeps the same guard, so the
// offline screen stays whatever page is chosen.
class ConnectionWrapper : public QWidget
{
    Q_OBJECT
public:
    using PageFactory = std::function<QWidget *()>;

    explicit ConnectionWrapper(PageFactory page, QWidget *parent = nullptr);
    ~ConnectionWrapper() override;

    // Shows another page from its initial state (or keeps it for when the link returns).
    void setPage(PageFactory page);

    bool online() const { return _online; }
    // The page now shown, or null while the offline screen is shown.
    QWidget *currentPage() const { return _page; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> _checkInitialConnection();
    void _updateConnectionStatus(const ConnectivityReport &report);
    void rebuild();

    PageFactory _pageFactory;
    bool _online = true;
    std::unique_ptr<Connectivity> _connectivity;
    QMetaObject::Connection _connectivityStream;
    QVBoxLayout *_layout;
    QPointer<QWidget> _page;
    QPointer<OfflineScreen> _offline;
};
