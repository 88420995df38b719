#pragma once

#include <QColor>
#include <QToolButton>
#include <functional>
#include <optional>

// Offers the two environments, "TARVICO" (0) and "Frente de Caixa - PDV" (1), and calls
// back with the number of the one chosen. Its icon is white unless a colour is given.
class BtnAlterarAmbiente : public QToolButton
{
    Q_OBJECT
public:
    using OnNavigated = std::function<void(int)>;

    explicit BtnAlterarAmbiente(OnNavigated onNavigated, std::optional<QColor> color = std::nullopt,
                                QWidget *parent = nullptr);
};
