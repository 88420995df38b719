#pragma once

#include <QAbstractButton>
#include <QMultiHash>
#include <QPointer>
#include <QSet>

// The records whose request (a deletion with no waiting dialog) is under way, and the buttons
// that would start another for them: a record's buttons are off while its request runs, the
// buttons of a card built again meanwhile too. One request per record at a time. A record
// whose request is ended as done takes no other: its buttons stay off from then on (a deletion
// that succeeded, while its card is still shown).
class RecordsUnderWay
{
public:
    // Marks the record's request as under way; false when it already was, or is done.
    bool begin(int id);
    // The request ended; with `done` the record takes no other request.
    void end(int id, bool done = false);
    bool contains(int id) const { return _running.contains(id); }
    // Whether a request for the record could start now.
    bool isFree(int id) const { return !_running.contains(id) && !_done.contains(id); }
    // The button of a card just built, enabled unless its record's request runs or is done.
    void bind(QAbstractButton *button, int id);

private:
    void refresh(int id);

    QSet<int> _running;
    QSet<int> _done;
    QMultiHash<int, QPointer<QAbstractButton>> _buttons;
};
