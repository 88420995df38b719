#include "widgets/date_picker.h"

#include "widgets/modal_dialog.h"

#include <QCalendarWidget>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

QCoro::Task<std::optional<QDate>> showDatePicker(QWidget *context, QString title, QDate initial, QDate first, QDate last,
                                                 DatePickerOptions options)
{
    auto *dialog = new ModalDialog(context, true, title);
    dialog->setObjectName(options.objectName);
    auto *calendario = new QCalendarWidget(dialog->card());
    calendario->setObjectName(QStringLiteral("calendario"));
    calendario->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    if (first.isValid())
        calendario->setMinimumDate(first);
    if (last.isValid())
        calendario->setMaximumDate(last);
    if (initial.isValid())
        calendario->setSelectedDate(initial);
    calendario->setAccessibleName(options.accessibleName.isEmpty() ? title : options.accessibleName);
    dialog->contentLayout()->addWidget(calendario);

    auto escolhido = std::make_shared<std::optional<QDate>>();
    dialog->addAction(QStringLiteral("Cancelar"), [dialog] { dialog->finish(ModalDialog::Dismissed); });
    auto *ok = dialog->addAction(QStringLiteral("OK"), [dialog, calendario, escolhido] {
        *escolhido = calendario->selectedDate();
        dialog->finish(QDialog::Accepted);
    });
    if (options.okAfterChoice) {
        ok->setEnabled(false);
        auto habilitar = [ok] { ok->setEnabled(true); };
        QObject::connect(calendario, &QCalendarWidget::selectionChanged, ok, habilitar);
        QObject::connect(calendario, &QCalendarWidget::clicked, ok, habilitar);
        QObject::connect(calendario, &QCalendarWidget::activated, ok, habilitar);
    }
    co_await ModalDialog::openAndWait(dialog);
    co_return *escolhido;
}
