// The filter every change event passes on its way to the platform's bridge.

#include "widgets/accessibility_internal.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>

namespace Accessibility::detail {

namespace {

// The spin box whose own line edit `object` is, if it is one.
QAbstractSpinBox *spinBoxOf(QObject *object)
{
    auto *edit = qobject_cast<QLineEdit *>(object);
    auto *box = edit ? qobject_cast<QAbstractSpinBox *>(edit->parentWidget()) : nullptr;
    return box && box->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly) == edit ? box : nullptr;
}

// Whether the event tells the focus, or the selection, of a widget that is not shown. A
// table tells the focus of its current cell whenever that cell moves, shown or not: the hidden
// calendar of a date field follows the field's date, and a reader taking that for the focus
// leaves the field and says the calendar's cells instead of the date.
bool fromHiddenView(const QAccessibleEvent *event)
{
    switch (event->type()) {
    case QAccessible::Focus:
    case QAccessible::Selection:
    case QAccessible::SelectionAdd:
    case QAccessible::SelectionRemove:
    case QAccessible::SelectionWithin: {
        const auto *view = qobject_cast<const QAbstractItemView *>(event->object());
        return view && !view->isVisible();
    }
    default:
        return false;
    }
}

QPointer<QObject> toldFocus; // the object of the last focus told

} // namespace

void pass(QAccessibleEvent *event)
{
    if (tellMoment(event))
        return;
    if (event->type() == QAccessible::ValueChanged) {
        if (auto *combo = qobject_cast<QComboBox *>(event->object()); combo && !combo->isEditable()) {
            choiceChanged(combo);
            return;
        }
    }
    auto *edit = qobject_cast<QLineEdit *>(event->object());
    if (!edit || !secret(edit)) {
        forward(event);
        return;
    }
    const bool echoesNothing = edit->echoMode() == QLineEdit::NoEcho;
    switch (event->type()) {
    case QAccessible::TextInserted: {
        if (echoesNothing)
            return;
        const auto *change = static_cast<QAccessibleTextInsertEvent *>(event);
        QAccessibleTextInsertEvent shown(edit, change->changePosition(), masked(edit, change->textInserted()));
        shown.setCursorPosition(change->cursorPosition());
        forward(&shown);
        return;
    }
    case QAccessible::TextRemoved: {
        if (echoesNothing)
            return;
        const auto *change = static_cast<QAccessibleTextRemoveEvent *>(event);
        QAccessibleTextRemoveEvent shown(edit, change->changePosition(), masked(edit, change->textRemoved()));
        shown.setCursorPosition(change->cursorPosition());
        forward(&shown);
        return;
    }
    case QAccessible::TextUpdated: {
        if (echoesNothing)
            return;
        const auto *change = static_cast<QAccessibleTextUpdateEvent *>(event);
        QAccessibleTextUpdateEvent shown(edit, change->changePosition(), masked(edit, change->textRemoved()),
                                         masked(edit, change->textInserted()));
        shown.setCursorPosition(change->cursorPosition());
        forward(&shown);
        return;
    }
    case QAccessible::ValueChanged: {
        const auto *change = static_cast<QAccessibleValueChangeEvent *>(event);
        QAccessibleValueChangeEvent shown(edit, masked(edit, change->value().toString()));
        forward(&shown);
        return;
    }
    default:
        forward(event);
        return;
    }
}

void filterEvent(QAccessibleEvent *event)
{
    if (fromHiddenView(event))
        return;
    if (event->type() == QAccessible::TextSelectionChanged) {
        // A spin box's text is its own (its line edit is no child of it to a reader): the
        // selection of a section is told as the spin box's, the object whose caret moves with
        // it, or the reader keeps two selections and speaks each section twice.
        if (QAbstractSpinBox *box = spinBoxOf(event->object())) {
            const auto *selection = static_cast<QAccessibleTextSelectionEvent *>(event);
            QAccessibleTextSelectionEvent own(box, selection->selectionStart(), selection->selectionEnd());
            own.setCursorPosition(selection->cursorPosition());
            filterEvent(&own);
            return;
        }
    }
    switch (event->type()) {
    case QAccessible::StateChanged:
        if (static_cast<QAccessibleStateChangeEvent *>(event)->changedStates().active) {
            activationChanged(event);
            return;
        }
        pass(event);
        return;
    case QAccessible::Focus:
        // A value chosen in a drop-down that moves the focus on is told while the drop-down
        // still has the reader's attention.
        tellChangedChoices();
        // A window that became active is told before the focus in it.
        settleQueuedActivation();
        // The bridge may have come after the gate (it filters the application's events once
        // a reader listens): the gate goes before it again.
        leadActivationGateLater();
        toldFocus = event->object();
        // The program filled the field as it gave it the focus (the amount left, written in
        // "Valor" as a method is chosen): a reader hears the text with the focus, and a change
        // told besides was heard after it, the amount again or as "selection deleted".
        dropChanges(event->object());
        pass(event);
        flushHeld();
        return;
    case QAccessible::TextInserted:
    case QAccessible::TextRemoved:
    case QAccessible::TextUpdated:
        // A field's own change waits until the turn is over: the focused one's until it is
        // known who made it, another one's until it is known whether it takes the focus.
        if (auto *edit = qobject_cast<QLineEdit *>(event->object()); edit && !spinBoxOf(edit)) {
            holdChange(edit, event);
            return;
        }
        pass(event);
        return;
    case QAccessible::ValueChanged:
        if (changeHeld(event->object())) {
            holdChange(static_cast<QLineEdit *>(event->object()), event);
            return;
        }
        pass(event);
        return;
    case QAccessible::TextCaretMoved:
    case QAccessible::TextSelectionChanged: {
        if (!qobject_cast<QWidget *>(event->object())) {
            pass(event);
            return;
        }
        // The caret and the selection of a field without the focus tell a reader nothing, and
        // they mislead: a field that lost the focus drops its selection (heard as "text
        // unselected"), and a field that the program fills and selects before it takes the
        // focus moves them first; a reader that handles them once the field is focused makes
        // the field its own silently, and the focus is never named. A reader asks for both as
        // it reaches a field.
        if (!withinFocus(event->object()))
            return;
        if (changeHeld(event->object())) {
            holdChange(static_cast<QLineEdit *>(event->object()), event);
            return;
        }
        // The caret of a focused field waits with the changes of its text: a change the
        // program makes moves the caret before it tells the text (see flushChanges).
        if (auto *edit = qobject_cast<QLineEdit *>(event->object());
            edit && event->type() == QAccessible::TextCaretMoved && toldFocus == edit && !spinBoxOf(edit)) {
            holdChange(edit, event);
            return;
        }
        if (toldFocus != QApplication::focusWidget()) {
            hold(event);
            return;
        }
        pass(event);
        return;
    }
    default:
        pass(event);
        return;
    }
}

} // namespace Accessibility::detail
