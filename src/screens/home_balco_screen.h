#pragma once

#include "widgets/connection_wrapper.h"

#include <QMap>
#include <QPointer>
#include <QWidget>
#include <functional>

class AppBar;
#include "pages/Balco/balco_login_screen.h"
class QLabel;
class QToolButton;
class QVBoxLayout;

// The point-of-sale environment: the operator login until an operator is logged in, then
// the sale screen ("Home") or the list of sales ("listVendas") inside one connection
// guard. Leaving it logs the operator out.
class HomeBalcoScreen : public QWidget
{
    Q_OBJECT
public:
    explicit HomeBalcoScreen(std::function<void(int)> onNavigatedAmbiente, QWidget *parent = nullptr);
    ~HomeBalcoScreen() override;

    void _onNavigated(const QString &pageKey);

    QString paginaAtual() const { return _pagina; }
    ConnectionWrapper *guard() const { return _guard; }
    BalcoLoginScreen *loginScreen() const { return _login; }

private:
    void rebuild();
    QCoro::Task<> sair();

    QString _pagina = QStringLiteral("Home");
    QMap<QString, ConnectionWrapper::PageFactory> _screens;
    QVBoxLayout *_layout;
    AppBar *_appBar;
    QToolButton *_menuButton;
    QLabel *_titulo;
    QLabel *_bemVindo;
    QLabel *_caixaOperador;
    QPointer<ConnectionWrapper> _guard;
    QPointer<BalcoLoginScreen> _login;
    QMetaObject::Connection _observacao;
};
