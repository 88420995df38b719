#pragma once

// The drop-downs every form is made of, whose entries carry values and are chosen by value.
// Styling stays with each form (its style sheet, heights, spacing); the kit gives the behaviour
// every form must share. The labelled field is in widgets/labelled_field.h, the plain labels and
// icon buttons in widgets/plain_controls.h, the ordered checks of a save in
// widgets/form_checks.h.

#include <QComboBox>
#include <QList>
#include <QPair>
#include <QSignalBlocker>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>

class QLineEdit;

namespace FormKit {

// One entry of a drop-down: the text it shows and the value it stands for.
template<class V>
using Choices = QList<QPair<QString, V>>;

// A drop-down as tall as the text fields beside it and in their font size: the drop-down
// keeps the application's look, which a style sheet would replace.
void matchFields(QComboBox *combo, int minimumHeight, int pixelSize);

// Selects the first entry whose value equals `value` and is of its type (the number 102 is
// not the code "102"); none is selected when `value` is invalid or no entry carries it, so
// a stale value never selects some other entry.
void selectValue(QComboBox *combo, const QVariant &value);

template<class V>
QVariant asVariant(const std::optional<V> &value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

struct FillOptions
{
    // Each entry also shows its text as a tool tip (long descriptions are elided).
    bool toolTips = false;
};

// Replaces the entries and selects the current value, without emitting the drop-down's
// signals: filling is not a choice of the user.
template<class V>
void fill(QComboBox *combo, const Choices<V> &entries, const std::optional<V> &current, FillOptions options = {})
{
    const QSignalBlocker block(combo);
    combo->clear();
    for (const auto &[text, value] : entries) {
        combo->addItem(text, QVariant::fromValue(value));
        if (options.toolTips)
            combo->setItemData(combo->count() - 1, text, Qt::ToolTipRole);
    }
    selectValue(combo, asVariant(current));
}

// The entries from a table whose rows show one field and carry another.
template<class Rows, class R, class V>
Choices<V> choicesFrom(const Rows &rows, QString R::*text, V R::*value)
{
    Choices<V> entries;
    for (const auto &r : rows)
        entries.append({r.*text, r.*value});
    return entries;
}

// The value of the entry at this index, or none.
template<class V>
std::optional<V> valueAt(const QComboBox *combo, int index)
{
    if (index < 0 || index >= combo->count())
        return std::nullopt;
    const QVariant data = combo->itemData(index);
    if (!data.isValid() || !data.canConvert<V>())
        return std::nullopt;
    return data.value<V>();
}

// Runs `chosen` with the value of the entry the user picks (mouse or keyboard); filling the
// drop-down from code does not run it.
template<class V>
void onChosen(QComboBox *combo, QObject *context, std::function<void(V)> chosen)
{
    QObject::connect(combo, &QComboBox::activated, context, [combo, chosen = std::move(chosen)](int index) {
        if (const auto value = valueAt<V>(combo, index))
            chosen(*value);
    });
}

// A read-only field that opens a picker: `tapped` runs on a click in it, and on Enter or Space
// while it has the focus; the field shows the hand cursor.
void onTap(QWidget *field, std::function<void()> tapped);

// A read-only text field that shows a chosen value (a date, a person's document) and opens its
// picker (onTap). Assistive technology reads it as the text field it is: its label as its name
// (LabelledField) and what it shows as its value. Without `tapped` the caller adds its onTap.
QLineEdit *pickerField(const QString &objectName, QWidget *parent, std::function<void()> tapped);

} // namespace FormKit
