/*
 * Brings the application to a known state for a test case, then drives its widgets as a user would
 * and reports what came of it. A case begins with fresh stores and a reset controller, may log in
 * from a canned reply, sends clicks, keys or drags, and waits in the event loop for their effect
 * before it looks at dialogs, pictures or captured messages. The stores, the controller and the
 * list of captured messages belong to the whole process, so they carry over from case to case
 * until reset. Helpers that wait run the event loop, in which a widget may be destroyed; guarded
 * pointers notice that.
 */
#include "test_support.h"

#include "core/secrets.h"
#include "platform/optional_facilities.h"
#include "platform/secure_store.h"
#include "providers/app_controller.h"
#include "screens/application.h"
#include "services/error_guard.h"
#include "services/http_services.h"
#include "services/local_storage_services.h"

#include <QAbstractEventDispatcher>
#include <QAccessible>
#include <QApplication>
#include <QMouseEvent>
#include <QDebug>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThreadPool>
#include <QTest>
#include <QTimer>
#include <QDir>
#include <QLabel>
#include <QMutex>
#include <QPointingDevice>
#include <QSpontaneKeyEvent>
#include <QStandardPaths>
#include <QStyleHints>
#include <QWindow>

namespace {

// The optional facilities' plugin is in the build folder, not beside the test programs.
[[maybe_unused]] const bool pluginFolderSet = [] {
    // Runs while the program's static objects are initialised, so the folder is set before main
    // starts. The constant exists to give this call a place to run.
    OptionalFacilitiesPlugin::setFolderForTesting(QStringLiteral(TARVICO_PLUGIN_DIR));
    return true;
}();

} // namespace

namespace TestSupport {

// The reset follows the configuration, so the case starts on memory stores whatever the
// configuration had set up.
void configureApplication()
{
    Application::configure();
    resetState();
    // Under the accessibility bus (support/with_accessibility_bus.sh) the toolkit's bridge turns
    // on only once it has reached the bus: a case run there runs with the bridge on, or not at all.
    if (qEnvironmentVariableIsSet("TARVICO_ACCESSIBILITY_BUS")
        && !QTest::qWaitFor([] { return QAccessible::isActive(); }, 10000))
        qFatal("The accessibility bridge did not turn on");
}

Stores resetState()
{
    // The caller gets the same two stores that the storage service now uses, so a test can fill
    // them beforehand or look into them afterwards.
    Stores s{std::make_shared<MemoryStore>(), std::make_shared<MemoryStore>()};
    LocalStorageService::setStores(s.settings, s.secrets);
    AppController::instance().resetForTesting();
    Secrets::clearForTesting();
    return s;
}

nlohmann::json loginReply()
{
    return nlohmann::json::parse(R"({
        "idFuncionario": 7, "nomeFuncionario": "Ana Demo", "login": "ana@demo.com.br", "ativado": "S",
        "idOrganizacao": 3, "nomeOrganizacao": "Demo Comércio", "idEmpresaDefault": 11, "status": "A",
        "administrador": 1, "clientKey": "ck-demo", "cxOperador": 101, "idOperador": 5,
        "organizacao": {"idOrganizacao": 3, "nomeOrganizacao": "Demo Comércio",
            "padraoImpostoValorAliquotaIcms": 18.0, "padraoImpostoCst": 0, "padraoAliquotaPis": 1.65,
            "padraoCfopestadual": "5102", "tarvicoNotificacaoTexto": "Bem-vindo"},
        "empresas": [
            {"idEmpresa": 11, "idOrganizacao": 3, "empresaFantasia": "Loja Centro", "empresaRazaoSocial": "Demo Comércio Ltda",
             "empresaCNPJ": "11222333000181", "empresaEndUF": "SP", "idTabelaPrecoPdv": 1, "perfilOs": "PADRAO", "obrigaCnae": false},
            {"idEmpresa": 12, "idOrganizacao": 3, "empresaFantasia": "Loja Norte", "empresaEndUF": "MG", "idTabelaPrecoPdv": 2}
        ]})");
}

