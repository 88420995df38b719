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
//   toolkit's own value event, so it is heard as it changes by keys or by the list; the
//   changes of one turn of the event loop are told as one, so a drop-down refilled with the
//   value it had tells nothing;
// - a line edit's placeholder describes it only while it is empty;
// - a stack of pages is a plain pane holding the page it shows (no "layered pane" spoken
//   before every field reached on another screen).
// And of the events the toolkit sends:
// - a field that takes the focus is told focused before its caret and selection, so the
//   reader speaks it the first time as every time after, however it got the focus;
// - a field without the focus tells no caret or selection (no "unselected" chatter from a
//   field left, no caret of a field that the program fills before it focuses it);
// - a spin box's own line edit tells its selection as the spin box's (one text, one selection);
// - a window's activation is told once, when the active window changes to one that can take
//   the keys: the window system's moves back and forth as dialogs and menus open and close
//   (a dialog, the window behind it, the dialog again) are not heard.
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
