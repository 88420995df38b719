// A field's text as assistive technology gets it, and the answers to its text queries.

#include "widgets/accessibility_internal.h"

#include <QLineEdit>
#include <QTextBoundaryFinder>
#include <optional>

namespace Accessibility {

namespace detail {

// Gives a field's text as readers may have it and finds the piece (character, word, sentence,
// line) before, at or after an offset. Any echo mode but the normal one makes a field secret, and
// shownText then masks it. For a query, pieceEdges cuts the text at rising edges, pieceAt finds
// the piece that holds an offset, and query steps to its neighbour where asked.
bool secret(const QLineEdit *edit) { return edit->echoMode() != QLineEdit::Normal; }

QString masked(const QLineEdit *edit, const QString &text)
{
    // The mask is as long as the text, so offsets fit both: "abc" gives "***".
    return edit->echoMode() == QLineEdit::NoEcho ? QString() : QString(text.size(), u'*');
}

namespace {

// A half-open range: the character at end belongs to the next piece.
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
    // The last edge only ends a piece, so the search starts at the one before it. With edges 0, 2,
    // 3, 5, offset 2 gives the piece from 2 to 3.
    for (qsizetype i = edges.size() - 2; i >= 0; --i)
        if (edges.at(i) <= offset)
            return Piece{edges.at(i), edges.at(i + 1)};
    return std::nullopt;
}

} // namespace

QString query(const QString &text, bool whole, int cursor, int offset, QAccessible::TextBoundaryType boundary,
              int *startOffset, int *endOffset, Which which)
{
    const int length = int(text.size());
    // Two offsets have a meaning of their own: -2 is the caret, -1 the end of the text.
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
        // Without a piece at the offset, the search starts from the end: for characters of "abc"
        // at offset 3, the one before is "c".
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
        // The check of the end is needed: pieceAt would take that offset back into the last piece
        // and tell it again.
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

} // namespace detail

QString shownText(const QLineEdit *edit)
{
    return detail::secret(edit) ? detail::masked(edit, edit->text()) : edit->text();
}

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
        // With no kind set, only the edges 0 and length remain, one piece.
        if (!whole)
            kind = QTextBoundaryFinder::Word;
        break;
    case QAccessible::SentenceBoundary:
        if (!whole)
            kind = QTextBoundaryFinder::Sentence;
        break;
    case QAccessible::LineBoundary:
    case QAccessible::ParagraphBoundary:
        // A newline ends its own line: "a\nb" gives the edges 0, 2, 3.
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
            // Only starts and ends of words count, so what lies between two words is one piece:
            // "a, b" gives 0, 1, 3, 4.
            if (*kind == QTextBoundaryFinder::Word
                && !(finder.boundaryReasons() & (QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem)))
                continue;
            edges.append(p);
        }
    }
    edges.append(length);
    return edges;
}

} // namespace Accessibility