// Goes through the same JSON reading as a reply would, so the employee, the organisation and both
// companies come from loginReply().
void setLoggedIn() { AppController::instance().setFuncionario(Funcionario::fromJson(loginReply())); }

bool settle(int timeoutMs)
{
    // The loop is idle when it is about to block with no reply under way and no worker at work.
    // A reply that ends wakes the loop; a worker whose result is not posted back (a log or file
    // write) does not, so while one is at work the loop looks again a few milliseconds later.
    const auto repliesUnderWay = [] {
        QStringList urls;
        // Replies are found as children of the network manager. One that has finished may still be
        // a child until it is deleted, hence the check of isFinished().
        for (const auto *r : HttpService::network().findChildren<QNetworkReply *>())
            if (!r->isFinished())
                urls << r->url().toString();
        return urls;
    };
    const auto busy = [&] {
        return QThreadPool::globalInstance()->activeThreadCount() > 0 || !repliesUnderWay().isEmpty();
    };
    QEventLoop loop;
    QTimer again;
    again.setSingleShot(true);
    again.setInterval(5);
    bool idle = false;
    // Called each time the dispatcher is about to sleep. When work remains, the 5 ms timer is
    // started merely to wake the loop, which brings control back here; nothing is connected to its
    // timeout. A timer already running is left alone.
    const auto aboutToBlock = [&] {
        if (!busy()) {
            idle = true;
            loop.quit();
        } else if (!again.isActive()) {
            again.start();
        }
    };
    // The local loop is the context of both this connection and the time-out, so both end with it
    // when the function returns. A quit by the time-out leaves idle false.
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &loop, aboutToBlock);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    if (!idle) {
        // Say what kept the loop busy, so that a failure names its cause.
        const QStringList pending = repliesUnderWay();
        qWarning().noquote() << "settle: not idle after" << timeoutMs << "ms; pool threads at work:"
                             << QThreadPool::globalInstance()->activeThreadCount() << "; replies under way:"
                             << (pending.isEmpty() ? QStringLiteral("none") : pending.join(QStringLiteral(", ")));
    }
    return idle;
}

QDialog *openDialog() { return qobject_cast<QDialog *>(QApplication::activeModalWidget()); }

QString messageOf(QDialog *dialog)
{
    auto *m = dialog ? dialog->findChild<QLabel *>(QStringLiteral("modalMessage")) : nullptr;
    // A confirmation may have no message label; its question then stands in the title. The
    // dialog's object name limits this fallback to confirmations.
    if (!m && dialog && dialog->objectName() == QStringLiteral("confirmModal"))
        m = dialog->findChild<QLabel *>(QStringLiteral("modalTitle"));
    return m ? m->text() : QString();
}

QStringList unnamedTabStops(QWidget *window, int limit)
{
    QStringList unnamed;
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        return {QStringLiteral("(the window did not become active)")};
    if (!QApplication::focusWidget() || QApplication::focusWidget()->window() != window) {
        // With no focus in this window, the walk starts at the first visible, enabled widget that
        // takes Tab. The focus chain is a ring, so coming back to the window means there is none;
        // the result is then empty unless something has the focus after all.
        QWidget *next = window->nextInFocusChain();
        while (next && next != window && !(next->isVisible() && next->isEnabled() && (next->focusPolicy() & Qt::TabFocus)))
            next = next->nextInFocusChain();
        if (next && next != window)
            next->setFocus(Qt::TabFocusReason);
    }
    QWidget *first = QApplication::focusWidget();
    for (int stop = 0; first && stop < limit; ++stop) {
        QWidget *at = QApplication::focusWidget();
        if (!at)
            break;
        QAccessibleInterface *i = QAccessible::queryAccessibleInterface(at);
        bool named = i && !i->text(QAccessible::Name).trimmed().isEmpty();
        // A widget without a name of its own still counts as named when one of the labels related
        // to it has text that is not blank.
        if (i && !named)
            for (const auto &label : i->relations(QAccessible::Label))
                named = named || !label.first->text(QAccessible::Name).trimmed().isEmpty();
        if (!named)
            unnamed << QString::fromLatin1(at->metaObject()->className()) + u'#' + at->objectName();
        // A date or time field takes the Tab from section to section before it lets it go.
        for (int press = 0; press < 6 && QApplication::focusWidget() == at; ++press) {
            // Six presses are enough for a field of six sections, from day to second: five move
            // between the sections and the sixth leaves the field.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCoreApplication::processEvents();
        }
        // Focus that has not moved means the widget keeps Tab; focus back on the first stop means
        // the round is complete.
        if (QApplication::focusWidget() == at || QApplication::focusWidget() == first)
            break;
    }
    return unnamed;
}

