#pragma once

#include <QString>
#include <optional>

class QBoxLayout;
class QWidget;

// The focus in a list of lines that a screen makes anew as the lines change (the items and
// payments of a sale): a line removed, or drawn again, never leaves the focus on nothing or
// sends it up the window. It goes to the same control of the line now in that place (the
// next line), or, with no line there, to the field that adds lines.
namespace FocusRows {

struct Row
{
    int index = 0;   // the line's place among the layout's widgets
    QString control; // the object name of the control that had the focus in it
};

// A widget the keys can reach now: enabled, shown in its window, a Tab stop.
bool takesFocus(const QWidget *w);

// The first part of `within` that takes the focus now (see takesFocus), if any.
QWidget *firstTakingFocus(const QWidget *within);

// Where the focus that a part of `line` had goes once `line` is made anew or another line is
// in its place: the part of that object name (the line itself for an empty name) while it can
// still hold the focus, else the first part of the line that takes it; null when none does.
QWidget *sameOrFirst(QWidget *line, const QString &control);

// The line of `rows` that holds its window's focus (the focus a dialog over the window will
// give back), if one does.
std::optional<Row> withFocus(const QBoxLayout *rows);

// Gives the focus that `row` had to the same control of the line now at its place among the
// first `count` lines of `rows`, or to `fallback` when there is none; nothing when no line had it.
void giveBack(const QBoxLayout *rows, int count, const std::optional<Row> &row, QWidget *fallback);

} // namespace FocusRows
