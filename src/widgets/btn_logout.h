#pragma once

#include <QCoro/QCoroTask>
#include <QColor>
#include <QToolButton>
#include <optional>

// Logs the employee out after asking; its icon is white unless a colour is given.
class BtnLogout : public QToolButton
{
    Q_OBJECT
public:
    explicit BtnLogout(std::optional<QColor> color = std::nullopt, QWidget *parent = nullptr);

private:
    QCoro::Task<> perguntar();
};
