#pragma once

// What a screen reader is told without a change of focus, as it hears it: each time the
// window's notification carrier shows, the name it shows with.
//
//     AnunciosOuvidos ouvidos;
//     ... drive the screen ...
//     QTRY_COMPARE(ouvidos.textos(), (QStringList{"Item adicionado: ..."}));

#include "widgets/screen_reader.h"

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QStringList>
#include <QWidget>

namespace TestSupport {

class AnunciosOuvidos : public QObject
{
public:
    AnunciosOuvidos() { qApp->installEventFilter(this); }
    ~AnunciosOuvidos() override { qApp->removeEventFilter(this); }

    QStringList textos() const { return _textos; }
    QString ultimo() const { return _textos.isEmpty() ? QString() : _textos.last(); }
    // The object name of the widget that had the focus as each text was told.
    QStringList focos() const { return _focos; }
    void limpar()
    {
        _textos.clear();
        _focos.clear();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()
            && watched->objectName() == QLatin1String(ScreenReader::kCarrierName)) {
            QAccessibleInterface *i = QAccessible::queryAccessibleInterface(watched);
            // Heard only as a notification.
            if (i && i->role() == QAccessible::Notification)
                _textos << i->text(QAccessible::Name);
            else
                _textos << QStringLiteral("<not a notification>");
            QWidget *foco = QApplication::focusWidget();
            _focos << (foco ? foco->objectName() : QStringLiteral("<nenhum>"));
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QStringList _textos;
    QStringList _focos;
};

} // namespace TestSupport
