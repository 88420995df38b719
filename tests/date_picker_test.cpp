// The calendars of the client take a typed day as typed, within their range, or not at all:
// the picker dialog (here with the birth date's range) and the filter bar's calendar pop-up.
#include "test_support.h"

#include "services/error_guard.h"
#include "widgets/date_picker.h"
#include "widgets/filter_bar.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QVBoxLayout>

using namespace TestSupport;

namespace {

struct Picked
{
    bool done = false;
    std::optional<QDate> day;
};

QCoro::Task<> pickBirthDate(QWidget *context, std::shared_ptr<Picked> picked)
{
    picked->day = co_await showDatePicker(context, QStringLiteral("Data de Nascimento"), QDate(2026, 12, 18),
                                          QDate(1900, 1, 1), QDate(2026, 12, 18));
    picked->done = true;
}

// A picker that opens with no day chosen (an issue date): today highlighted, "OK" off until a
// day is chosen.
QCoro::Task<> pickIssueDate(QWidget *context, std::shared_ptr<Picked> picked)
{
    DatePickerOptions options;
    options.okAfterChoice = true;
    picked->day = co_await showDatePicker(context, QStringLiteral("Data Emissão"), QDate(), QDate(2000, 1, 1),
                                          QDate(3000, 1, 1), options);
    picked->done = true;
}

// Types `keys` on a calendar's grid: digits and separators as they are, '\b' for Backspace,
// '<' for Left, '\n' for Enter; waits `pauseMs` after every second key.
void typeOn(QCalendarWidget *calendar, const QString &keys, int pauseMs)
{
    auto *grid = calendar->findChild<QAbstractItemView *>();
    QVERIFY(grid);
    for (qsizetype k = 0; k < keys.size(); ++k) {
        const QChar c = keys.at(k);
        if (c == u'\b')
            QTest::keyClick(grid, Qt::Key_Backspace);
        else if (c == u'<')
            QTest::keyClick(grid, Qt::Key_Left);
        else if (c == u'\n')
            QTest::keyClick(grid, Qt::Key_Return);
        else
            QTest::keyClick(grid, c.toLatin1());
        if (pauseMs > 0 && k % 2 == 1)
            QTest::qWait(pauseMs); // the time between the keys is what is tried here
    }
}

// What the calendar shows of a typed day; empty when nothing is shown.
QString typedShown(QCalendarWidget *calendar)
{
    auto *shown = calendar->findChild<QLabel *>(QStringLiteral("diaDigitado"));
    return shown && shown->isVisible() ? shown->text() : QString();
}

// Whatever the toolkit's own date editor would show: a visible text with a slash in it other
// than the typed day.
bool toolkitEditorShown()
{
    for (QWidget *w : QApplication::allWidgets())
        if (auto *label = qobject_cast<QLabel *>(w);
            label && label->isVisible() && label->objectName() != QLatin1String("diaDigitado") && label->text().contains(u'/'))
            return true;
    return false;
}

} // namespace

class DatePickerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void typedDay_data();
    void typedDay();
    void typedDayInAPickerWithNoDay_data();
    void typedDayInAPickerWithNoDay();
    void typedDayInFilterCalendar();

private:
    std::unique_ptr<QWidget> _window;
};

void DatePickerTest::init()
{
    resetState();
    _window = std::make_unique<QWidget>();
    _window->resize(900, 700);
    new QVBoxLayout(_window.get());
    _window->show();
    QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
}

void DatePickerTest::cleanup()
{
    while (auto *d = openDialog())
        d->done(0);
    _window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void DatePickerTest::typedDay_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("slow");
    QTest::addColumn<QDate>("chosen");   // what "OK" gives
    QTest::addColumn<QString>("shown");  // what is shown of the typed day once typed
    QTest::addColumn<bool>("waitAfter"); // whether to look again after the toolkit's editor would have taken a day
    const QDate unchanged(2026, 12, 18);
    QTest::newRow("fast") << "01021990" << false << QDate(1990, 2, 1) << "" << false;
    QTest::newRow("slow") << "01021990" << true << QDate(1990, 2, 1) << "" << true;
    QTest::newRow("separators") << "1/2/1990" << false << QDate(1990, 2, 1) << "" << false;
    QTest::newRow("a digit taken back") << "0103\b21990" << false << QDate(1990, 2, 1) << "" << false;
    QTest::newRow("the first day") << "01011900" << false << QDate(1900, 1, 1) << "" << false;
    QTest::newRow("the last day") << "18122026" << false << QDate(2026, 12, 18) << "" << false;
    QTest::newRow("before the first day") << "31121899" << false << unchanged << "31/12/1899" << true;
    QTest::newRow("after the last day") << "19122026" << false << unchanged << "19/12/2026" << false;
    QTest::newRow("no such day") << "31022000" << false << unchanged << "31/02/2000" << true;
    QTest::newRow("no such month") << "01131990" << false << unchanged << "01/13/1990" << false;
    QTest::newRow("half typed") << "010219" << false << unchanged << "01/02/19__" << false;
    QTest::newRow("half typed, then an arrow") << "0102<" << false << QDate(2026, 12, 17) << "" << false;
    QTest::newRow("a refused day, then a good one") << "3102200001021990" << false << QDate(1990, 2, 1) << "" << false;
}

