#include "widgets/focus_rows.h"

#include <QBoxLayout>
#include <QWidget>

namespace FocusRows {

namespace {

QWidget *lineAt(const QBoxLayout *rows, int index)
{
    int seen = 0;
    for (int i = 0; i < rows->count(); ++i)
        if (QWidget *w = rows->itemAt(i)->widget())
            if (seen++ == index)
                return w;
    return nullptr;
}

} // namespace

bool takesFocus(const QWidget *w)
{
    return w->isEnabled() && w->isVisibleTo(w->window()) && (w->focusPolicy() & Qt::TabFocus);
}

QWidget *firstTakingFocus(const QWidget *within)
{
    for (QWidget *w : within->findChildren<QWidget *>())
        if (takesFocus(w))
            return w;
    return nullptr;
}

QWidget *sameOrFirst(QWidget *line, const QString &control)
{
    QWidget *same = control.isEmpty() ? line : line->findChild<QWidget *>(control);
    // The part had the focus: any policy that let it have it lets it have it again.
    if (same && same->isEnabled() && same->isVisibleTo(same->window()) && same->focusPolicy() != Qt::NoFocus)
        return same;
    return firstTakingFocus(line);
}

std::optional<Row> withFocus(const QBoxLayout *rows)
{
    const QWidget *owner = rows->parentWidget();
    QWidget *focus = owner ? owner->window()->focusWidget() : nullptr;
    if (!focus)
        return std::nullopt;
    int seen = 0;
    for (int i = 0; i < rows->count(); ++i) {
        QWidget *w = rows->itemAt(i)->widget();
        if (!w)
            continue;
        if (w == focus || w->isAncestorOf(focus))
            return Row{seen, focus->objectName()};
        ++seen;
    }
    return std::nullopt;
}

void giveBack(const QBoxLayout *rows, int count, const std::optional<Row> &row, QWidget *fallback)
{
    if (!row)
        return;
    QWidget *target = nullptr;
    if (row->index < count)
        if (QWidget *line = lineAt(rows, row->index)) {
            // A line just made shows with the next turn of the event loop, as its layout
            // shows it; it is shown now, to take the focus.
            if (!line->testAttribute(Qt::WA_WState_ExplicitShowHide) && line->parentWidget()
                && line->parentWidget()->isVisible())
                line->show();
            target = sameOrFirst(line, row->control);
        }
    if (!target)
        target = fallback;
    if (target)
        target->setFocus(Qt::OtherFocusReason);
}

} // namespace FocusRows
