#include "widgets/accessibility.h"

#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QLineEdit>
#include <QTextBoundaryFinder>
#include <QValidator>
#include <optional>

namespace Accessibility {

namespace {

bool secret(const QLineEdit *edit) { return edit->echoMode() != QLineEdit::Normal; }

// What stands for `text` of a secret field: one "*" for each character, nothing when the
// field echoes nothing.
QString masked(const QLineEdit *edit, const QString &text)
{
    return edit->echoMode() == QLineEdit::NoEcho ? QString() : QString(text.size(), u'*');
}

struct Piece
{
    int start;
    int end;
};

// The piece of a text of `length` that holds `offset`; the end of the text belongs to the last
// piece, except for characters (there is no character at the end).
std::optional<Piece> pieceAt(const QList<int> &edges, int offset, int length, QAccessible::TextBoundaryType boundary)
{
    if (length == 0)
        return std::nullopt;
    if (offset >= length) {
        if (boundary == QAccessible::CharBoundary)
            return std::nullopt;
        offset = length - 1;
    }
    for (qsizetype i = edges.size() - 2; i >= 0; --i)
        if (edges.at(i) <= offset)
            return Piece{edges.at(i), edges.at(i + 1)};
    return std::nullopt;
}

enum class Which { before, at, after };

// A text query answered from the pieces' edges alone: every loop is bounded by the text's
// length, whatever the offset.
QString query(const QString &text, bool whole, int cursor, int offset, QAccessible::TextBoundaryType boundary,
              int *startOffset, int *endOffset, Which which)
{
    const int length = int(text.size());
    if (offset == -2)
        offset = cursor;
    else if (offset == -1)
        offset = length;
    *startOffset = *endOffset = -1;
    if (offset < 0 || offset > length)
        return QString();

    const QList<int> edges = pieceEdges(text, boundary, whole);
    std::optional<Piece> piece = pieceAt(edges, offset, length, boundary);
    switch (which) {
    case Which::at:
        if (!piece) {
            *startOffset = *endOffset = offset;
            return QString();
        }
        break;
    case Which::before: {
        const int from = piece ? piece->start : length;
        piece = from > 0 ? pieceAt(edges, from - 1, length, boundary) : std::nullopt;
        if (!piece) {
            *startOffset = *endOffset = 0;
            return QString();
        }
        break;
    }
    case Which::after: {
        const int to = piece ? piece->end : length;
        piece = to < length ? pieceAt(edges, to, length, boundary) : std::nullopt;
        if (!piece) {
            *startOffset = *endOffset = length;
            return QString();
        }
        break;
    }
    }
    *startOffset = piece->start;
    *endOffset = piece->end;
    return text.mid(piece->start, piece->end - piece->start);
}

// A line edit as assistive technology sees it. It answers what the toolkit's own interface
// answers (role, states, name, value, description, selection, cursor, editing), with the
// differences told in the header.
class LineEditAccessible : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface
{
public:
    explicit LineEditAccessible(QLineEdit *edit) : QAccessibleWidget(edit, QAccessible::EditableText) {}

    QLineEdit *edit() const { return static_cast<QLineEdit *>(widget()); }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = true;
        if (edit()->isReadOnly())
            s.readOnly = true;
        if (secret(edit()))
            s.passwordEdit = true;
        s.selectableText = true;
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        QString str;
        if (t == QAccessible::Value)
            str = shownText(edit());
        if (str.isEmpty())
            str = QAccessibleWidget::text(t);
        if (str.isEmpty() && t == QAccessible::Description)
            str = edit()->placeholderText();
        return str;
    }

    void setText(QAccessible::Text t, const QString &text) override
    {
        if (t != QAccessible::Value) {
            QAccessibleWidget::setText(t, text);
            return;
        }
        if (edit()->isReadOnly())
            return;
        QString value = text;
        int position = 0;
        if (const QValidator *validator = edit()->validator();
            validator && validator->validate(value, position) != QValidator::Acceptable)
            return;
        edit()->setText(value);
    }