// The birth date's picker (1 January 1900 to the day it is opened): a day typed on the calendar,
// fast or with pauses longer than the toolkit's editor waits, then "OK".
void DatePickerTest::typedDay()
{
    QFETCH(QString, keys);
    QFETCH(bool, slow);
    QFETCH(QDate, chosen);
    QFETCH(QString, shown);
    QFETCH(bool, waitAfter);
    auto picked = std::make_shared<Picked>();
    launch(pickBirthDate(_window.get(), picked));
    QTRY_VERIFY(openDialog());
    auto *calendar = openDialog()->findChild<QCalendarWidget *>();
    QVERIFY(calendar);
    QTRY_VERIFY(calendar->findChild<QAbstractItemView *>()->hasFocus());

    typeOn(calendar, keys, slow ? calendar->dateEditAcceptDelay() + 300 : 0);
    QCoreApplication::processEvents();
    QCOMPARE(typedShown(calendar), shown);
    if (!shown.isEmpty())
        grab(openDialog(), QStringLiteral("date_picker_typed_") + QTest::currentDataTag());
    QVERIFY(!toolkitEditorShown());
    QCOMPARE(calendar->selectedDate(), chosen);
    if (waitAfter) {
        // Nothing comes later of its own.
        QTest::qWait(calendar->dateEditAcceptDelay() + 300);
        QCOMPARE(calendar->selectedDate(), chosen);
    }
    auto *ok = findButton(openDialog(), QStringLiteral("OK"));
    QVERIFY(ok);
    if (!shown.isEmpty()) {
        // Half a day or a refused one is no day: "OK" is off and takes none, not the one highlighted.
        QVERIFY(!ok->isEnabled());
        QTest::mouseClick(ok, Qt::LeftButton);
        QVERIFY(settle());
        QVERIFY(!picked->done);
        QCOMPARE(typedShown(calendar), shown);
        QVERIFY(clickButton(openDialog(), QStringLiteral("Cancelar")));
        QTRY_VERIFY(picked->done);
        QCOMPARE(picked->day, std::nullopt);
        return;
    }
    QVERIFY(ok->isEnabled());
    QVERIFY(clickButton(openDialog(), QStringLiteral("OK")));
    QTRY_VERIFY(picked->done);
    QCOMPARE(picked->day, std::optional<QDate>(chosen));
}

void DatePickerTest::typedDayInAPickerWithNoDay_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("okOn");        // "OK" once typed
    QTest::addColumn<QString>("shown");    // what is shown of the typed day once typed
    QTest::addColumn<bool>("clickOk");     // "OK" clicked after the keys
    QTest::addColumn<bool>("taken");       // the dialog finished with a day
    QTest::addColumn<QDate>("day");        // that day
    const QDate today = QDate::currentDate();
    const QDate tomorrow = today.addDays(1);
    const QString typedToday = today.toString(QStringLiteral("ddMMyyyy"));
    const QString typedTomorrow = tomorrow.toString(QStringLiteral("ddMMyyyy"));
    QTest::newRow("today typed, OK") << typedToday << true << "" << true << true << today;
    QTest::newRow("tomorrow typed, OK") << typedTomorrow << true << "" << true << true << tomorrow;
    QTest::newRow("no such day, OK") << "29022027" << false << "29/02/2027" << true << false << QDate();
    QTest::newRow("out of the range, OK") << "01021990" << false << "01/02/1990" << true << false << QDate();
    QTest::newRow("half typed, OK") << "1802" << false << "18/02/____" << true << false << QDate();
    QTest::newRow("today typed, Enter") << typedToday + u'\n' << false << "" << false << true << today;
    QTest::newRow("tomorrow typed, Enter") << typedTomorrow + u'\n' << false << "" << false << true << tomorrow;
    QTest::newRow("no such day, Enter") << "29022027\n" << false << "29/02/2027" << false << false << QDate();
    QTest::newRow("half typed, Enter") << "1802\n" << false << "18/02/____" << false << false << QDate();
    QTest::newRow("a day chosen by an arrow, then no such day, OK") << "<29022027" << false << "29/02/2027" << true << false
                                                                  << QDate();
    QTest::newRow("a refused day, then today") << "01021990" + typedToday << true << "" << true << true << today;
}

