#include "widgets/date_picker.h"

#include "widgets/modal_dialog.h"
#include "widgets/screen_reader.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <memory>


namespace {

const QLocale &ptBr()
{
    static const QLocale locale(QLocale::Portuguese, QLocale::Brazil);
    return locale;
}

// --- A day typed on a calendar ------------------------------------------------------------

// Takes the digits typed on a calendar's grid as a day (see setUpCalendar).
class TypedDay : public QObject
{
    Q_OBJECT
public:
    // Whether digits are typed that are not (yet) a day taken: half a day, or one refused.
    bool pending() const { return !_digits.isEmpty(); }
    // Run on Enter right after a typed day was taken, instead of the grid's own Enter; without
    // it the grid has the key (a date field's pop-up closes with the day).
    std::function<void()> onEnter;

Q_SIGNALS:
    // A typed day was taken: it is the day chosen, even when it was already the one selected
    // (the calendar then tells no change of its own).
    void taken();
    void pendingChanged();
    // A complete day typed that is no day of the calendar: `typed` as shown ("29/02/2027"),
    // `day` invalid when there is no such day, else the day outside the range.
    void refused(const QString &typed, QDate day);

public:
    explicit TypedDay(QCalendarWidget *calendar)
        : QObject(calendar), _calendar(calendar), _grid(calendar->findChild<QAbstractItemView *>())
    {
        calendar->setDateEditEnabled(false);
        _shown = new QLabel(calendar);
        _shown->setObjectName(QStringLiteral("diaDigitado"));
        _shown->setAlignment(Qt::AlignCenter);
        _shown->setFrameShape(QFrame::Box);
        _shown->setAutoFillBackground(true);
        _shown->setMargin(4);
        _shown->hide();
        calendar->installEventFilter(this);
        if (_grid) {
            _grid->installEventFilter(this);
            _grid->viewport()->installEventFilter(this);
        }
        connect(calendar, &QCalendarWidget::selectionChanged, this, [this] {
            if (!_choosing)
                drop();
        });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == _calendar) {
            if (event->type() == QEvent::Resize)
                place();
            return false;
        }
        if (watched == _grid && event->type() == QEvent::KeyPress)
            return key(static_cast<QKeyEvent *>(event));
        if (watched == _grid && event->type() == QEvent::FocusOut)
            drop();
        if (_grid && watched == _grid->viewport() && event->type() == QEvent::MouseButtonPress)
            drop();
        return false;
    }

private:
    // Whether the key was taken as part of a typed day.
    bool key(const QKeyEvent *event)
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            // Half a day or a refused one is no day: Enter takes none, and what was typed stays.
            if (pending())
                return true;
            if (_justTaken && onEnter) {
                _justTaken = false;
                const auto run = onEnter; // the dialog may go away with it
                run();
                return true;
            }
        }
        const QString text = event->text();
        const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        const QChar c = text.size() == 1 ? text.at(0) : QChar();
        if (plain && c >= u'0' && c <= u'9') {
            if (_digits.size() == 8) // a day not taken: a new one begins
                _digits.clear();
            _justTaken = false;
            _digits.append(c);
            if (!_wasPending) {
                _wasPending = true;
                emit pendingChanged();
            }
            if (_digits.size() == 8)
                take();
            else
                show(false);
            return true;
        }
        if (plain && (c == u'/' || c == u'.' || c == u'-')) {
            // Closes the day or the month typed with one digit.
            if (_digits.size() == 1 || _digits.size() == 3) {
                _digits.insert(_digits.size() - 1, u'0');
                show(false);
            }
            return true;
        }
        if (event->key() == Qt::Key_Backspace && !_digits.isEmpty()) {
            _digits.chop(1);
            if (_digits.isEmpty())
                drop();
            else
                show(false);
            return true;
        }
        switch (event->key()) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Meta:
        case Qt::Key_CapsLock:
        case Qt::Key_NumLock:
            break;
        default:
            drop();
        }
        return false;
    }

    void take()
    {
        const QDate day = QDate::fromString(_digits, QStringLiteral("ddMMyyyy"));
        if (!day.isValid() || day < _calendar->minimumDate() || day > _calendar->maximumDate()) {
            show(true);
            emit refused(_shown->text(), day);
            return;
        }
        drop();
        _choosing = true;
        _calendar->setSelectedDate(day);
        _choosing = false;
        _justTaken = true;
        emit taken();
    }

    // What was typed, in the shape of a day: "01/02/19__".
    void show(bool refused)
    {
        QString shape = QStringLiteral("__/__/____");
        for (qsizetype i = 0, at = 0; i < _digits.size(); ++i, ++at) {
            if (shape.at(at) == u'/')
                ++at;
            shape[at] = _digits.at(i);
        }
        _shown->setText(shape);
        _shown->setStyleSheet(refused ? QStringLiteral("QLabel { color: #B3261E; }") : QString());
        place();
        _shown->show();
        _shown->raise();
    }

    void drop()
    {
        _justTaken = false;
        _digits.clear();
        _shown->hide();
        if (_wasPending) {
            _wasPending = false;
            emit pendingChanged();
        }
    }

    void place()
    {
        const QRect over = _grid ? QRect(_grid->mapTo(_calendar, QPoint(0, 0)), _grid->size()) : _calendar->rect();
        const int height = _shown->sizeHint().height();
        _shown->setGeometry(over.left(), over.bottom() + 1 - height, over.width(), height);
    }

    QCalendarWidget *_calendar;
    QAbstractItemView *_grid;
    QLabel *_shown = nullptr;
    QString _digits;
    bool _choosing = false;
    // The last key completed a day that was taken: an Enter now confirms it.
    bool _justTaken = false;
    // pending() as last told by pendingChanged.
    bool _wasPending = false;
};

