#pragma once

#include <QCoro/QCoroTask>
#include <QDate>
#include <QString>
#include <optional>

class QWidget;

// What differs between the screens that ask for a day.
struct DatePickerOptions
{
    // The dialog's object name (tests and outside drivers find the picker by it).
    QString objectName = QStringLiteral("seletorData");
    // The calendar's accessible name; the title when empty.
    QString accessibleName;
    // "OK" stays disabled until the user chooses a day (a screen with no sensible day to
    // start from takes none by mistake); otherwise the initial day can be taken at once.
    bool okAfterChoice = false;
};

// The one calendar dialog of the application: a pt-BR calendar over context, between first
// and last (both selectable), starting at initial (today, kept within the range, when
// initial is invalid), with "Cancelar" and "OK". Finishes with the day taken by "OK"; none
// after "Cancelar", Esc, a click outside, or when the dialog went away.
QCoro::Task<std::optional<QDate>> showDatePicker(QWidget *context, QString title, QDate initial, QDate first, QDate last,
                                                 DatePickerOptions options = {});
