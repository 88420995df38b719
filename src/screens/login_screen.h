#pragma once

#include <QWidget>

// The login screen (first page of the root while nobody is logged in).
class LoginScreen : public QWidget
{
    Q_OBJECT
public:
    explicit LoginScreen(QWidget *parent = nullptr);
};
