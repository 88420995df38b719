// The interface of a spin box: a date, a time, a number.

#include "widgets/accessibility_internal.h"

#include <QAbstractSpinBox>
#include <QAccessibleWidget>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>

namespace Accessibility::detail {

namespace {

// A spin box (a date, a time, a number) as the toolkit presents it: a spin box with a value
// and the text of its own line edit, no children. Its text queries are the line edit's.
class SpinBoxAccessible : public QAccessibleWidget, public QAccessibleValueInterface, public LineText
{
public:
    explicit SpinBoxAccessible(QAbstractSpinBox *box) : QAccessibleWidget(box, QAccessible::SpinBox)
    {
        if (qobject_cast<QSpinBox *>(box))
            addControllingSignal(QStringLiteral("valueChanged(int)"));
        else if (qobject_cast<QDoubleSpinBox *>(box))
            addControllingSignal(QStringLiteral("valueChanged(double)"));
    }

    QAbstractSpinBox *spinBox() const { return static_cast<QAbstractSpinBox *>(widget()); }
    QLineEdit *lineEdit() const override
    {
        return spinBox()->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
    }

    bool isValid() const override { return QAccessibleWidget::isValid() && lineEdit(); }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Value)
            return QAccessibleWidget::text(t);
        // A number without its prefix or suffix, any other value as it shows.
        if (const auto *number = qobject_cast<const QDoubleSpinBox *>(spinBox()))
            return number->textFromValue(number->value());
        return spinBox()->text();
    }
    using LineText::text;

    Relations relations(QAccessible::Relation match) const override
    {
        return withCaption(QAccessibleWidget::relations(match), widget(), match);
    }

    // Value: the box's own value, bounds and step where it has them; a date or a time as a
    // number (see moment).
    QVariant currentValue() const override
    {
        if (const auto *edit = qobject_cast<const QDateTimeEdit *>(spinBox()))
            return moment::asNumber(edit, edit->dateTime());
        return property("value");
    }
    void setCurrentValue(const QVariant &value) override
    {
        if (auto *edit = qobject_cast<QDateTimeEdit *>(spinBox())) {
            if (!edit->isReadOnly() && value.canConvert<double>())
                edit->setDateTime(moment::fromNumber(edit, value.toDouble()));
            return;
        }
        if (spinBox()->metaObject()->indexOfProperty("value") >= 0)
            spinBox()->setProperty("value", value);
    }
    QVariant maximumValue() const override
    {
        if (const auto *edit = qobject_cast<const QDateTimeEdit *>(spinBox()))
            return moment::asNumber(edit, edit->maximumDateTime());
        return property("maximum");
    }
    QVariant minimumValue() const override
    {
        if (const auto *edit = qobject_cast<const QDateTimeEdit *>(spinBox()))
            return moment::asNumber(edit, edit->minimumDateTime());
        return property("minimum");
    }
    QVariant minimumStepSize() const override
    {
        if (const auto *edit = qobject_cast<const QDateTimeEdit *>(spinBox()))
            return moment::step(edit);
        return property("singleStep");
    }

private:
    QVariant property(const char *name) const
    {
        return spinBox()->metaObject()->indexOfProperty(name) >= 0 ? spinBox()->property(name) : QVariant();
    }
};

} // namespace

QAccessibleInterface *spinBoxAccessible(QAbstractSpinBox *box) { return new SpinBoxAccessible(box); }

} // namespace Accessibility::detail
