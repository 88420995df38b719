/*
 * Provides the small services the sale screen's parts have in common. loginAtual and
 * fatosDispositivo collect the values that request bodies need, the button and divider functions
 * build controls, and esvaziarLista and focar handle rows and focus. The functions keep no state
 * of their own: the login is read from BalcoController at each call.
 */
#include "pages/Balco/caixa_comum.h"

#include "core/money.h"
#include "providers/balco_controller.h"
#include "providers/device_utils.h"
#include "widgets/plain_controls.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace CaixaComum {

// Returns a snapshot: a later change in the controller does not reach a request already being
// built. Without a branch or an operator, the matching fields keep their defaults.
LoginBalco loginAtual()
{
    const auto &balco = BalcoController::instance();
    LoginBalco l;
    if (balco.filialSelecionada)
        l.idFilial = balco.filialSelecionada->idFilial;
    if (balco.operador) {
        l.idOperador = balco.operador->idOperador;
        l.nomeOperador = balco.operador->nomeOperador;
    }
    l.caixa = balco.caixa;
    l.filial = balco.filialSelecionada;
    return l;
}

QCoro::Task<FatosDispositivo> fatosDispositivo(ParaPedido pedido)
{
    FatosDispositivo f;
    // The field ip does not hold the same thing in all cases: an item gets the address from
    // getIpAddress, the other two the external one.
    switch (pedido) {
    case ParaPedido::item:
        f.pcOrigem = co_await DeviceUtils::getDeviceInfoJson();
        f.ip = co_await DeviceUtils::getIpAddress();
        f.mac = co_await DeviceUtils::getMacAddress();
        break;
    case ParaPedido::venda:
        f.ip = co_await DeviceUtils::getExternalIpAddress();
        f.pcOrigem = co_await DeviceUtils::getDeviceInfoJson();
        f.mac = co_await DeviceUtils::getMacAddress();
        break;
    case ParaPedido::cancelamento:
        f.ip = co_await DeviceUtils::getExternalIpAddress();
        f.mac = co_await DeviceUtils::getMacAddress();
        f.pcOrigem = co_await DeviceUtils::getDeviceInfoJson();
        break;
    }
    co_return f;
}

QString duasCasas(double valor) { return Money::formatDecimal(valor); }

QPushButton *botaoCor(const QString &texto, const QString &cor, QWidget *parent)
{
    auto *b = new QPushButton(texto, parent);
    b->setMinimumHeight(40);
    b->setMinimumWidth(160);
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 8px;"
                                    " padding: 8px 18px; font-weight: bold; }"
                                    "QPushButton:focus { border: 2px solid #1a1a1a; }"
                                    "QPushButton:disabled { background: #bdbdbd; }")
                         .arg(cor));
    return b;
}

QToolButton *botaoDaTela(const QIcon &icone, const QString &nome, const QString &objectName, QWidget *parent, int tamanho)
{
    auto *b = FormKit::iconButton(icone, nome, parent, tamanho);
    b->setObjectName(objectName);
    b->setFocusPolicy(Qt::StrongFocus);
    return b;
}

QFrame *divisor(QWidget *parent)
{
    auto *linha = new QFrame(parent);
    linha->setFrameShape(QFrame::HLine);
    linha->setFrameShadow(QFrame::Sunken);
    return linha;
}

void esvaziarLista(QBoxLayout *lista, int manter)
{
    // The extra 1 is the closing stretch. With 5 rows, the stretch and manter = 2, the count goes
    // from 6 down to 3: rows 0 and 1 and the stretch remain. Taking at the same index works
    // because later rows move up.
    while (lista->count() > manter + 1) {
        auto *item = lista->takeAt(manter);
        if (auto *w = item->widget()) {
            w->setObjectName(QString());
            w->hide();
            w->deleteLater();
        }
        // takeAt passes the layout item to the caller; deleting it does not delete the widget it
        // held.
        delete item;
    }
}

void focar(QWidget *tela, QWidget *campo)
{
    campo->setFocus(Qt::OtherFocusReason);
    // A dialog that just closed may leave no window active: once its closing has gone
    // through, the screen takes the keyboard back.
    QTimer::singleShot(0, tela, [tela] {
        // With tela as the timer's context, the call is dropped if the screen is destroyed first.
        if (tela->isVisible() && !tela->window()->isActiveWindow() && !QApplication::activeModalWidget())
            tela->window()->activateWindow();
    });
    // With the text selected, the next key typed or code scanned replaces the old value.
    if (auto *linha = qobject_cast<QLineEdit *>(campo))
        linha->selectAll();
}

} // namespace CaixaComum
