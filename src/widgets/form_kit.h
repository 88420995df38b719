#pragma once

// The pieces every form is made of: a labelled field, an icon button, a drop-down whose
// entries carry values and are chosen by value, and the ordered checks of a save.
// Styling stays with each form (its style sheet, heights, spacing); the kit gives the
// behaviour every form must share.

#include <QComboBox>
#include <QIcon>
#include <QList>
#include <QPair>
#include <QPushButton>
#include <QSignalBlocker>
#include <QString>
#include <QToolButton>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>
#include <type_traits>

class QLabel;

namespace FormKit {

// A label of plain text: what it shows comes from the server or the user, and is never read
// as markup. Optionally named (for style sheets and look-ups), bold, wrapping, selectable.
struct LabelOptions
{
    QString objectName = QString();
    bool bold = false;
    bool wordWrap = false;
    bool selectable = false;
    // Wraps at a blank where it can and anywhere where it must: a long run of digits (an
    // access key) breaks inside rather than being cut at the label's edge.
    bool wrapAnywhere = false;
};
QLabel *plainLabel(const QString &text, QWidget *parent, const LabelOptions &options = {});

// An input with its visible label above it. The label becomes the input's accessible name
// (screen readers and outside test drivers find the input by it) and the label's buddy is
// the input. The caption's object name is "caption", for the forms' style sheets.
class LabelledField : public QWidget
{
    Q_OBJECT
public:
    LabelledField(const QString &label, QWidget *input, QWidget *parent = nullptr, int spacing = 2);

    QLabel *caption() const { return _caption; }
    QWidget *input() const { return _input; }

private:
    QLabel *_caption = nullptr;
    QWidget *_input = nullptr;
};

// Gives a button without text what it needs to be found and understood: the icon at this
// size, the name saying what it does as its accessible name and tool tip, the hand cursor.
void prepareIconButton(QAbstractButton *button, const QIcon &icon, const QString &name, int iconSize);

// An icon-only button (QToolButton or QPushButton). A push button never becomes the
// default button of its dialog, so Enter in a field does not press it; a tool button is
// drawn flat.
template<class Button = QToolButton>
Button *iconButton(const QIcon &icon, const QString &name, QWidget *parent, int iconSize = 24)
{
    static_assert(std::is_base_of_v<QAbstractButton, Button>);
    auto *button = new Button(parent);
    prepareIconButton(button, icon, name, iconSize);
    if constexpr (std::is_base_of_v<QPushButton, Button>)
        button->setAutoDefault(false);
    if constexpr (std::is_base_of_v<QToolButton, Button>)
        button->setAutoRaise(true);
    return button;
}

// One entry of a drop-down: the text it shows and the value it stands for.
template<class V>
using Choices = QList<QPair<QString, V>>;

// A document card's action: a 20 px icon on a 32 px button, named for look-ups.
QToolButton *cardButton(const QIcon &icon, const QString &name, const QString &objectName, QWidget *parent);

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

// The checks of a save, in the order they are told: the first one that fails stops the
// rest and gives its text. A later check runs only when every earlier one passed, so it
// may rely on them (or tidy the input as a save would).
//
//     return FormKit::Checks()
//         .require([&] { return !nome.isEmpty(); }, QStringLiteral("Informe o nome"))
//         .add([&] { return checarTaxas(); })
//         .firstFailure();
class Checks
{
public:
    using Check = std::function<std::optional<QString>()>;

    // Fails with `failureText` when `holds` returns false.
    Checks &require(std::function<bool()> holds, QString failureText);
    // A check that finds its own failure text, or none when it passes.
    Checks &add(Check check);

    std::optional<QString> firstFailure() const;

private:
    QList<Check> _checks;
};

// A read-only field that opens a picker: `tapped` runs on a click in it, and on Enter or Space
// while it has the focus; the field shows the hand cursor.
void onTap(QWidget *field, std::function<void()> tapped);

} // namespace FormKit
