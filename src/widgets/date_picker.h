#pragma once

#include <QCoro/QCoroTask>
#include <QDate>
#include <QString>
#include <optional>

class QCalendarWidget;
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

// Makes a calendar of the application what every one of them is: a day typed on it is taken as
// typed, within the calendar's range, or not at all; its buttons are named, and the month and
// year buttons are Tab stops; the day chosen is told to screen readers with its month and year
// (also when Tab comes back onto the days), and so is a typed day refused. Typing: the day's eight digits, day, month
// and year ("01021990" is 1 February 1990; "1/2/1990" too), shown at the calendar's bottom as
// they come, with no time limit between them. Backspace takes back a digit; any other key, a
// click or a day chosen otherwise drops what was typed. A complete day outside the range, or no
// day at all (31/02), chooses nothing and stays shown, marked, until the next key. The toolkit's
// own date editor is off: it reads a month typed with a leading zero as month 0 and turns the
// date into an invalid one, which it then takes as the first day of the range.
void setUpCalendar(QCalendarWidget *calendar);
