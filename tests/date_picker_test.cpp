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

// Types `keys` on a calendar's grid: digits and separators as they are, '\b' for Backspace,
// '<' for Left; waits `pauseMs` after every second key.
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
    QVERIFY(clickButton(openDialog(), QStringLiteral("OK")));
    QTRY_VERIFY(picked->done);
    QCOMPARE(picked->day, std::optional<QDate>(chosen));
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
    typeOn(calendar, QStringLiteral("01022024"), 0);
    QCOMPARE(de->date(), QDate(2024, 2, 1));
    QTest::keyClick(calendar->findChild<QAbstractItemView *>(), Qt::Key_Return);
    QTRY_VERIFY(!calendar->isVisible());
    QCOMPARE(de->text(), QStringLiteral("01/02/2024"));
    QCOMPARE(bar->dataDe(), QDate(2024, 2, 1));
}

TARVICO_TEST_MAIN(DatePickerTest)
#include "date_picker_test.moc"