    // Text
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (selectionIndex != 0 || !edit()->hasSelectedText())
            return;
        *startOffset = edit()->selectionStart();
        *endOffset = *startOffset + edit()->selectionLength();
    }
    int selectionCount() const override { return edit()->hasSelectedText() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex == 0)
            edit()->deselect();
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex == 0)
            edit()->setSelection(startOffset, endOffset - startOffset);
    }
    int cursorPosition() const override { return qMin(edit()->cursorPosition(), characterCount()); }
    void setCursorPosition(int position) override { edit()->setCursorPosition(position); }

    QString text(int startOffset, int endOffset) const override
    {
        if (startOffset > endOffset)
            return QString();
        return shownText(edit()).mid(startOffset, endOffset - startOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                             int *endOffset) const override
    {
        return query(shownText(edit()), secret(edit()), cursorPosition(), offset, boundary, startOffset, endOffset,
                     Which::before);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                            int *endOffset) const override
    {
        return query(shownText(edit()), secret(edit()), cursorPosition(), offset, boundary, startOffset, endOffset,
                     Which::after);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                         int *endOffset) const override
    {
        return query(shownText(edit()), secret(edit()), cursorPosition(), offset, boundary, startOffset, endOffset,
                     Which::at);
    }
    int characterCount() const override { return int(shownText(edit()).size()); }

    QRect characterRect(int offset) const override
    {
        // From the caret's place and the widths of what the field shows before it.
        const QString shown = edit()->displayText();
        if (offset < 0 || offset >= shown.size())
            return QRect();
        const QFontMetrics metrics(edit()->font());
        const QRect caret = edit()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const int cursor = qBound(0, edit()->cursorPosition(), int(shown.size()));
        const int origin = caret.x() - metrics.horizontalAdvance(shown.left(cursor));
        const QRect local(origin + metrics.horizontalAdvance(shown.left(offset)), caret.y(),
                          metrics.horizontalAdvance(shown.mid(offset, 1)), caret.height());
        return QRect(edit()->mapToGlobal(local.topLeft()), local.size());
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        return qMin(edit()->cursorPositionAt(edit()->mapFromGlobal(point)), characterCount());
    }
    void scrollToSubstring(int startIndex, int endIndex) override
    {
        edit()->setCursorPosition(endIndex);
        edit()->setCursorPosition(startIndex);
    }
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        // One run over the whole text: a reader that builds the value from the runs reads it
        // whole. A line edit has one look for all its text.
        Q_UNUSED(offset);
        *startOffset = 0;
        *endOffset = characterCount();
        return QString();
    }

    // Editable text: edits as the user's own, so masks, validators and undo apply.
    void deleteText(int startOffset, int endOffset) override
    {
        if (edit()->isReadOnly() || endOffset <= startOffset)
            return;
        edit()->setSelection(startOffset, endOffset - startOffset);
        edit()->del();
    }
    void insertText(int offset, const QString &text) override
    {
        if (edit()->isReadOnly())
            return;
        edit()->setCursorPosition(offset);
        edit()->insert(text);
    }
    void replaceText(int startOffset, int endOffset, const QString &text) override
    {
        if (edit()->isReadOnly())
            return;
        edit()->setSelection(startOffset, endOffset - startOffset);
        edit()->insert(text);
    }
};

QAccessibleInterface *lineEditFactory(const QString &className, QObject *object)
{
    // Asked first with the object's own class: a line edit of any kind gets this interface.
    auto *edit = qobject_cast<QLineEdit *>(object);
    if (edit && className == QLatin1String(object->metaObject()->className()))
        return new LineEditAccessible(edit);
    return nullptr;
}

QAccessible::UpdateHandler nextHandler = nullptr;

void filterEvent(QAccessibleEvent *event);

void forward(QAccessibleEvent *event)
{
    if (nextHandler) {
        nextHandler(event);
        return;
    }
    // On to the platform's bridge, through the toolkit's own dispatch without this filter. The
    // dispatch applies a table's model change to the table's interface before anything else:
    // it has been applied already, so the bridge is told of it as a change of data, which that
    // step leaves alone.
    std::optional<QAccessibleTableModelChangeEvent> tableChange;
    if (event->type() == QAccessible::TableModelChanged) {
        const auto *change = static_cast<QAccessibleTableModelChangeEvent *>(event);
        tableChange.emplace(event->object(), QAccessibleTableModelChangeEvent::DataChanged);
        tableChange->setChild(change->child());
        tableChange->setFirstRow(change->firstRow());
        tableChange->setLastRow(change->lastRow());
        tableChange->setFirstColumn(change->firstColumn());
        tableChange->setLastColumn(change->lastColumn());
        event = &*tableChange;
    }
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(&filterEvent);
}

// Every change event passes here: those of a secret field go on with the masked text.
void filterEvent(QAccessibleEvent *event)
{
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

} // namespace

QString shownText(const QLineEdit *edit) { return secret(edit) ? masked(edit, edit->text()) : edit->text(); }

QList<int> pieceEdges(const QString &text, QAccessible::TextBoundaryType boundary, bool whole)
{
    const int length = int(text.size());
    QList<int> edges{0};
    if (length == 0)
        return edges;
    std::optional<QTextBoundaryFinder::BoundaryType> kind;
    switch (boundary) {
    case QAccessible::CharBoundary:
        kind = QTextBoundaryFinder::Grapheme;
        break;
    case QAccessible::WordBoundary:
        if (!whole)
            kind = QTextBoundaryFinder::Word;
        break;
    case QAccessible::SentenceBoundary:
        if (!whole)
            kind = QTextBoundaryFinder::Sentence;
        break;
    case QAccessible::LineBoundary:
    case QAccessible::ParagraphBoundary:
        for (int p = 1; p < length; ++p)
            if (text.at(p - 1) == u'\n')
                edges.append(p);
        break;
    case QAccessible::NoBoundary:
        break;
    }
    if (kind) {
        // Each position asked on its own: no walk from boundary to boundary that could miss
        // the end.
        QTextBoundaryFinder finder(*kind, text);
        for (int p = 1; p < length; ++p) {
            finder.setPosition(p);
            if (!finder.isAtBoundary())
                continue;
            if (*kind == QTextBoundaryFinder::Word
                && !(finder.boundaryReasons() & (QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem)))
                continue;
            edges.append(p);
        }
    }
    edges.append(length);
    return edges;
}

void install()
{
    static const bool factory = [] {
        QAccessible::installFactory(&lineEditFactory);
        return true;
    }();
    Q_UNUSED(factory);
    const QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler(&filterEvent);
    if (previous != &filterEvent)
        nextHandler = previous;
}

} // namespace Accessibility
