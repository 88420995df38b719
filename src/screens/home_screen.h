#pragma once

#include <QWidget>

// The home screen (first page of the root while an employee is logged in).
class HomeScreen : public QWidget
{
    Q_OBJECT
public:
    explicit HomeScreen(QWidget *parent = nullptr);
};
