#pragma once

#include <QColor>
#include <QIcon>

// Line icons of the actions on fiscal documents (save, share, correct, cancel), drawn in
// the registers' stroke style.
namespace IconsDocumento {

QIcon baixar(QColor color = QColor(0x49, 0x45, 0x4f));         // an arrow down onto a tray
QIcon codigo(QColor color = QColor(0x49, 0x45, 0x4f));         // code brackets "</>"
QIcon compartilhar(QColor color = QColor(0x49, 0x45, 0x4f));   // three joined dots
QIcon cartaCorrecao(QColor color = QColor(0x49, 0x45, 0x4f));  // a page with a pencil
QIcon cancelar(QColor color = QColor(0xb3, 0x26, 0x1e));       // a cross in a circle
QIcon pdf(QColor color = QColor(0x49, 0x45, 0x4f));            // a page with a folded corner

} // namespace IconsDocumento
