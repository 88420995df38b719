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

bool takesFocus(const QWidget *w)
{
    return w->isEnabled() && w->isVisibleTo(w->window()) && (w->focusPolicy() & Qt::TabFocus);
}

} // namespace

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
            if (auto *same = line->findChild<QWidget *>(row->control); same && takesFocus(same))
                target = same;
            else
                for (QWidget *w : line->findChildren<QWidget *>())
                    if (takesFocus(w)) {
                        target = w;
                        break;
                    }
        }
    if (!target)
        target = fallback;
    if (target)
        target->setFocus(Qt::OtherFocusReason);
}

} // namespace FocusRows
