#pragma once

#include <QColor>
#include <QIcon>

// The few line icons the registers use, drawn so that they look the same on every system.
namespace Icons {
QIcon busca(QColor color = QColor(0x49, 0x45, 0x4f));
QIcon pessoa(QColor color = QColor(0x49, 0x45, 0x4f));
QIcon lista(QColor color = QColor(0x49, 0x45, 0x4f));
QIcon editar(QColor color = QColor(0x49, 0x45, 0x4f));
QIcon deletar(QColor color = QColor(0xb3, 0x26, 0x1e));
QIcon mais(QColor color = QColor(0x49, 0x45, 0x4f));
} // namespace Icons
