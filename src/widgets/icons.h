#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

// The application's line icons, drawn from vector paths in any colour.
namespace Icons {

enum Kind { menu, home, settings, money, inventory, list, person, receipt, swipe, logout, wifiOff, lock, apps, usb, wifi, printer, save, send, search };

QPixmap pixmap(Kind kind, const QColor &color, int size);
QIcon icon(Kind kind, const QColor &color, int size = 24);


// The registers' icons.
QIcon busca(QColor color = QColor(0x49, 0x45, 0x4f));
QIcon pessoa(QColor color = QColor(0x49, 0x45, 0x4f));
QIcon lista(QColor color = QColor(0x49, 0x45, 0x4f));
QIcon editar(QColor color = QColor(0x49, 0x45, 0x4f));
QIcon deletar(QColor color = QColor(0xb3, 0x26, 0x1e));
QIcon mais(QColor color = QColor(0x49, 0x45, 0x4f));
QIcon menos(QColor color = QColor(0x49, 0x45, 0x4f));
QIcon bloqueado(QColor color = QColor(0x49, 0x45, 0x4f));
QIcon fechar(QColor color = QColor(0x49, 0x45, 0x4f));
QIcon confirmar(QColor color = QColor(0x49, 0x45, 0x4f));
QIcon voltar(QColor color = QColor(0x49, 0x45, 0x4f));         // an arrow pointing left

// The actions on fiscal documents and sales.
QIcon baixar(QColor color = QColor(0x49, 0x45, 0x4f));         // an arrow down onto a tray
QIcon codigo(QColor color = QColor(0x49, 0x45, 0x4f));         // code brackets "</>"
QIcon compartilhar(QColor color = QColor(0x49, 0x45, 0x4f));   // three joined dots
QIcon cartaCorrecao(QColor color = QColor(0x49, 0x45, 0x4f));  // a page with a pencil
QIcon cancelar(QColor color = QColor(0xb3, 0x26, 0x1e));       // a cross in a circle
QIcon pdf(QColor color = QColor(0x49, 0x45, 0x4f));            // a page with a folded corner
QIcon informacao(QColor color = QColor(0x49, 0x45, 0x4f));     // an "i" in a circle

// Pictures.
QIcon imagem(QColor color = QColor(0x49, 0x45, 0x4f));         // a framed landscape: hills and the sun
QIcon galeria(QColor color = QColor(0x49, 0x45, 0x4f));        // a framed landscape over a second frame

// The accounts' actions.
QIcon atualizar(QColor color = QColor(0x49, 0x45, 0x4f));      // a circling arrow
QIcon pagamentos(QColor color = QColor(0x49, 0x45, 0x4f));     // a banknote
} // namespace Icons
