// The change events held until the focus they follow is told, or until it is known who made
// a change of a focused line edit's text.

#include "widgets/accessibility_internal.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <utility>

namespace Accessibility::detail {

bool withinFocus(const QObject *object)
{
    const QWidget *focus = QApplication::focusWidget();
    const auto *widget = qobject_cast<const QWidget *>(object);
    return focus && widget && (widget == focus || focus->isAncestorOf(widget));
}

namespace {

// The order of the focus. A field that takes the focus moves its caret or selects its text
// in its focus-in, before the toolkit tells of the focus: a reader that hears the caret of a
// field it has not been told of makes the field its own silently, and then takes the focus
// event for news it already has. Those events wait for the focus to be told.
// A change event kept to be told later, with what each kind needs to be made again.
struct HeldEvent
{
    QAccessible::Event type = QAccessible::TextCaretMoved;
    QPointer<QObject> object;
    int position = 0; // where the text changed; the selection's start
    int end = -1;     // the selection's end
    int cursor = 0;
    QString removed;
    QString inserted; // also a value's new text
};

HeldEvent copyOf(QAccessibleEvent *event)
{
    HeldEvent h;
    h.type = event->type();
    h.object = event->object();
    switch (event->type()) {
    case QAccessible::TextInserted: {
        const auto *e = static_cast<QAccessibleTextInsertEvent *>(event);
        h.position = e->changePosition();
        h.inserted = e->textInserted();
        h.cursor = e->cursorPosition();
        break;
    }
    case QAccessible::TextRemoved: {
        const auto *e = static_cast<QAccessibleTextRemoveEvent *>(event);
        h.position = e->changePosition();
        h.removed = e->textRemoved();
        h.cursor = e->cursorPosition();
        break;
    }
    case QAccessible::TextUpdated: {
        const auto *e = static_cast<QAccessibleTextUpdateEvent *>(event);
        h.position = e->changePosition();
        h.removed = e->textRemoved();
        h.inserted = e->textInserted();
        h.cursor = e->cursorPosition();
        break;
    }
    case QAccessible::ValueChanged:
        h.inserted = static_cast<QAccessibleValueChangeEvent *>(event)->value().toString();
        break;
    case QAccessible::TextSelectionChanged: {
        const auto *e = static_cast<QAccessibleTextSelectionEvent *>(event);
        h.position = e->selectionStart();
        h.end = e->selectionEnd();
        h.cursor = e->cursorPosition();
        break;
    }
    default: // the caret
        h.cursor = static_cast<QAccessibleTextCursorEvent *>(event)->cursorPosition();
        break;
    }
    return h;
}

// Makes a kept event again and passes it on. The caret and the selection of a field that has
// lost the focus meanwhile are dropped, as those of any field without the focus (see
// filterEvent).
void replay(const HeldEvent &h)
{
    if (!h.object)
        return;
    switch (h.type) {
    case QAccessible::TextCaretMoved: {
        if (!withinFocus(h.object))
            return;
        QAccessibleTextCursorEvent e(h.object, h.cursor);
        pass(&e);
        return;
    }
    case QAccessible::TextSelectionChanged: {
        if (!withinFocus(h.object))
            return;
        QAccessibleTextSelectionEvent e(h.object, h.position, h.end);
        e.setCursorPosition(h.cursor);
        pass(&e);
        return;
    }
    case QAccessible::ValueChanged: {
        QAccessibleValueChangeEvent e(h.object, h.inserted);
        pass(&e);
        return;
    }
    case QAccessible::TextInserted: {
        QAccessibleTextInsertEvent e(h.object, h.position, h.inserted);
        e.setCursorPosition(h.cursor);
        pass(&e);
        return;
    }
    case QAccessible::TextRemoved: {
        QAccessibleTextRemoveEvent e(h.object, h.position, h.removed);
        e.setCursorPosition(h.cursor);
        pass(&e);
        return;
    }
    default: {
        QAccessibleTextUpdateEvent e(h.object, h.position, h.removed, h.inserted);
        e.setCursorPosition(h.cursor);
        pass(&e);
        return;
    }
    }
}

QList<HeldEvent> &held()
{
    static QList<HeldEvent> events;
    return events;
}

bool flushQueued = false;

} // namespace

void flushHeld()
{
    const QList<HeldEvent> events = std::exchange(held(), {});
    for (const auto &h : events)
        replay(h);
}

void hold(QAccessibleEvent *event)
{
    held().append(copyOf(event));
    // Should the focus go untold, they go on at the next turn of the event loop.
    if (!flushQueued) {
        flushQueued = true;
        QTimer::singleShot(0, qApp, [] {
            flushQueued = false;
            flushHeld();
        });
    }
}

namespace {

// The changes of a focused line edit's text, held until it is known who made them. The user's
// edit (a key, a paste, an undo) ends with the line edit's textEdited, and goes on at once; a
// change the program makes (the field emptied once its item or payment is added, then the focus
// moved on) goes on at the end of the turn, after the focus it moved is told. Told at once, a
// field emptied while its text was selected was heard as "selection deleted", an edit the user
// never made; told after the focus has left it, a reader takes it as a change of a field it left.
// The caret, selection and value events that follow a held change wait with it, in their order (the
// selection dropped as the program empties the field was heard as "text unselected"); those of
// a field that has lost the focus by then are dropped, as any other such.
QList<HeldEvent> &heldChanges()
{
    static QList<HeldEvent> changes;
    return changes;
}

bool changesQueued = false;

// Passes on the held changes of `edit` (of every field when null), in their order.
void flushChanges(const QLineEdit *edit)
{
    QList<HeldEvent> now;
    QList<HeldEvent> kept;
    for (auto &c : heldChanges())
        (edit && c.object != edit ? kept : now).append(c);
    heldChanges() = kept;
    // At the end of the turn, what the program changed: a field it filled moved its caret to
    // the end before it told its new text (a reader said the text at the caret, then the text
    // inserted: "101" twice). The new text tells it; the caret that went with it is no news.
    QList<const QObject *> changed;
    if (!edit)
        for (const auto &c : std::as_const(now))
            if (c.type == QAccessible::TextInserted || c.type == QAccessible::TextRemoved || c.type == QAccessible::TextUpdated)
                changed.append(c.object.data());
    for (const auto &c : std::as_const(now))
        if (!(c.type == QAccessible::TextCaretMoved && changed.contains(c.object.data())))
            replay(c);
}

const char *const kEditWatched = "_accessibilityEditWatched";

} // namespace

void dropChanges(const QObject *object)
{
    heldChanges().removeIf([object](const HeldEvent &c) { return c.object == object; });
}

bool changeHeld(const QObject *object)
{
    for (const auto &c : heldChanges())
        if (c.object == object)
            return true;
    return false;
}

void holdChange(QLineEdit *edit, QAccessibleEvent *event)
{
    heldChanges().append(copyOf(event));
    if (!edit->property(kEditWatched).toBool()) {
        edit->setProperty(kEditWatched, true);
        QObject::connect(edit, &QLineEdit::textEdited, edit, [edit] { flushChanges(edit); });
    }
    if (!changesQueued) {
        changesQueued = true;
        QTimer::singleShot(0, qApp, [] {
            changesQueued = false;
            flushChanges(nullptr);
        });
    }
}

} // namespace Accessibility::detail