QAbstractButton *findButton(QWidget *root, const QString &text)
{
    if (!root)
        return nullptr;
    // Visible buttons come first, as a hidden page or dialog may hold one with the same text. The
    // second pass accepts a hidden one.
    for (auto *b : root->findChildren<QAbstractButton *>())
        if (b->text() == text && b->isVisible())
            return b;
    for (auto *b : root->findChildren<QAbstractButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

bool clickButton(QWidget *root, const QString &text)
{
    auto *b = findButton(root, text);
    if (!b)
        return false;
    QTest::mouseClick(b, Qt::LeftButton);
    return true;
}

bool dismissOpenDialog(bool byEsc)
{
    // Closing may delete the dialog, so the wait accepts either a cleared pointer or a hidden
    // dialog.
    QPointer<QDialog> dialog = openDialog();
    if (!dialog)
        return false;
    if (byEsc)
        QTest::keyClick(dialog, Qt::Key_Escape);
    else
        tapOutside(dialog);
    return QTest::qWaitFor([&] { return !dialog || !dialog->isVisible(); });
}

void tapOutside(QWidget *dialog, QPoint where)
{
    // The wait runs the event loop, in which the dialog may close and be deleted. A failed check
    // here records the failure and leaves this function, not the caller's.
    QPointer<QWidget> target(dialog);
    pastDoubleClickTime();
    QVERIFY2(target, "the dialog closed before the tap");
    QTest::mouseClick(target, Qt::LeftButton, {}, where);
}

void pastDoubleClickTime() { QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 20); }

namespace {

// A left-button event at the widget's middle, at this time of the input clock.
void sendMouse(QWidget *target, QEvent::Type type, int at, bool throughWindow)
{
    const QPointF local = QPointF(target->rect().center());
    const QPointF global = target->mapToGlobal(local);
    // The buttons held after the event: none once the left one is released, the left one for a
    // press or a double click.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    if (throughWindow) {
        QWindow *window = target->window()->windowHandle();
        QVERIFY(window);
        // Enters where the platform's own input does, so the toolkit picks the receiving widget
        // and makes a double click of two near presses by their timestamps.
        qt_handleMouseEvent(window, window->mapFromGlobal(global), global, held, Qt::LeftButton, type, Qt::NoModifier,
                            at);
        return;
    }
    QMouseEvent event(type, local, global, Qt::LeftButton, held, Qt::NoModifier,
                      QPointingDevice::primaryPointingDevice());
    event.setTimestamp(ulong(at));
    // Marks the event as coming from the system. It then goes through notify(), because
    // sendEvent() would clear that mark.
    QSpontaneKeyEvent::setSpontaneous(&event);
    qApp->notify(target, &event);
}

} // namespace

