#pragma once

#include <QAbstractButton>
#include <QMultiHash>
#include <QPointer>
#include <QSet>

// The records whose request (a deletion with no waiting dialog) is under way, and the buttons
// that would start another for them: a record's buttons are off while its request runs, the
// buttons of a card built again meanwhile too. One request per record at a time.
class RecordsUnderWay
{
public:
    // Marks the record's request as under way; false when it already was.
    bool begin(int id);
    void end(int id);
    bool contains(int id) const { return _running.contains(id); }
    // The button of a card just built, enabled unless its record's request runs.
    void bind(QAbstractButton *button, int id);

private:
    void refresh(int id);

    QSet<int> _running;
    QMultiHash<int, QPointer<QAbstractButton>> _buttons;
};
