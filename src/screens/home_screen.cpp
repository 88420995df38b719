/*
 * Holds one environment shell at a time: the shell's callback reaches _onNavigatedAmbiente(),
 * which ignores the current number and any other than 0 or 1, and rebuild() then retires the old
 * shell and builds the new one.
 */
#include "screens/home_screen.h"

#include "screens/home_balco_screen.h"
#include "screens/home_erp_screen.h"

#include <QVBoxLayout>

HomeScreen::HomeScreen(QWidget *parent) : QWidget(parent), _layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("homeScreen"));
    _layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

void HomeScreen::_onNavigatedAmbiente(int ambiente)
{
    if (ambiente == _ambiente || (ambiente != 0 && ambiente != 1))
        return;
    _ambiente = ambiente;
    rebuild();
}

void HomeScreen::rebuild()
{
    if (_shell) {
        // The old shell goes later: its own menu is what asked for the switch.
        _layout->removeWidget(_shell);
        _shell->hide();
        _shell->deleteLater();
        _shell = nullptr;
    }
    // A weak pointer, because the shells hand this callback on and a call may come after the
    // screen is gone.
    QPointer<HomeScreen> self(this);
    auto onNavigated = [self](int ambiente) {
        if (self)
            self->_onNavigatedAmbiente(ambiente);
    };
    if (_ambiente == 0)
        _shell = new HomeErpScreen(onNavigated, this);
    else
        _shell = new HomeBalcoScreen(onNavigated, this);
    _layout->addWidget(_shell);
    _shell->show();
}
