#pragma once

#include "widgets/connection_wrapper.h"
#include "widgets/icons.h"

#include <QMap>
#include <QPointer>
#include <QWidget>
#include <functional>

class AppBar;
class QLabel;
class QMenu;

// The ERP environment: one module page at a time, chosen in the menu, inside one
// connection guard that stays across page changes.
class HomeErpScreen : public QWidget
{
    Q_OBJECT
public:
    struct Entrada
    {
        QString label;    // menu label
        Icons::Kind icone;
        QString pageKey;  // also the app-bar title
        bool dividerBefore = false;
    };
    // The menu, in order.
    static const QList<Entrada> &menu();

    explicit HomeErpScreen(std::function<void(int)> onNavigatedAmbiente, QWidget *parent = nullptr);

    void _onNavigated(const QString &pageKey);

    QString paginaAtual() const { return _pagina; }
    ConnectionWrapper *guard() const { return _guard; }

private:
    void rebuild();

    QString _pagina = QStringLiteral("TARVICO - Home");
    QMap<QString, ConnectionWrapper::PageFactory> _screens;
    AppBar *_appBar;
    QLabel *_titulo;
    ConnectionWrapper *_guard;
};
