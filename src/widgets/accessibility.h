#pragma once

#include <QAccessible>
#include <QList>
#include <QString>

class QLineEdit;

// What assistive technology (screen readers through AT-SPI or UI Automation) gets from the
// client's fields, in place of the toolkit's own answers:
// - line edits, spin boxes (dates, times, numbers) and drop-downs answer every text query
//   (character, word, sentence, line, at any offset from 0 to the length) at once: the
//   toolkit's own word query at the end of a spin box's text never returns;
// - a secret field (any echo mode but Normal) gives its masked text ("*" for each character,
//   nothing when it echoes nothing), in its text queries and in the events that tell of a
//   change: no typed character of a password is ever spoken;
// - the text attributes cover the whole text in one run, so a value is read whole;
// - a field without a label of its own (a caption whose buddy it is) is labelled by the
//   caption beside it that shows its name, so a reader that asks for the label hears it;
// - a date or time field has a value that changes with it (a number: days, or seconds) and
//   tells each new value with the text it shows, so each change by keys is heard as shown;
// - a drop-down's text is its current value, selected whole, and a new value is told as a
//   change of that text (the new value inserted, then the one before removed) besides the
//   toolkit's own value event, so it is heard as it changes by keys or by the list.
// And of the events the toolkit sends:
// - a field that takes the focus is told focused before its caret and selection, so the
//   reader speaks it the first time as every time after;
// - a field that loses the focus tells no selection it drops (no "unselected" chatter);
// - a spin box's own line edit tells its selection as the spin box's (one text, one selection).
namespace Accessibility {

// Installs the fields' interfaces and the filter of the change events. Safe to call more
// than once; an update handler installed before the filter still receives every event, after
// the filter.
void install();

// The text of a line edit as assistive technology gets it.
QString shownText(const QLineEdit *edit);

// The edges of the pieces of `text` for a kind of boundary, ascending from 0 to the text's
// length (a single 0 for an empty text). `whole` makes the text one piece for words and
// sentences (a masked secret has neither).
QList<int> pieceEdges(const QString &text, QAccessible::TextBoundaryType boundary, bool whole = false);

} // namespace Accessibility
