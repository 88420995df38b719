#pragma once

// What the pieces behind widgets/accessibility.h share, each piece in a source of its own:
// - accessibility.cpp: install(), the factory of the fields' interfaces and the way an event
//   goes on to the platform's bridge (forward);
// - accessibility_text.cpp: a field's text as readers get it (a secret one masked) and the
//   answers to text queries;
// - accessibility_caption.cpp: the caption beside a field as its label;
// - accessibility_line_text.cpp: the text interface of a line edit's text (LineText);
// - accessibility_line_edit.cpp, accessibility_spin_box.cpp, accessibility_date_field.cpp,
//   accessibility_combo_box.cpp, accessibility_stack.cpp, accessibility_frame.cpp: the
//   interface of each kind of widget (and the events that kind tells of its own);
// - accessibility_event_filter.cpp: the filter every change event passes;
// - accessibility_held_events.cpp: the events held until the focus or the user's edit is told;
// - accessibility_gate.cpp: the activation of windows, told once.
// Only those sources include it.

#include "widgets/accessibility.h"

#include <QAccessible>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

class QAbstractSpinBox;
class QComboBox;
class QDateTimeEdit;
class QFrame;
class QLineEdit;
class QObject;
class QStackedWidget;
class QWidget;

namespace Accessibility::detail {

// accessibility_text.cpp

bool secret(const QLineEdit *edit);

// What stands for `text` of a secret field: one "*" for each character, nothing when the
// field echoes nothing.
QString masked(const QLineEdit *edit, const QString &text);

enum class Which { before, at, after };

// A text query answered from the pieces' edges alone: every loop is bounded by the text's
// length, whatever the offset.
QString query(const QString &text, bool whole, int cursor, int offset, QAccessible::TextBoundaryType boundary,
              int *startOffset, int *endOffset, Which which);

// accessibility_caption.cpp

using Relations = QList<QPair<QAccessibleInterface *, QAccessible::Relation>>;

// The relations of a field. A field with no caption of its own (a label whose buddy it is)
// is labelled by the caption beside it, a label of the same parent, that shows the field's
// name: readers that take a field's label from its relations (where am I) hear it too.
Relations withCaption(Relations relations, QWidget *field, QAccessible::Relation match);

// accessibility_line_text.cpp

// The text of a field whose text is a line edit's: a line edit, or a spin box's own line edit.
// Every query is answered from the pieces' edges (see query).
class LineText : public QAccessibleTextInterface, public QAccessibleEditableTextInterface
{
public:
    // The line edit that holds the text (a spin box always has one).
    virtual QLineEdit *lineEdit() const = 0;

    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;

    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                             int *endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                            int *endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                         int *endOffset) const override;
    int characterCount() const override;

    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int *startOffset, int *endOffset) const override;

    // Editable text: edits as the user's own, so masks, validators and undo apply.
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString &text) override;
    void replaceText(int startOffset, int endOffset, const QString &text) override;
};

// The interface of each kind of field, one source each.
QAccessibleInterface *lineEditAccessible(QLineEdit *edit);
QAccessibleInterface *spinBoxAccessible(QAbstractSpinBox *box);
QAccessibleInterface *comboBoxAccessible(QComboBox *combo);
QAccessibleInterface *stackAccessible(QStackedWidget *stack);
QAccessibleInterface *frameAccessible(QFrame *frame);

// accessibility_date_field.cpp: a date or time field's value as a number (see there).
namespace moment {

QVariant asNumber(const QDateTimeEdit *edit, const QDateTime &when);
QDateTime fromNumber(const QDateTimeEdit *edit, double number);
QVariant step(const QDateTimeEdit *edit);

} // namespace moment

// A date or time field's new value told with its text as the field shows it; false when the
// event is no such value.
bool tellMoment(QAccessibleEvent *event);

// accessibility_combo_box.cpp

// Takes note that a drop-down's value changed: it is told once the turn of the event loop is
// over, with the others changed in it.
void choiceChanged(QComboBox *combo);
// Tells the drop-downs' values changed so far in this turn.
void tellChangedChoices();

// accessibility.cpp: passes an event on to the handler installed before the filter, or to the
// platform's bridge.
void forward(QAccessibleEvent *event);

// accessibility_event_filter.cpp

// Every change event passes here.
void filterEvent(QAccessibleEvent *event);
// Passes an event on: those of a secret field with the masked text, a drop-down's new value
// also as the change of its text, a date or time field's value as its text.
void pass(QAccessibleEvent *event);

// accessibility_held_events.cpp

// Whether the object is the focus widget or lies inside it (a spin box's own line edit).
bool withinFocus(const QObject *object);
// Holds a caret or selection event until the focus is told (or the turn is over).
void hold(QAccessibleEvent *event);
// Passes on the events held for the focus.
void flushHeld();
// Whether a change of the field's text is held.
bool changeHeld(const QObject *object);
// Holds a change of a line edit's text, and what follows it, until it is known who made it (a
// focused one) or whether the field takes the focus within the turn (one without it).
void holdChange(QLineEdit *edit, QAccessibleEvent *event);
// Drops the changes held of a field that takes the focus: the focus tells its text as it is.
void dropChanges(const QObject *object);

// accessibility_gate.cpp

// The toolkit's change of a window's state, held back until the activation has settled.
void activationChanged(QAccessibleEvent *event);
// Settles an activation held back, if one is: a window that became active is told before the
// focus in it.
void settleQueuedActivation();
// Puts the gate of the windows' activation events before every filter of the application.
void leadActivationGate();
// The same at the next turn of the event loop, out of any event being filtered now.
void leadActivationGateLater();

} // namespace Accessibility::detail