// --- A calendar told to screen readers ----------------------------------------------------

// The day of a calendar as it is said: "13 de dezembro de 2026".
QString spokenDay(QDate day) { return ptBr().toString(day, QStringLiteral("d 'de' MMMM 'de' yyyy")); }

// Names a calendar's buttons and tells its day: the month arrows by what they do, the month
// and year buttons with what they show; the day chosen (and the one shown first) is said with
// its month and year, after what the reader says of the day's cell, and it is the calendar's
// description.
class CalendarSpeech : public QObject
{
    Q_OBJECT
public:
    explicit CalendarSpeech(QCalendarWidget *calendar) : QObject(calendar), _calendar(calendar)
    {
        name(QStringLiteral("qt_calendar_prevmonth"), QStringLiteral("Mês anterior"));
        name(QStringLiteral("qt_calendar_nextmonth"), QStringLiteral("Próximo mês"));
        name(QStringLiteral("qt_calendar_yearedit"), QStringLiteral("Ano"));
        _notice = new ScreenReader::Notice(calendar);
        _notice->setObjectName(QStringLiteral("avisoCalendario"));
        connect(calendar, &QCalendarWidget::currentPageChanged, this, [this](int year, int month) { namePage(year, month); });
        connect(calendar, &QCalendarWidget::selectionChanged, this, [this] { tellSoon(0); });
        namePage(calendar->yearShown(), calendar->monthShown());
        calendar->setAccessibleDescription(spokenDay(calendar->selectedDate()));
        calendar->installEventFilter(this);
        _grid = calendar->findChild<QAbstractItemView *>();
        if (_grid)
            _grid->installEventFilter(this);
    }

    // A typed day refused is told as well as shown in red: the reader hears no colour.
    void tellRefused(const QString &typed, QDate day)
    {
        const QString text = day.isValid()
                                 ? spokenDay(day) + QStringLiteral(" fora do período, de ") + spokenDay(_calendar->minimumDate())
                                       + QStringLiteral(" a ") + spokenDay(_calendar->maximumDate())
                                 : QStringLiteral("Data inexistente: ") + typed;
        // After the key's own events, as a day chosen is.
        QTimer::singleShot(0, this, [this, text] {
            if (_calendar->isVisible())
                _notice->say(text);
        });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == _calendar && event->type() == QEvent::Show)
            tellSoon(kAfterOpening);
        // Back on the days by Tab (from "OK", or the month and year buttons): the day chosen,
        // which the cell alone does not say with its month and year.
        if (watched == _grid && event->type() == QEvent::FocusIn) {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
                tellSoon(0);
        }
        return false;
    }

