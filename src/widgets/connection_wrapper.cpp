/*
 * Swaps one area of the window between a page and an offline notice as the network link comes and
 * goes. The state is a single flag, _online, and rebuild makes the layout agree with it, so
 * whoever changes the flag or the page calls rebuild afterwards. Link reports come from a first
 * check and then from the monitor's signal, both through _updateConnectionStatus.
 */
#include "widgets/connection_wrapper.h"

#include "services/error_guard.h"
#include "widgets/icons.h"

#include <QLabel>
#include <QVBoxLayout>

OfflineScreen::OfflineScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("offlineScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();

    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("offlineIcon"));
    icon->setPixmap(Icons::pixmap(Icons::wifiOff, QColor(0xf4, 0x43, 0x36), 80));
    icon->setAccessibleName(QStringLiteral("Sem conexão"));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addSpacing(20);

    auto *title = new QLabel(QStringLiteral("Sem conexão com a internet"), this);
    title->setObjectName(QStringLiteral("offlineTitle"));
    QFont titleFont = title->font();
    titleFont.setPixelSize(20);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    layout->addSpacing(10);

    auto *waiting = new QLabel(QStringLiteral("Aguardando reconexão..."), this);
    waiting->setObjectName(QStringLiteral("offlineWaiting"));
    QFont waitingFont = waiting->font();
    waitingFont.setPixelSize(16);
    waiting->setFont(waitingFont);
    waiting->setAlignment(Qt::AlignCenter);
    layout->addWidget(waiting);
    layout->addStretch();
}

ConnectionWrapper::ConnectionWrapper(PageFactory page, QWidget *parent)
    : QWidget(parent), _pageFactory(std::move(page)), _layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("connectionWrapper"));
    _layout->setContentsMargins(0, 0, 0, 0);
    // _online starts as true, so the page is made at once, before a link report has arrived.
    rebuild();
}

ConnectionWrapper::~ConnectionWrapper() { disconnect(_connectivityStream); }

void ConnectionWrapper::setPage(PageFactory page)
{
    _pageFactory = std::move(page);
    // Deleting clears the QPointer, which is how rebuild knows that a page has to be made. While
    // offline there is none, and the new factory just waits.
    if (_page) {
        _layout->removeWidget(_page);
        delete _page;
    }
    rebuild();
}

void ConnectionWrapper::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Later showings keep the monitor made at the first one.
    if (_connectivity)
        return;
    // The monitor lives from the first showing until the guard is gone.
    _connectivity = makeConnectivity();
    launch(_checkInitialConnection());
    _connectivityStream = connect(_connectivity.get(), &Connectivity::connectivityChanged, this,
                                  &ConnectionWrapper::_updateConnectionStatus);
}

QCoro::Task<> ConnectionWrapper::_checkInitialConnection()
{
    // The wrapper may be destroyed while the check is awaited; the QPointer tells before a member
    // is touched.
    QPointer<ConnectionWrapper> self(this);
    auto *connectivity = _connectivity.get();
    const auto report = co_await connectivity->checkConnectivity();
    if (!self)
        co_return;
    _updateConnectionStatus(report);
}

void ConnectionWrapper::_updateConnectionStatus(const ConnectivityReport &report)
{
    const bool up = isLinkUp(report);
    // A report that changes nothing must not reach rebuild's work: going from one usable link to
    // another keeps the page.
    if (up == _online)
        return;
    _online = up;
    rebuild();
}

void ConnectionWrapper::rebuild()
{
    if (_online) {
        if (_offline) {
            _layout->removeWidget(_offline);
            delete _offline;
        }
        // An existing page is left alone, so calling this twice makes no second one.
        if (!_page && _pageFactory) {
            _page = _pageFactory();
            _page->setParent(this);
            _layout->addWidget(_page);
            _page->show();
        }
        return;
    }
    if (_page) {
        // Its input and loaded data go; it is made anew when the link returns.
        _layout->removeWidget(_page);
        delete _page;
    }
    if (!_offline) {
        _offline = new OfflineScreen(this);
        _layout->addWidget(_offline);
        _offline->show();
    }
}
