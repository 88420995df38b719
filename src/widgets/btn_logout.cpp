/*
 * Shows a round button that asks for confirmation when clicked and, on a yes, has the application
 * controller log out. The click handler only starts the perguntar() coroutine and returns, so the
 * interface keeps running while the question is open.
 */
#include "widgets/btn_logout.h"

#include "providers/app_controller.h"
#include "services/error_guard.h"
#include "widgets/icons.h"
#include "widgets/modais.h"

BtnLogout::BtnLogout(std::optional<QColor> color, QWidget *parent) : QToolButton(parent)
{
    setObjectName(QStringLiteral("btnLogout"));
    setIcon(Icons::icon(Icons::logout, color.value_or(Qt::white)));
    setIconSize(QSize(24, 24));
    // Half of this side is the 22 px radius in the style sheet, which makes the hover background a
    // circle.
    setFixedSize(44, 44);
    setToolTip(QStringLiteral("Logout"));
    setAccessibleName(QStringLiteral("Logout"));
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 22px; background: transparent; }"
                                 "QToolButton:hover { background: rgba(127,127,127,50); }"));
    connect(this, &QToolButton::clicked, this, [this] { launch(perguntar()); });
}

QCoro::Task<> BtnLogout::perguntar()
{
    // The state is a singleton: confirming still logs out if this button is gone by then.
    const bool confirmado = co_await askConfirm(this, QStringLiteral("Deseja realmente deslogar do Tarvico ?"));
    // A refusal ends the coroutine here with the session untouched.
    if (confirmado)
        AppController::instance().deslogar();
}
