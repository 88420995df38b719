#pragma once

#include "widgets/icons.h"

#include <QWidget>

// The frame of a module page whose screens are not in this build yet: the module's icon
// and name in the middle of the page.
class ModulePage : public QWidget
{
    Q_OBJECT
public:
    ModulePage(const QString &titulo, Icons::Kind icone, QWidget *parent = nullptr);
};
