/*
 * Shows a module's icon above its name, both laid out once in the constructor.
 */
#include "pages/module_page.h"

#include <QLabel>
#include <QVBoxLayout>

ModulePage::ModulePage(const QString &titulo, Icons::Kind icone, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    // This stretch and the one added last share the spare height equally, which keeps the icon and
    // title in the vertical middle.
    layout->addStretch();
    auto *icon = new QLabel(this);
    icon->setPixmap(Icons::pixmap(icone, QColor(0x3f, 0x51, 0xb5), 64));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    layout->addSpacing(12);
    auto *label = new QLabel(titulo, this);
    label->setObjectName(QStringLiteral("moduleTitle"));
    QFont font = label->font();
    font.setPixelSize(22);
    font.setBold(true);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    layout->addStretch();
}
