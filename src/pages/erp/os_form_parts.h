#pragma once

// The small widgets the service-order form's sections are made of (its two source files
// share them).

#include "widgets/labelled_field.h"
#include "widgets/plain_controls.h"
#include "widgets/modal_dialog.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayoutItem>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <initializer_list>

namespace OsFormParts {

inline QString folhaDeEstilo()
{
    const auto c = ModalDialog::coresCampos();
    return QStringLiteral(
               "QLabel { color: %1; background: transparent; }"
               " QLabel#caption { font-size: 12px; color: %3; }"
               " QLabel#contador { font-size: 11px; color: %3; }"
               " QLabel#aviso { color: %3; }"
               " QLineEdit, QPlainTextEdit { background: %2; color: %1; border: 1px solid %3;"
               " border-radius: 6px; padding: 0 10px; min-height: 34px; }"
               " QPlainTextEdit { padding: 6px 10px; }"
               " QLineEdit, QComboBox, QPlainTextEdit { font-size: 14px; }"
               " QLineEdit[readOnly=\"true\"] { background: %5; }"
               " QLineEdit:focus, QPlainTextEdit:focus { border: 2px solid %4; padding: 0 9px; }"
               " QPushButton#verde { background: #2E7D32; color: white; border: none; border-radius: 19px;"
               " min-height: 40px; font-weight: 600; padding: 0 24px; }"
               " QPushButton#verde:disabled { background: #A5C8A7; }"
               " QPushButton#vermelho { background: #C62828; color: white; border: none; border-radius: 19px;"
               " min-height: 40px; font-weight: 600; padding: 0 24px; }"
               " QPushButton#selecionarImagens { background: %5; color: %1; border: 1px solid %3;"
               " border-radius: 17px; min-height: 34px; padding: 0 18px; }"
               " QToolButton#limpar { background: #C62828; border-radius: 12px; }"
               " QToolButton#removerImagem { background: rgba(0,0,0,150); border-radius: 13px; }")
        .arg(c.texto, c.campo, c.borda, c.foco, c.suave);
}

inline QWidget *campo(const QString &rotulo, QWidget *input) { return new FormKit::LabelledField(rotulo, input); }

// A one-line field. With a limit, typing stops at that many characters, yet a longer text
// put in from a stored order is shown whole: the field's own limit would cut it, and the cut
// text is what would be saved. Such a limit follows the text down as the user deletes.
inline QLineEdit *texto(const QString &objectName, int maxLength = 0)
{
    auto *field = new QLineEdit;
    field->setObjectName(objectName);
    if (maxLength > 0) {
        field->setMaxLength(maxLength);
        field->setProperty("limite", maxLength);
        QObject::connect(field, &QLineEdit::textEdited, field, [field, maxLength](const QString &t) {
            field->setMaxLength(qMax(maxLength, int(t.size())));
        });
    }
    return field;
}

inline QLineEdit *somenteLeitura(const QString &objectName)
{
    auto *field = texto(objectName);
    field->setReadOnly(true);
    return field;
}

inline QComboBox *lista(const QString &objectName)
{
    auto *combo = new QComboBox;
    combo->setObjectName(objectName);
    combo->setMinimumContentsLength(10);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setPlaceholderText(QStringLiteral(" "));
    return combo;
}

inline QFrame *divisor()
{
    auto *l = new QFrame;
    l->setFrameShape(QFrame::HLine);
    l->setStyleSheet(QStringLiteral("color: #CAC4D0;"));
    return l;
}

inline QLabel *titulo(const QString &text, int pixelSize)
{
    auto *label = FormKit::plainLabel(text, nullptr);
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    f.setBold(true);
    label->setFont(f);
    return label;
}

inline QHBoxLayout *linha(QWidget *parent = nullptr)
{
    auto *h = new QHBoxLayout(parent);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    return h;
}

inline QWidget *lado(std::initializer_list<QWidget *> widgets)
{
    auto *row = new QWidget;
    auto *h = linha(row);
    for (auto *w : widgets)
        h->addWidget(w, 1);
    return row;
}

// Deletes every row but the stretch at the end; later, as one of them may be running the
// handler that asked for this.
inline void limpar(QBoxLayout *layout)
{
    while (layout->count() > 1) {
        QLayoutItem *item = layout->takeAt(0);
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

// Shows `texto` unless the field already does (typing keeps its cursor); whole, also where
// it is longer than what the field lets the user type.
inline void mostrar(QLineEdit *field, const QString &text)
{
    if (field->text() == text)
        return;
    const int limite = field->property("limite").toInt();
    if (limite > 0)
        field->setMaxLength(std::max({limite, int(text.size()), int(field->text().size())}));
    field->setText(text);
    if (limite > 0)
        field->setMaxLength(qMax(limite, int(text.size())));
}

} // namespace OsFormParts
