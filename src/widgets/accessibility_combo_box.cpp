// The interface of a drop-down, and its new value told as a change of its text, once a turn.

#include "widgets/accessibility_internal.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <utility>

namespace Accessibility::detail {

namespace {

// A drop-down as the toolkit presents it (its list, an editable one's line edit, the action that
// opens the list, the shown choice as its name on Linux, where readers read the choice from the
// name and the label from the relations), and a drop-down that is not editable also as a
// read-only text: its current value.
class ComboBoxAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit ComboBoxAccessible(QComboBox *combo) : QAccessibleWidget(combo, QAccessible::ComboBox), _told(value()) {}

    QComboBox *comboBox() const { return static_cast<QComboBox *>(widget()); }

    // What the drop-down shows: the chosen entry's text, an editable one's typed text.
    QString value() const { return comboBox()->isEditable() ? comboBox()->lineEdit()->text() : comboBox()->currentText(); }

    // Takes `now` as what assistive technology was told the drop-down shows; the text told before.
    QString tell(const QString &now) { return std::exchange(_told, now); }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // An editable drop-down's text is its line edit's.
        if (type == QAccessible::TextInterface && !comboBox()->isEditable())
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    int childCount() const override { return comboBox()->isEditable() ? 2 : 1; }
    QAccessibleInterface *child(int index) const override
    {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(comboBox()->view());
        if (index == 1 && comboBox()->isEditable())
            return QAccessible::queryAccessibleInterface(comboBox()->lineEdit());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child)
            return -1;
        if (child->object() == comboBox()->view())
            return 0;
        if (comboBox()->isEditable() && child->object() == comboBox()->lineEdit())
            return 1;
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        if (!comboBox()->isEditable())
            return nullptr;
        const QLineEdit *edit = comboBox()->lineEdit();
        return QRect(edit->mapToGlobal(QPoint(0, 0)), edit->size()).contains(x, y) ? child(1) : nullptr;
    }
    QAccessibleInterface *focusChild() const override
    {
        // An editable drop-down keeps the focus for its line edit: the line edit is its focus child.
        return comboBox()->isEditable() ? child(1) : nullptr;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = comboBox()->view()->isVisible();
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        QString str;
        if (t == QAccessible::Value) {
            str = value();
        } else if (t == QAccessible::Name) {
#ifdef Q_OS_UNIX
            str = value();
#endif
        } else if (t == QAccessible::Accelerator) {
            str = QKeySequence(Qt::Key_Down).toString(QKeySequence::NativeText);
        }
        if (str.isEmpty())
            str = QAccessibleWidget::text(t);
        return str;
    }

    Relations relations(QAccessible::Relation match) const override
    {
        return withCaption(QAccessibleWidget::relations(match), widget(), match);
    }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    QString localizedActionDescription(const QString &name) const override
    {
        if (name == showMenuAction() || name == pressAction())
            return QComboBox::tr("Open the combo box selection popup");
        return QString();
    }
    void doAction(const QString &name) override
    {
        if (name != showMenuAction() && name != pressAction())
            return;
        if (comboBox()->view()->isVisible())
            comboBox()->hidePopup();
        else
            comboBox()->showPopup();
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

    // Text: the value, read-only, without caret, chosen whole: the value is the selection (a
    // reader speaks a new text that is also the selection, and nothing else of a drop-down's
    // text changes).
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (selectionIndex == 0 && selectionCount() == 1)
            *endOffset = characterCount();
    }
    int selectionCount() const override { return value().isEmpty() ? 0 : 1; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override
    {
        if (startOffset > endOffset)
            return QString();
        return value().mid(startOffset, endOffset - startOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                             int *endOffset) const override
    {
        return query(value(), false, 0, offset, boundary, startOffset, endOffset, Which::before);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                            int *endOffset) const override
    {
        return query(value(), false, 0, offset, boundary, startOffset, endOffset, Which::after);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                         int *endOffset) const override
    {
        return query(value(), false, 0, offset, boundary, startOffset, endOffset, Which::at);
    }
    int characterCount() const override { return int(value().size()); }
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int *startOffset, int *endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return QString();
    }

private:
    QString _told;
};

// A drop-down's new value told, once the changes of a turn are over (see changedChoices): as
// the toolkit's value event (which the Linux bridge turns into a change of name and of
// selection, both unheard) and as the change of its text: the new value inserted at the start,
// then the value before removed after it. A reader speaks the insertion, the new value and the
// selection alike; told as one replacement, the removal of what was selected comes first and
// is spoken as "selection deleted" instead.
void tellValue(QComboBox *combo)
{
    auto *shown = dynamic_cast<ComboBoxAccessible *>(QAccessible::queryAccessibleInterface(combo));
    if (!shown)
        return;
    const QString now = shown->value();
    const QString before = shown->tell(now);
    if (before == now)
        return;
    QAccessibleValueChangeEvent value(combo, now);
    forward(&value);
    if (!now.isEmpty()) {
        QAccessibleTextInsertEvent inserted(combo, 0, now);
        forward(&inserted);
    }
    if (!before.isEmpty()) {
        QAccessibleTextRemoveEvent removed(combo, int(now.size()), before);
        forward(&removed);
    }
}

// The drop-downs whose value changed in this turn of the event loop. A drop-down refilled
// goes through several values at once (emptied, then its value chosen again, maybe twice): its
// value is told once the turn is over, and only when it differs from the one told before, so a
// refill that keeps the value tells nothing ("selection deleted" and the value again, each
// time, were heard).
QList<QPointer<QComboBox>> &changedChoices()
{
    static QList<QPointer<QComboBox>> combos;
    return combos;
}

} // namespace

void tellChangedChoices()
{
    const QList<QPointer<QComboBox>> combos = std::exchange(changedChoices(), {});
    for (const auto &combo : combos)
        if (combo)
            tellValue(combo);
}

void choiceChanged(QComboBox *combo)
{
    if (changedChoices().isEmpty())
        QTimer::singleShot(0, qApp, &tellChangedChoices);
    if (!changedChoices().contains(combo))
        changedChoices().append(combo);
}

QAccessibleInterface *comboBoxAccessible(QComboBox *combo) { return new ComboBoxAccessible(combo); }

} // namespace Accessibility::detail
