// The interface of a plain frame, a line across a screen as a separator.

#include "widgets/accessibility_internal.h"

#include <QAccessibleWidget>
#include <QFrame>

namespace Accessibility::detail {

namespace {

// A plain frame as the toolkit presents it (a border, which readers name "frame"), but a line
// drawn across a screen as a separator: a review of the screen read "frame" where a divider
// lies. The shape is read as it is asked for, since it is set after the frame is made.
class FrameAccessible : public QAccessibleWidget
{
public:
    explicit FrameAccessible(QFrame *frame) : QAccessibleWidget(frame, QAccessible::Border) {}

    QAccessible::Role role() const override
    {
        const auto shape = static_cast<QFrame *>(widget())->frameShape();
        return shape == QFrame::HLine || shape == QFrame::VLine ? QAccessible::Separator : QAccessible::Border;
    }
};

} // namespace

QAccessibleInterface *frameAccessible(QFrame *frame) { return new FrameAccessible(frame); }

} // namespace Accessibility::detail
