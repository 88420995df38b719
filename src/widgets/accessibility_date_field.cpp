// A date or time field's value as a number, and its new value told with its text.

#include "widgets/accessibility_internal.h"

#include <QDateTimeEdit>

namespace Accessibility::detail {

// A date or time field as a number, for assistive technology: the toolkit gives it no value
// (0 for the value, the bounds and the step), and a reader that drops a value change equal to
// the last value it spoke then hears only the first change of any such field. A date alone is
// counted in days (its Julian day), a time alone in seconds since midnight, a date with its time
// in seconds since the epoch; the step is the smallest section shown. Readers speak the field's
// text, as it shows; the number only tells them that it changed.
namespace moment {

namespace {

enum class Unit { days, secondsOfDay, seconds };

Unit unitOf(const QDateTimeEdit *edit)
{
    const QDateTimeEdit::Sections shown = edit->displayedSections();
    const bool date = shown & QDateTimeEdit::DateSections_Mask;
    const bool time = shown & QDateTimeEdit::TimeSections_Mask;
    if (date && !time)
        return Unit::days;
    if (time && !date)
        return Unit::secondsOfDay;
    return Unit::seconds;
}

} // namespace

QVariant asNumber(const QDateTimeEdit *edit, const QDateTime &when)
{
    switch (unitOf(edit)) {
    case Unit::days:
        return double(when.date().toJulianDay());
    case Unit::secondsOfDay:
        return double(when.time().msecsSinceStartOfDay() / 1000);
    case Unit::seconds:
        return double(when.toSecsSinceEpoch());
    }
    return QVariant();
}

QDateTime fromNumber(const QDateTimeEdit *edit, double number)
{
    const qint64 whole = qRound64(number);
    QDateTime when = edit->dateTime();
    switch (unitOf(edit)) {
    case Unit::days:
        when.setDate(QDate::fromJulianDay(whole));
        break;
    case Unit::secondsOfDay:
        when.setTime(QTime(0, 0).addSecs(int(qBound(qint64(0), whole, qint64(86399)))));
        break;
    case Unit::seconds:
        when = QDateTime::fromSecsSinceEpoch(whole, when.timeSpec(), when.offsetFromUtc());
        break;
    }
    return when;
}

QVariant step(const QDateTimeEdit *edit)
{
    if (unitOf(edit) == Unit::days)
        return 1.0;
    const QDateTimeEdit::Sections shown = edit->displayedSections();
    if (shown & (QDateTimeEdit::SecondSection | QDateTimeEdit::MSecSection))
        return 1.0;
    if (shown & QDateTimeEdit::MinuteSection)
        return 60.0;
    if (shown & QDateTimeEdit::HourSection)
        return 3600.0;
    return 86400.0; // a date with a time of which no section is shown
}

} // namespace moment

// A date or time field's new value told with its text as the field shows it, in place of the
// toolkit's date and time, which a bridge cannot give as a value (UI Automation raises a text
// value as the field's new value; AT-SPI asks the value interface, which counts it: see moment).
bool tellMoment(QAccessibleEvent *event)
{
    auto *edit = event->type() == QAccessible::ValueChanged ? qobject_cast<QDateTimeEdit *>(event->object()) : nullptr;
    if (!edit)
        return false;
    QAccessibleValueChangeEvent shown(edit, edit->text());
    forward(&shown);
    return true;
}

} // namespace Accessibility::detail
