#include "screens/home_screen.h"

#include "providers/app_controller.h"

#include <QLabel>
#include <QVBoxLayout>

HomeScreen::HomeScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("homeScreen"));
    auto *layout = new QVBoxLayout(this);
    const auto &f = AppController::instance().funcionario;
    auto *label = new QLabel(QStringLiteral("TARVICO - Home") + (f ? QStringLiteral("\n") + f->login : QString()), this);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
}
