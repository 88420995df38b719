/*
 * Lays out and paints a shell's top bar, and makes the menus and buttons placed on it. A stretch
 * in the bar's layout divides it: the leading widget and the title are inserted by index before
 * it, the actions are appended after it. makeAppBarButton() and makeShellMenu() work as a pair,
 * because the menu recognises its button on closing by the menu that was set on it.
 */
#include "widgets/app_bar.h"

#include <QAccessible>
#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <QToolButton>

AppBar::AppBar(QColor background, QColor foreground, QWidget *parent)
    : QWidget(parent), _background(background), _foreground(foreground), _layout(new QHBoxLayout(this))
{
    setObjectName(QStringLiteral("appBar"));
    setFixedHeight(56);
    _layout->setContentsMargins(4, 0, 8, 0);
    _layout->setSpacing(4);
    // Added first, so that whatever addAction() appends later is pushed to the right edge.
    _layout->addStretch(1);
}

void AppBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), _background);
    // A soft shadow under the bar.
    QLinearGradient shade(0, height() - 3, 0, height());
    // The shadow lies inside the bar, as a widget cannot paint beyond its own area: at a height of
    // 56 it darkens from clear at y 53 to an alpha of 40 at 56.
    shade.setColorAt(0, QColor(0, 0, 0, 0));
    shade.setColorAt(1, QColor(0, 0, 0, 40));
    painter.fillRect(QRect(0, height() - 3, width(), 3), shade);
}

// The layout makes the new widget a child of the bar. The old one is deleted at once, so no
// pointer to it may be used after the call.
void AppBar::setLeading(QWidget *leading)
{
    if (_leading) {
        _layout->removeWidget(_leading);
        delete _leading;
    }
    _leading = leading;
    if (_leading)
        _layout->insertWidget(0, _leading);
}

// Works before or after setLeading(): the title goes to index 1 beside a leading widget and to
// index 0 without one, and a leading widget set later is inserted ahead of it. The old title is
// deleted at once.
void AppBar::setTitle(QWidget *title)
{
    if (_title) {
        _layout->removeWidget(_title);
        delete _title;
    }
    _title = title;
    if (_title) {
        _layout->insertSpacing(_leading ? 1 : 0, 0);
        _layout->insertWidget(_leading ? 1 : 0, _title, 0, Qt::AlignVCenter);
    }
}

// Actions stand from left to right in the order they were added.
void AppBar::addAction(QWidget *action) { _layout->addWidget(action, 0, Qt::AlignVCenter); }

// Only creates the label, without a parent; it belongs to the caller until setTitle() or another
// layout takes it.
QWidget *AppBar::makeTitle(const QString &text)
{
    auto *label = new QLabel(text);
    label->setObjectName(QStringLiteral("appBarTitle"));
    QFont font = label->font();
    font.setPixelSize(20);
    font.setWeight(QFont::Medium);
    label->setFont(font);
    label->setContentsMargins(12, 0, 0, 0);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, _foreground);
    label->setPalette(pal);
    return label;
}

QMenu *makeShellMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setStyleSheet(QStringLiteral(
        "QMenu { background: palette(base); border: 1px solid rgba(0,0,0,30); border-radius: 4px; padding: 8px 0; }"
        "QMenu::item { padding: 0 32px 0 51px; min-height: 48px; color: palette(text); }"
        "QMenu::item:selected { background: rgba(63,81,181,28); }"
        "QMenu::icon { left: 16px; }"
        "QMenu::separator { height: 1px; background: rgba(0,0,0,30); margin: 7px 0 8px 0; }"));
    QFont font = menu->font();
    font.setPixelSize(15);
    menu->setFont(font);
    // Opened by a key, the menu starts on its first entry, as a menu bar's menus do: the entry
    // takes the focus and a reader hears the menu open. Opened by the mouse it waits for the
    // pointer.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] {
        // A button with an instant popup opens its menu on the press, so a mouse button is still
        // down at this point; with a key none is.
        if (QGuiApplication::mouseButtons() != Qt::NoButton)
            return;
        // The signal comes before the menu is on screen, so the choice of entry waits for the
        // event loop. By then the menu may have closed or an entry may be active, hence the
        // checks.
        QTimer::singleShot(0, menu, [menu] {
            if (!menu->isVisible() || menu->activeAction())
                return;
            const auto actions = menu->actions();
            for (QAction *action : actions) {
                if (action->isVisible() && action->isEnabled() && !action->isSeparator()) {
                    menu->setActiveAction(action);
                    break;
                }
            }
        });
    });
    // Closed without a choice (Escape, a click beside it), the menu gives the keys back to its
    // button silently: a reader stayed on the entry of a menu no longer there. It is told.
    QObject::connect(menu, &QMenu::aboutToHide, menu, [menu] {
        // The menu is still open when this signal comes; the focus can be judged only after it has
        // closed. If the focus went anywhere but to this menu's button, for instance into a
        // dialog, nothing is announced.
        QTimer::singleShot(0, menu, [menu] {
            auto *button = qobject_cast<QToolButton *>(QApplication::focusWidget());
            if (menu->isVisible() || !button || button->menu() != menu)
                return;
            QAccessibleEvent focus(button, QAccessible::Focus);
            QAccessible::updateAccessibility(&focus);
        });
    });
    return menu;
}

// The button shows only an icon, so the tooltip is also its accessible name. The radius of 22 is
// half the side of 44, which makes the highlight a circle. Setting the menu does not pass its
// ownership to the button.
QToolButton *makeAppBarButton(const QIcon &icon, const QString &tooltip, QWidget *parent, QMenu *menu)
{
    auto *button = new QToolButton(parent);
    button->setIcon(icon);
    button->setIconSize(QSize(24, 24));
    button->setFixedSize(44, 44);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral(
        "QToolButton { border: none; border-radius: 22px; background: transparent; }"
        "QToolButton:hover { background: rgba(255,255,255,40); }"
        "QToolButton:pressed { background: rgba(255,255,255,70); }"
        "QToolButton::menu-indicator { image: none; width: 0; }"));
    if (menu) {
        button->setMenu(menu);
        button->setPopupMode(QToolButton::InstantPopup);
        // Named by its button: a reader says which menu opened.
        if (menu->windowTitle().isEmpty())
            menu->setWindowTitle(tooltip);
    }
    return button;
}
