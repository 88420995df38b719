#pragma once

// The plain pieces of forms and cards: a label that never reads its text as markup, and
// buttons that show an icon only but are still found and understood (widgets/form_kit.h has
// the fields and drop-downs).

#include <QIcon>
#include <QPushButton>
#include <QString>
#include <QToolButton>
#include <type_traits>

class QAbstractButton;
class QLabel;
class QWidget;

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
    // Wraps anywhere, even where a blank would do: a 44-digit key takes two lines rather than
    // three.
    bool wrapEveryCharacter = false;
};
QLabel *plainLabel(const QString &text, QWidget *parent, const LabelOptions &options = {});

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

// The same, named for look-ups (tests, style sheets).
template<class Button = QToolButton>
Button *iconButton(const QIcon &icon, const QString &name, const QString &objectName, QWidget *parent, int iconSize = 24)
{
    auto *button = iconButton<Button>(icon, name, parent, iconSize);
    button->setObjectName(objectName);
    return button;
}

// A document card's action: a 20 px icon on a 32 px button, named for look-ups.
QToolButton *cardButton(const QIcon &icon, const QString &name, const QString &objectName, QWidget *parent);

// The style sheet rules of the cards named `cardName` (QFrame#cardName): the rounded grey border
// on the base colour, and the size of their labels' text when `labelPixelSize` is set.
QString cardStyle(const QString &cardName, int labelPixelSize = 0);

} // namespace FormKit
