// install(): the fields' interfaces and the filter of the change events, and the way an event
// goes on from the filter. The pieces are listed in accessibility_internal.h.

#include "widgets/accessibility_internal.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QStackedWidget>
#include <optional>

namespace Accessibility {

namespace detail {

namespace {

QAccessibleInterface *fieldFactory(const QString &className, QObject *object)
{
    // Asked first with the object's own class: a field of any of these kinds gets its interface.
    if (!object || !object->isWidgetType() || className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    if (auto *edit = qobject_cast<QLineEdit *>(object))
        return lineEditAccessible(edit);
    if (auto *box = qobject_cast<QAbstractSpinBox *>(object))
        return spinBoxAccessible(box);
    if (auto *combo = qobject_cast<QComboBox *>(object))
        return comboBoxAccessible(combo);
    if (auto *stack = qobject_cast<QStackedWidget *>(object))
        return stackAccessible(stack);
    if (className == QLatin1String("QFrame"))
        return frameAccessible(static_cast<QFrame *>(object));
    return nullptr;
}

QAccessible::UpdateHandler nextHandler = nullptr;

} // namespace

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

} // namespace detail

void install()
{
    static const bool factory = [] {
        QAccessible::installFactory(&detail::fieldFactory);
        return true;
    }();
    Q_UNUSED(factory);
    detail::leadActivationGate();
    const QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler(&detail::filterEvent);
    if (previous != &detail::filterEvent)
        detail::nextHandler = previous;
}

} // namespace Accessibility