// A day typed in a picker that opens with none chosen: a day taken is a day chosen, whichever it
// is; half a day or a refused one takes none, by "OK" or by Enter; Enter after a whole day takes
// it as "OK" does.
void DatePickerTest::typedDayInAPickerWithNoDay()
{
    QFETCH(QString, keys);
    QFETCH(bool, okOn);
    QFETCH(QString, shown);
    QFETCH(bool, clickOk);
    QFETCH(bool, taken);
    QFETCH(QDate, day);
    auto picked = std::make_shared<Picked>();
    launch(pickIssueDate(_window.get(), picked));
    QTRY_VERIFY(openDialog());
    QDialog *dialog = openDialog();
    auto *calendar = dialog->findChild<QCalendarWidget *>();
    QVERIFY(calendar);
    QCOMPARE(calendar->selectedDate(), QDate::currentDate());
    auto *ok = findButton(dialog, QStringLiteral("OK"));
    QVERIFY(ok);
    QVERIFY(!ok->isEnabled());
    QTRY_VERIFY(calendar->findChild<QAbstractItemView *>()->hasFocus());

    typeOn(calendar, keys, 0);
    QVERIFY(settle());
    if (!picked->done) {
        QCOMPARE(typedShown(calendar), shown);
        QCOMPARE(ok->isEnabled(), okOn);
    }
    if (clickOk) {
        QTest::mouseClick(ok, Qt::LeftButton);
        QVERIFY(settle());
    }
    QCOMPARE(picked->done, taken);
    if (taken) {
        QCOMPARE(picked->day, std::optional<QDate>(day));
        return;
    }
    // Still open, nothing taken, the typed day still shown.
    QCOMPARE(openDialog(), dialog);
    QCOMPARE(typedShown(calendar), shown);
}

// The filter bar's date field opens the toolkit's calendar: a day typed there is the field's
// as typed, and a day before the field's first is not taken.
void DatePickerTest::typedDayInFilterCalendar()
{
    setLoggedIn();
    auto *bar = new FilterBar(_window.get());
    bar->addPeriodo(QStringLiteral("Data Emissão de"), QStringLiteral("Data Emissão ate"), "de", "ate");
    _window->layout()->addWidget(bar);
    bar->setPeriodo(QDate(2024, 3, 5), QDate(2024, 3, 7));
    auto *de = bar->findChild<QDateEdit *>(QStringLiteral("filtroDataDe"));
    QVERIFY(de);
    _window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(_window.get()));
    de->setFocus();
    QTRY_VERIFY(de->hasFocus());

    // Opened by a click on its arrow, at the field's right end.
    QTest::mouseClick(de, Qt::LeftButton, {}, QPoint(de->width() - 8, de->height() / 2));
    QCalendarWidget *calendar = de->calendarWidget();
    QTRY_VERIFY(calendar->isVisible());
    typeOn(calendar, QStringLiteral("01021990"), 0); // before the field's first day (1 January 2000)
    QCOMPARE(typedShown(calendar), QStringLiteral("01/02/1990"));
    QVERIFY(!toolkitEditorShown());
    QCOMPARE(de->date(), QDate(2024, 3, 5));
    // Enter on the refused day takes none: not the day highlighted either.
    QTest::keyClick(calendar->findChild<QAbstractItemView *>(), Qt::Key_Return);
    QVERIFY(settle());
    QVERIFY(calendar->isVisible());
    QCOMPARE(typedShown(calendar), QStringLiteral("01/02/1990"));
    QCOMPARE(de->date(), QDate(2024, 3, 5));
    typeOn(calendar, QStringLiteral("01022024"), 0);
    QCOMPARE(de->date(), QDate(2024, 2, 1));
    QTest::keyClick(calendar->findChild<QAbstractItemView *>(), Qt::Key_Return);
    QTRY_VERIFY(!calendar->isVisible());
    QCOMPARE(de->text(), QStringLiteral("01/02/2024"));
    QCOMPARE(bar->dataDe(), QDate(2024, 2, 1));
}

TARVICO_TEST_MAIN(DatePickerTest)
#include "date_picker_test.moc"
