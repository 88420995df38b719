/*
 * Keeps ids in two sets, running and done, and switches an id's bound buttons on or off whenever
 * either set changes.
 */
#include "widgets/records_under_way.h"

bool RecordsUnderWay::begin(int id)
{
    if (!isFree(id))
        return false;
    _running.insert(id);
    refresh(id);
    return true;
}

void RecordsUnderWay::end(int id, bool done)
{
    _running.remove(id);
    if (done)
        _done.insert(id);
    refresh(id);
}

void RecordsUnderWay::bind(QAbstractButton *button, int id)
{
    // The cards of earlier pages and searches are gone with their buttons.
    _buttons.remove(id, QPointer<QAbstractButton>());
    _buttons.insert(id, button);
    button->setEnabled(isFree(id));
}

void RecordsUnderWay::refresh(int id)
{
    // Buttons deleted since they were bound leave null pointers here, which the loop below would
    // otherwise dereference.
    _buttons.remove(id, QPointer<QAbstractButton>());
    const bool enabled = isFree(id);
    for (auto it = _buttons.find(id); it != _buttons.end() && it.key() == id; ++it)
        (*it)->setEnabled(enabled);
}
