/*
 * Builds a round tool button whose click opens a menu of two environments and reports the pick
 * through a callback. All the work is done in the constructor: it styles the button, fills the
 * menu and ties each entry to the caller's function. The button keeps no record of the current
 * environment, so acting on the number is left to the callback.
 */
#include "widgets/btn_alterar_ambiente.h"

#include "widgets/app_bar.h"
#include "widgets/icons.h"

#include <QMenu>

BtnAlterarAmbiente::BtnAlterarAmbiente(OnNavigated onNavigated, std::optional<QColor> color, QWidget *parent)
    : QToolButton(parent)
{
    setObjectName(QStringLiteral("btnAlterarAmbiente"));
    setIcon(Icons::icon(Icons::swipe, color.value_or(Qt::white)));
    setIconSize(QSize(24, 24));
    setFixedSize(44, 44);
    setToolTip(QStringLiteral("Alterar ambiente"));
    setAccessibleName(QStringLiteral("Alterar ambiente"));
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setPopupMode(QToolButton::InstantPopup);
    setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 22px; background: transparent; }"
                                 "QToolButton:hover { background: rgba(127,127,127,50); }"
                                 "QToolButton::menu-indicator { image: none; width: 0; }"));

    // Each entry carries its own number, so changing the order of the rows leaves what the
    // callback receives untouched.
    auto *menu = makeShellMenu(this);
    menu->setObjectName(QStringLiteral("menuAmbiente"));
    menu->setWindowTitle(QStringLiteral("Alterar ambiente")); // its name to a reader
    const QList<QPair<QString, int>> ambientes = {{QStringLiteral("TARVICO"), 0},
                                                  {QStringLiteral("Frente de Caixa - PDV"), 1}};
    for (const auto &[texto, numero] : ambientes) {
        auto *action = menu->addAction(texto);
        // A plain copy, since a structured binding can't portably be captured by a lambda before
        // C++20.
        const int n = numero;
        connect(action, &QAction::triggered, this, [onNavigated, n] {
            if (onNavigated)
                onNavigated(n);
        });
    }
    setMenu(menu);
}