QWidget *doubleClickAcross(QWidget *first, const std::function<QWidget *()> &second, SecondClick how)
{
    // A second past the last stamped event, so the first press does not pair with an earlier
    // click. The presses are at start and start + 150, the releases at start + 60 and start + 210.
    const int start = QTest::lastMouseTimestamp + 1000;
    sendMouse(first, QEvent::MouseButtonPress, start, true);
    sendMouse(first, QEvent::MouseButtonRelease, start + 60, true);
    QPointer<QWidget> target;
    if (!QTest::qWaitFor([&] { return (target = second()) != nullptr; }, 5000))
        qWarning("doubleClickAcross: what the first click opens never came");
    if (target) {
        const bool throughWindow = how == SecondClick::throughWindow;
        if (how != SecondClick::doubleOnly)
            sendMouse(target, QEvent::MouseButtonPress, start + 150, throughWindow);
        // The target is checked again before each further event, since the one before may have
        // closed and deleted it.
        if (target && (how == SecondClick::pressAndDouble || how == SecondClick::doubleOnly))
            sendMouse(target, QEvent::MouseButtonDblClick, start + 150, false);
        if (target)
            sendMouse(target, QEvent::MouseButtonRelease, start + 210, throughWindow);
    }
    // Moves QTest's clock past the double-click interval, so its next click counts as a new one.
    QTest::lastMouseTimestamp = start + 210 + QTest::mouseDoubleClickInterval;
    QCoreApplication::processEvents();
    return target;
}

void dragAcross(QWidget *target, int dx, int steps)
{
    const QPoint start = target->rect().center();
    // The pointer's place on the screen; the widget under it may move with the drag.
    const QPoint origin = target->mapToGlobal(QPoint(0, 0));
    const auto send = [target, origin](QEvent::Type type, QPoint local, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent e(type, QPointF(local), QPointF(origin + local), button, held, Qt::NoModifier);
        QApplication::sendEvent(target, &e);
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    // Multiplying before dividing makes the last move land exactly on dx: 100 pixels in 8 steps
    // give 12, 25, 37, 50, 62, 75, 87 and 100.
    for (int i = 1; i <= steps; ++i)
        send(QEvent::MouseMove, start + QPoint(dx * i / steps, 0), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, start + QPoint(dx, 0), Qt::LeftButton, Qt::NoButton);
}

QString screenshotDir()
{
    // CTest names the build's folder; a test run by hand writes beside it.
    return qEnvironmentVariable("TARVICO_SCREENSHOT_DIR", QStringLiteral("screenshots"));
}

QString grab(QWidget *widget, const QString &name)
{
    const QString dir = screenshotDir();
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    // Layouts settle on posted events: a picture taken before them shows a half-done relayout.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    const QImage picture = widget->grab().toImage();
    if (picture.isNull() || !picture.save(path))
        return QString();
    // A picture of one colour shows nothing: the widget was not drawn.
    const QRgb first = picture.pixel(0, 0);
    // Returns at the first pixel that differs from the corner, so a drawn widget seldom needs the
    // full scan.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixel(x, y) != first)
                return path;
    return QString();
}

namespace {
QMutex captureMutex;
QStringList captured;
int captureDepth = 0;
QtMessageHandler previous = nullptr;

void captureHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        // The lock covers the list alone and is released before the message is passed on, so a
        // handler that logs in its turn does not deadlock on it.
        QMutexLocker lock(&captureMutex);
        captured.append(message);
    }
    if (previous)
        previous(type, context, message);
}
} // namespace

MessageCapture::MessageCapture()
{
    QMutexLocker lock(&captureMutex);
    // Captures may nest and share one list: the outermost clears it and installs the handler. If
    // "a" is logged before an inner capture starts and "b" after, the inner one sees both.
    if (captureDepth++ == 0) {
        captured.clear();
        previous = ErrorGuard::setConsole(captureHandler); // what the sink writes, secrets removed
    }
}

MessageCapture::~MessageCapture()
{
    QMutexLocker lock(&captureMutex);
    // The former handler returns when the last capture ends, in whatever order they end.
    if (--captureDepth == 0)
        ErrorGuard::setConsole(previous);
}

QStringList MessageCapture::lines() const
{
    QMutexLocker lock(&captureMutex);
    return captured;
}

bool MessageCapture::contains(const QString &text) const
{
    // Searches a copy taken under the lock. Holding the lock here would deadlock, as lines() takes
    // it too and it is not recursive.
    for (const auto &l : lines())
        if (l.contains(text))
            return true;
    return false;
}

} // namespace TestSupport
