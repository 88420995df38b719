// The caption beside a field as its label.

#include "widgets/accessibility_internal.h"

#include <QLabel>
#include <QWidget>

namespace Accessibility::detail {

namespace {

// A caption's text as a name: without its mnemonic marks ("&&" stands for "&"), the blanks at
// its ends and a closing ':'.
QString asName(QString text)
{
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text.at(i) == u'&')
            text.remove(i, 1);
    text = text.trimmed();
    if (text.endsWith(u':'))
        text.chop(1);
    return text.trimmed();
}

// The relations of a field. A field with no caption of its own (a label whose buddy it is)

} // namespace

Relations withCaption(Relations relations, QWidget *field, QAccessible::Relation match)
{
    if (!(match & QAccessible::Label))
        return relations;
    for (const auto &relation : relations)
        if (relation.second & QAccessible::Label)
            return relations;
    QWidget *parent = field->parentWidget();
    const QString name = asName(field->accessibleName());
    if (!parent || name.isEmpty())
        return relations;
    const auto labels = parent->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
    for (QLabel *label : labels) {
        if (label->isWindow() || label->isHidden() || asName(label->text()) != name)
            continue;
        if (QAccessibleInterface *caption = QAccessible::queryAccessibleInterface(label)) {
            relations.append({caption, QAccessible::Label});
            break;
        }
    }
    return relations;
}

} // namespace Accessibility::detail
