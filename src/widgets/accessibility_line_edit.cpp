// The interface of a line edit.

#include "widgets/accessibility_internal.h"

#include <QAccessibleWidget>
#include <QLineEdit>
#include <QValidator>

namespace Accessibility::detail {

namespace {

// A line edit as assistive technology sees it. It answers what the toolkit's own interface
// answers (role, states, name, value, description, selection, cursor, editing), with the
// differences told in the header.
class LineEditAccessible : public QAccessibleWidget, public LineText
{
public:
    explicit LineEditAccessible(QLineEdit *edit) : QAccessibleWidget(edit, QAccessible::EditableText) {}

    QLineEdit *lineEdit() const override { return static_cast<QLineEdit *>(widget()); }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = true;
        if (lineEdit()->isReadOnly())
            s.readOnly = true;
        if (secret(lineEdit()))
            s.passwordEdit = true;
        s.selectableText = true;
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        QString str;
        if (t == QAccessible::Value)
            str = shownText(lineEdit());
        if (str.isEmpty())
            str = QAccessibleWidget::text(t);
        // The placeholder stands for the text only while there is none: a filled field is
        // read with its value, not with the hint of what to type.
        if (str.isEmpty() && t == QAccessible::Description && lineEdit()->text().isEmpty())
            str = lineEdit()->placeholderText();
        return str;
    }
    using LineText::text;

    void setText(QAccessible::Text t, const QString &text) override
    {
        if (t != QAccessible::Value) {
            QAccessibleWidget::setText(t, text);
            return;
        }
        if (lineEdit()->isReadOnly())
            return;
        QString value = text;
        int position = 0;
        if (const QValidator *validator = lineEdit()->validator();
            validator && validator->validate(value, position) != QValidator::Acceptable)
            return;
        lineEdit()->setText(value);
    }

    Relations relations(QAccessible::Relation match) const override
    {
        return withCaption(QAccessibleWidget::relations(match), widget(), match);
    }
};

} // namespace

QAccessibleInterface *lineEditAccessible(QLineEdit *edit) { return new LineEditAccessible(edit); }

} // namespace Accessibility::detail
