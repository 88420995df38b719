#pragma once

#include <QString>

// The one cap on text that leaves the reading of a reply: the server's words inside an error
// text, every console line and every log entry. A server that answers megabytes of text
// (or a token, or a JSON error quoting all of its input) gets a few hundred characters of it
// shown, then "…".
namespace TextCap {

constexpr qsizetype maxChars = 400;

inline QString capped(const QString &text, qsizetype max = maxChars)
{
    if (text.size() <= max)
        return text;
    qsizetype end = max;
    // Never split a surrogate pair: the cut text stays valid UTF-16.
    if (end > 0 && text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end) + QChar(0x2026);
}

} // namespace TextCap
