// The text interface of a field whose text is a line edit's (a line edit, a spin box).

#include "widgets/accessibility_internal.h"

#include <QFontMetrics>
#include <QLineEdit>

namespace Accessibility::detail {

// Answers a reader's queries and edits of a field's text through the line edit that lineEdit()
// returns, and keeps no state of its own. Reading goes through shownText, so a secret field gives
// only its mask, and the caret is cut to the length of that text. The queries before, at and after
// an offset differ only in what they ask of query(). Selecting and editing act on the line edit
// itself: an edit first places the selection or the caret, then deletes or inserts there.
void LineText::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || !lineEdit()->hasSelectedText())
        return;
    *startOffset = lineEdit()->selectionStart();
    *endOffset = *startOffset + lineEdit()->selectionLength();
}

int LineText::selectionCount() const { return lineEdit()->hasSelectedText() ? 1 : 0; }

void LineText::addSelection(int startOffset, int endOffset) { setSelection(0, startOffset, endOffset); }

void LineText::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0)
        lineEdit()->deselect();
}

void LineText::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    // The line edit takes a start and a length: offsets 2 and 5 become start 2, length 3.
    if (selectionIndex == 0)
        lineEdit()->setSelection(startOffset, endOffset - startOffset);
}

// A field that echoes nothing shows no text, so its caret is told as 0 wherever it really stands.
int LineText::cursorPosition() const { return qMin(lineEdit()->cursorPosition(), characterCount()); }

void LineText::setCursorPosition(int position) { lineEdit()->setCursorPosition(position); }

QString LineText::text(int startOffset, int endOffset) const
{
    if (startOffset > endOffset)
        return QString();
    return shownText(lineEdit()).mid(startOffset, endOffset - startOffset);
}

QString LineText::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                                   int *endOffset) const
{
    // A secret field's text is passed as whole, so that its mask is not split into words or
    // sentences.
    return query(shownText(lineEdit()), secret(lineEdit()), cursorPosition(), offset, boundary, startOffset,
                 endOffset, Which::before);
}

QString LineText::textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                                  int *endOffset) const
{
    return query(shownText(lineEdit()), secret(lineEdit()), cursorPosition(), offset, boundary, startOffset,
                 endOffset, Which::after);
}

QString LineText::textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                               int *endOffset) const
{
    return query(shownText(lineEdit()), secret(lineEdit()), cursorPosition(), offset, boundary, startOffset,
                 endOffset, Which::at);
}

int LineText::characterCount() const { return int(shownText(lineEdit()).size()); }

QRect LineText::characterRect(int offset) const
{
    // From the caret's place and the widths of what the field shows before it.
    const QLineEdit *edit = lineEdit();
    // The text as painted, not the mask of shownText: the widths must be those of the glyphs on
    // screen.
    const QString shown = edit->displayText();
    if (offset < 0 || offset >= shown.size())
        return QRect();
    const QFontMetrics metrics(edit->font());
    const QRect caret = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const int cursor = qBound(0, edit->cursorPosition(), int(shown.size()));
    // Where the text begins, scrolling included. With the caret at x 50 after four characters of 7
    // pixels, the origin is 22, and the character at offset 2 starts at 36.
    const int origin = caret.x() - metrics.horizontalAdvance(shown.left(cursor));
    const QRect local(origin + metrics.horizontalAdvance(shown.left(offset)), caret.y(),
                      metrics.horizontalAdvance(shown.mid(offset, 1)), caret.height());
    return QRect(edit->mapToGlobal(local.topLeft()), local.size());
}

int LineText::offsetAtPoint(const QPoint &point) const
{
    return qMin(lineEdit()->cursorPositionAt(lineEdit()->mapFromGlobal(point)), characterCount());
}

void LineText::scrollToSubstring(int startIndex, int endIndex)
{
    // The caret itself is moved to bring the text into view: it ends at startIndex, and a
    // selection is lost.
    lineEdit()->setCursorPosition(endIndex);
    lineEdit()->setCursorPosition(startIndex);
}

QString LineText::attributes(int offset, int *startOffset, int *endOffset) const
{
    // One run over the whole text: a reader that builds the value from the runs reads it
    // whole. A line edit has one look for all its text.
    Q_UNUSED(offset);
    *startOffset = 0;
    *endOffset = characterCount();
    return QString();
}

void LineText::deleteText(int startOffset, int endOffset)
{
    // An empty range must stop here: with nothing selected, del() would delete the character after
    // the caret.
    if (lineEdit()->isReadOnly() || endOffset <= startOffset)
        return;
    lineEdit()->setSelection(startOffset, endOffset - startOffset);
    lineEdit()->del();
}

void LineText::insertText(int offset, const QString &text)
{
    if (lineEdit()->isReadOnly())
        return;
    // Placing the caret also drops the selection, which insert() would otherwise replace.
    lineEdit()->setCursorPosition(offset);
    lineEdit()->insert(text);
}

void LineText::replaceText(int startOffset, int endOffset, const QString &text)
{
    if (lineEdit()->isReadOnly())
        return;
    // insert() replaces what is selected; when both offsets are equal, it only inserts at
    // startOffset.
    lineEdit()->setSelection(startOffset, endOffset - startOffset);
    lineEdit()->insert(text);
}

} // namespace Accessibility::detail
