// The interface of a stack of pages.

#include "widgets/accessibility_internal.h"

#include <QAccessibleWidget>
#include <QStackedWidget>

namespace Accessibility::detail {

namespace {

// A stack of pages (a screen's pages, a tab widget's pages) as a plain pane that holds its
// page on show. The toolkit presents it as a layered pane, a role that readers speak as they
// enter it: every change of screen said "layered pane" once for each stack around the field
// reached, before the field's own name. An unnamed pane is layout to a reader, and unspoken.
class StackAccessible : public QAccessibleWidget
{
public:
    explicit StackAccessible(QStackedWidget *stack) : QAccessibleWidget(stack, QAccessible::Pane) {}

    QStackedWidget *stack() const { return static_cast<QStackedWidget *>(widget()); }

    // Only the page on show is a child: the hidden ones are not there to a reader.
    int childCount() const override { return stack()->currentWidget() ? 1 : 0; }
    QAccessibleInterface *child(int index) const override
    {
        QWidget *page = stack()->currentWidget();
        return index == 0 && page ? QAccessible::queryAccessibleInterface(page) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && stack()->currentWidget() && child->object() == stack()->currentWidget() ? 0 : -1;
    }
};

} // namespace

QAccessibleInterface *stackAccessible(QStackedWidget *stack) { return new StackAccessible(stack); }

} // namespace Accessibility::detail