private:
    void name(const QString &objectName, const QString &text)
    {
        if (auto *w = _calendar->findChild<QWidget *>(objectName))
            w->setAccessibleName(text);
    }

    void namePage(int year, int month)
    {
        const QLocale locale = _calendar->locale();
        name(QStringLiteral("qt_calendar_monthbutton"),
             QStringLiteral("Mês: ") + locale.standaloneMonthName(month, QLocale::LongFormat));
        name(QStringLiteral("qt_calendar_yearbutton"),
             QStringLiteral("Ano: ") + locale.toString(QDate(year, month, 1), QStringLiteral("yyyy")));
    }

    // A calendar that opens is told after the reader has said its dialog or its window and the
    // focus; a dialog's showing would cut the day short.
    static constexpr int kAfterOpening = 400;

    // After the events of the key or click that chose the day (or of the calendar's opening),
    // so that the reader says the cell first and the whole day after it. A hidden calendar
    // (a date field's pop-up following the field) tells nothing.
    void tellSoon(int delayMs)
    {
        QTimer::singleShot(delayMs, this, [this] {
            if (!_calendar->isVisible())
                return;
            const QString day = spokenDay(_calendar->selectedDate());
            _calendar->setAccessibleDescription(day);
            _notice->say(day);
        });
    }

    QCalendarWidget *_calendar;
    QAbstractItemView *_grid = nullptr;
    ScreenReader::Notice *_notice = nullptr;
};

} // namespace

void setUpCalendar(QCalendarWidget *calendar)
{
    if (!calendar || calendar->findChild<TypedDay *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    auto *typed = new TypedDay(calendar);
    auto *speech = new CalendarSpeech(calendar);
    QObject::connect(typed, &TypedDay::refused, speech, &CalendarSpeech::tellRefused);
    // The month and the year are chosen by keys too: the toolkit leaves their buttons out of
    // the Tab chain (Space opens the months, or the year's field).
    for (const char *name : {"qt_calendar_monthbutton", "qt_calendar_yearbutton"})
        if (auto *button = calendar->findChild<QWidget *>(QLatin1String(name)))
            button->setFocusPolicy(Qt::TabFocus);
}

QCoro::Task<std::optional<QDate>> showDatePicker(QWidget *context, QString title, QDate initial, QDate first, QDate last,
                                                 DatePickerOptions options)
{
    auto *dialog = new ModalDialog(context, true, title);
    dialog->setObjectName(options.objectName);
    auto *calendario = new QCalendarWidget(dialog->card());
    calendario->setObjectName(QStringLiteral("calendario"));
    calendario->setLocale(ptBr());
    if (first.isValid())
        calendario->setMinimumDate(first);
    if (last.isValid())
        calendario->setMaximumDate(last);
    if (initial.isValid())
        calendario->setSelectedDate(initial);
    calendario->setAccessibleName(options.accessibleName.isEmpty() ? title : options.accessibleName);
    setUpCalendar(calendario);
    dialog->contentLayout()->addWidget(calendario);

    auto escolhido = std::make_shared<std::optional<QDate>>();
    auto *digitado = calendario->findChild<TypedDay *>(QString(), Qt::FindDirectChildrenOnly);
    // Whether a day was chosen: at once where the initial day may be taken as it is.
    auto dia = std::make_shared<bool>(!options.okAfterChoice);
    dialog->addAction(QStringLiteral("Cancelar"), [dialog] { dialog->finish(ModalDialog::Dismissed); });
    auto *ok = dialog->addAction(QStringLiteral("OK"), [dialog, calendario, escolhido, digitado, dia] {
        // Half a day typed, or one refused, is no day: "OK" does not take the one highlighted.
        if (!*dia || digitado->pending())
            return;
        *escolhido = calendario->selectedDate();
        dialog->finish(QDialog::Accepted);
    });
    // "OK" is off while no day is chosen and while a typed day is half typed or refused.
    auto atualizar = [ok, digitado, dia] { ok->setEnabled(*dia && !digitado->pending()); };
    auto escolher = [dia, atualizar] {
        *dia = true;
        atualizar();
    };
    QObject::connect(calendario, &QCalendarWidget::selectionChanged, ok, escolher);
    QObject::connect(calendario, &QCalendarWidget::clicked, ok, escolher);
    QObject::connect(calendario, &QCalendarWidget::activated, ok, escolher);
    QObject::connect(digitado, &TypedDay::taken, ok, escolher);
    QObject::connect(digitado, &TypedDay::pendingChanged, ok, atualizar);
    // A complete day typed and Enter: taken as "OK" takes it.
    digitado->onEnter = [ok] {
        if (ok->isEnabled())
            ok->click();
    };
    atualizar();
    co_await ModalDialog::openAndWait(dialog);
    co_return *escolhido;
}

#include "date_picker.moc"
