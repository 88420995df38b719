#pragma once

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

// The home screen while an employee is logged in: the ERP (0) or the point of sale (1),
// switched through "Alterar ambiente".
class HomeScreen : public QWidget
{
    Q_OBJECT
public:
    explicit HomeScreen(QWidget *parent = nullptr);

    void _onNavigatedAmbiente(int ambiente);

    int ambiente() const { return _ambiente; }
    // The shell now shown: a HomeErpScreen or a HomeBalcoScreen.
    QWidget *shell() const { return _shell; }

private:
    void rebuild();

    int _ambiente = 0;
    QVBoxLayout *_layout;
    QPointer<QWidget> _shell;
};
