#pragma once

#include "widgets/connection_wrapper.h"
#include "widgets/icons.h"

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
    // One menu entry and the page it leads to.
    struct Entrada
    {
        QString label;    // menu label
        Icons::Kind icone;
        QString pageKey;  // also the app-bar title
        ConnectionWrapper::PageFactory pagina;
        bool dividerBefore = false;
    };
    // The menu, in order: the one table of the environment's pages.
    static const QList<Entrada> &menu();
    // The entry of a page key, or null.
    static const Entrada *entrada(const QString &pageKey);

    explicit HomeErpScreen(std::function<void(int)> onNavigatedAmbiente, QWidget *parent = nullptr);

    void _onNavigated(const QString &pageKey);

    QString paginaAtual() const { return _pagina; }
    ConnectionWrapper *guard() const { return _guard; }

protected:
    // Shown (after the login, back from the point of sale): the focus goes into the page.
    void showEvent(QShowEvent *event) override;

private:
    void mostrar(const Entrada &entrada);
    void rebuild();
    // The focus into the page shown, and its title told.
    void entrarNaPagina(bool dizerTitulo);

    QString _pagina = QStringLiteral("TARVICO - Home");
    AppBar *_appBar;
    QLabel *_titulo;
    ConnectionWrapper *_guard;
    int _entradas = 0; // pages entered, to tell the title of the last one only
};
