// The activation of windows, told to a reader once, when the active window changes to one
// that can take the keys.

#include "widgets/accessibility_internal.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <utility>

namespace Accessibility::detail {

namespace {

// The activation of windows. A reader announces a window (a dialog's name and text) each time
// it is told that a window became active, and the platform's bridge tells it so twice over:
// from the activation events the windows receive, and from the toolkit's change of their
// state. The window system moves the activation about as windows open and close: a menu that
// pops up re-activates the window that was active all along; a dialog that opens over a
// waiting dialog, or as another closes, is activated, then the window behind it, then the
// dialog again. Each of those was heard as the window or the dialog once more. A reader is told
// of an activation only when the active window changes to one that can take the keys (not a
// window behind an open modal dialog), and it is told once; the end of an activation is told
// by the next one, or, when the application has no active window for a while, as such.
QPointer<QWidget> toldActive; // the window a reader was last told active
// The windows under the one told active (those it was opened over), nearest first.
QList<QPointer<QWidget>> ownersOfTold;
bool activationQueued = false;
bool deactivationQueued = false;

// The top-level widget of an activation's object (a widget or its window).
QWidget *windowOf(QObject *object)
{
    if (auto *widget = qobject_cast<QWidget *>(object))
        return widget->window();
    if (auto *window = qobject_cast<QWindow *>(object)) {
        const auto tops = QApplication::topLevelWidgets();
        for (QWidget *top : tops)
            if (top->windowHandle() == window)
                return top;
    }
    return nullptr;
}

// A window that takes an activation of its own (a menu or a list that pops up takes none: the
// window under it stays the active one).
bool activatable(const QWidget *window)
{
    return window && (window->windowType() == Qt::Window || window->windowType() == Qt::Dialog);
}

// Whether an open modal dialog other than the window keeps the keys from it.
bool behindModal(const QWidget *window)
{
    const auto tops = QApplication::topLevelWidgets();
    for (const QWidget *top : tops) {
        if (top == window || !top->isVisible() || top->windowModality() == Qt::NonModal)
            continue;
        if (top->windowModality() == Qt::ApplicationModal)
            return true;
        for (const QWidget *p = top->parentWidget(); p; p = p->parentWidget())
            if (p->window() == window)
                return true;
    }
    return false;
}

// Whether a reader is to be told that the window became active: it is another than the one
// told before and it can take the keys. Takes it as told. A dialog that the keys come back to
// as a dialog opened over it closes (a question, a search, a waiting dialog over a form) is not
// told again: a reader announces a dialog by its name and every text in it, and the whole form
// was heard once more after each inner dialog; what comes back is its focus, which the
// toolkit tells as the dialog takes the keys.
bool newlyActive(QWidget *window)
{
    if (!activatable(window) || window == toldActive || behindModal(window))
        return false;
    const bool back = window->windowType() == Qt::Dialog && ownersOfTold.contains(window);
    toldActive = window;
    ownersOfTold.clear();
    for (QWidget *p = window->parentWidget(); p; p = p->parentWidget())
        if (p->isWindow())
            ownersOfTold.append(p);
    return !back;
}

void tellActivation(QWidget *window)
{
    QAccessible::State active;
    active.active = true;
    QAccessibleStateChangeEvent changed(window, active);
    forward(&changed);
}

void settleActivation()
{
    activationQueued = false;
    QWidget *active = QApplication::activeWindow();
    if (newlyActive(active)) {
        tellActivation(active);
        return;
    }
    if (active || !toldActive || deactivationQueued)
        return;
    // No window active: the activation may be on its way to another one, or come back.
    deactivationQueued = true;
    QTimer::singleShot(600, qApp, [] {
        deactivationQueued = false;
        if (QApplication::activeWindow() || !toldActive)
            return;
        // Told as the window's state reads now: not active.
        const QPointer<QWidget> ended = std::exchange(toldActive, nullptr);
        ownersOfTold.clear();
        if (ended)
            tellActivation(ended);
    });
}

// The activation events the windows receive from the window system, as the bridge sees them
// (an application filter of its own): one that tells no new activation, and every end of one,
// goes past the bridge to the window and whoever watches it. The windows receive every one as
// before.
class ActivationGate : public QObject
{
public:
    using QObject::QObject;

    // Puts the gate before every filter of the application installed so far (the bridge's
    // among them): the filter installed last sees an event first.
    void lead()
    {
        qApp->removeEventFilter(this);
        qApp->installEventFilter(this);
    }

    // The same at the next turn of the event loop, out of any event being filtered now.
    void leadLater()
    {
        if (_leading)
            return;
        _leading = true;
        QTimer::singleShot(0, this, [this] {
            _leading = false;
            lead();
        });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if ((event->type() != QEvent::WindowActivate && event->type() != QEvent::WindowDeactivate)
            || !event->spontaneous())
            return false;
        auto *window = qobject_cast<QWidget *>(watched);
        if (!window || !window->isWindow() || !activatable(window))
            return false;
        if (event->type() == QEvent::WindowActivate && newlyActive(window))
            return false;
        // Sent again as the program's own event: the bridge takes only those of the window
        // system, and the window's own filters and those of the application see it as before.
        QEvent again(event->type());
        QCoreApplication::sendEvent(window, &again);
        return true;
    }

private:
    bool _leading = false;
};

ActivationGate *activationGate()
{
    static QPointer<ActivationGate> gate;
    if (!gate)
        gate = new ActivationGate(qApp);
    return gate;
}

} // namespace

void settleQueuedActivation()
{
    if (activationQueued)
        settleActivation();
}

// The toolkit's change of a window's state, held back until the activation has settled (the
// turn of the event loop is over, or the focus in the window is told).
void activationChanged(QAccessibleEvent *event)
{
    if (!activatable(windowOf(event->object()))) {
        pass(event);
        return;
    }
    if (!activationQueued) {
        activationQueued = true;
        QTimer::singleShot(0, qApp, &settleQueuedActivation);
    }
}

void leadActivationGate() { activationGate()->lead(); }

void leadActivationGateLater() { activationGate()->leadLater(); }

} // namespace Accessibility::detail
