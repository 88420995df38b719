// What assistive technology gets from the client, through the toolkit's own accessibility
// interfaces and the change events it sends (captured by an update handler, as a platform
// bridge would receive them): no typed secret, text queries that return, values in one
// attribute run, the message bar as a notification, sheets that open in their first field.
#include "anuncios_ouvidos.h"
#include "test_support.h"

#include "pages/Balco/pagamentos_cupom_pane.h"
#include "pages/erp/empresa_senha_tab.h"
#include "pages/erp/nfce_form.h"
#include "screens/login_screen.h"
#include "services/error_guard.h"
#include "widgets/accessibility.h"
#include "widgets/app_bar.h"
#include "widgets/btn_alterar_ambiente.h"
#include "widgets/bottom_sheet.h"
#include "widgets/date_picker.h"
#include "widgets/filter_bar.h"
#include "widgets/form_kit.h"
#include "widgets/labelled_field.h"
#include "widgets/message_bar.h"
#include "widgets/modais.h"
#include "widgets/modal_dialog.h"
#include "widgets/modal_ticket_nfce.h"
#include "widgets/screen_reader.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QAccessible>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QTimeEdit>
#include <QDoubleSpinBox>
#include <QMenu>
#include <QToolButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QScopeGuard>
#include <QSpontaneKeyEvent>
#include <QStyleHints>
#include <QTimer>
#include <QToolButton>
#include <QTextBrowser>
#include <QTextEdit>
#include <QFrame>
#include <QLineEdit>
#include <QVBoxLayout>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

using namespace TestSupport;

namespace {

// An event as the platform's bridge would get it, copied while it exists.
struct Heard
{
    QAccessible::Event type;
    QObject *object;
    QStringList texts; // every text the event carries
};

QList<Heard> &heard()
{
    static QList<Heard> list;
    return list;
}

void capture(QAccessibleEvent *event)
{
    Heard h{event->type(), event->object(), {}};
    switch (event->type()) {
    case QAccessible::TextInserted:
        h.texts << static_cast<QAccessibleTextInsertEvent *>(event)->textInserted();
        break;
    case QAccessible::TextRemoved:
        h.texts << static_cast<QAccessibleTextRemoveEvent *>(event)->textRemoved();
        break;
    case QAccessible::TextUpdated: {
        const auto *e = static_cast<QAccessibleTextUpdateEvent *>(event);
        h.texts << e->textRemoved() << e->textInserted();
        break;
    }
    case QAccessible::ValueChanged:
        h.texts << static_cast<QAccessibleValueChangeEvent *>(event)->value().toString();
        break;
    case QAccessible::ObjectShow:
        // What a reader hears of a notification as it shows: its name then.
        if (QAccessibleInterface *i = event->accessibleInterface())
            h.texts << i->text(QAccessible::Name);
        break;
    case QAccessible::TextSelectionChanged: {
        const auto *e = static_cast<QAccessibleTextSelectionEvent *>(event);
        h.texts << QString::number(e->selectionStart()) << QString::number(e->selectionEnd());
        break;
    }
    default:
        break;
    }
    heard().append(h);
}

QList<Heard> heardFrom(const QObject *object)
{
    QList<Heard> out;
    for (const auto &h : heard())
        if (h.object == object)
            out.append(h);
    return out;
}

// Ends the process when the guarded code has not returned in time: a query that loops never
// gives the test thread back.
class Watchdog
{
public:
    explicit Watchdog(int ms)
        : _thread([this, ms] {
              std::unique_lock lock(_mutex);
              if (!_cv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return _done; })) {
                  std::fprintf(stderr, "FAIL: a text query did not return within %d ms\n", ms);
                  std::fflush(stderr);
                  std::abort();
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard lock(_mutex);
            _done = true;
        }
        _cv.notify_one();
        _thread.join();
    }

private:
    std::mutex _mutex;
    std::condition_variable _cv;
    bool _done = false;
    std::thread _thread;
};

QCoro::Task<> askPassword(QWidget *context)
{
    co_await showSenhaModal(context, QStringLiteral("Senha de cancelamento de venda"));
}

QCoro::Task<> openSheet(ModalDialog *sheet) { co_await ModalDialog::openAndWait(sheet); }

QCoro::Task<> pickDay(QWidget *context)
{
    co_await showDatePicker(context, QStringLiteral("Data de Nascimento"), QDate(2026, 12, 13), QDate(1900, 1, 1),
                            QDate(2027, 12, 31));
}

QCoro::Task<> askQuestion(QWidget *context, QString question) { co_await askConfirm(context, question, true); }

// Opens one of the dialogs that Enter acts in and writes how it ended: "true" or "false" for a
// question, "closed" for an error closed by its button, the text given or "none" for a prompt
// (the e-mail typed, for the share form).
QCoro::Task<> answerOf(QWidget *context, QString kind, std::shared_ptr<QString> outcome)
{
    if (kind == QLatin1String("question")) {
        const bool yes = co_await askConfirm(context, QStringLiteral("Deseja realmente emitir o cupom fiscal?"));
        *outcome = yes ? QStringLiteral("true") : QStringLiteral("false");
    } else if (kind == QLatin1String("error")) {
        Callback closed = [outcome] { *outcome = QStringLiteral("closed"); };
        co_await showErrorModal(context, QStringLiteral("Senha de cancelamento de venda incorreta!"), std::move(closed));
    } else if (kind == QLatin1String("share")) {
        const auto to = co_await showEmailWppNfce(context, QStringLiteral("Compartilhar cupom"), std::nullopt, std::nullopt);
        *outcome = to ? to->email : QStringLiteral("none");
    } else if (kind == QLatin1String("password")) {
        const auto text = co_await showSenhaModal(context, QStringLiteral("Senha de cancelamento de venda"));
        *outcome = text.value_or(QStringLiteral("none"));
    } else {
        const auto text = co_await showInputModal(context, QStringLiteral("Motivo do cancelamento"));
        *outcome = text.value_or(QStringLiteral("none"));
    }
}

QAccessibleTextInterface *textOf(QWidget *w)
{
    QAccessibleInterface *i = QAccessible::queryAccessibleInterface(w);
    return i ? i->textInterface() : nullptr;
}

} // namespace

class AccessibilityTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void secretFieldsSayNoTypedCharacter_data();
    void secretFieldsSayNoTypedCharacter();
    void eventsFollowEchoMode_data();
    void eventsFollowEchoMode();
    void textQueriesReturnEverywhere_data();
    void textQueriesReturnEverywhere();
    void textQueryAnswers_data();
    void textQueryAnswers();
    void attributeRunSpansWholeText_data();
    void attributeRunSpansWholeText();
    void readOnlyFieldKeepsLabelAndValue();
    void messageBarIsAnnouncedNotification();
    void announcementIsToldAsNotification();
    void widgetShownLateIsMetAnew();
    void openedSheetEntersFirstField_data();
    void openedSheetEntersFirstField();
    void focusIsToldBeforeCaret_data();
    void focusIsToldBeforeCaret();
    void dropDownTellsItsValue();
    void dateSectionIsToldByTheDateField();
    void dateOrTimeChangeIsEachTold_data();
    void dateOrTimeChangeIsEachTold();
    void calendarTellsItsDay();
    void refusedTypedDayIsTold_data();
    void refusedTypedDayIsTold();
    void calendarButtonsAndDaysByKeys();
    void dialogIsToldOnce_data();
    void dialogIsToldOnce();
    void dialogAfterWaitingDialogIsToldOnce();
    void dialogReturnedToTellsItsFocusOnly();
    void refilledDropDownTellsNothing();
    void placeholderDescribesOnlyAnEmptyField();
    void stacksAreNoLayeredPanes();
    void dividerIsSeparator();
    void fieldEmptiedByProgramTellsNoDeletion_data();
    void fieldEmptiedByProgramTellsNoDeletion();
    void menuOpenedByKeyStartsOnItsFirstEntry();
    void eachLineSaysWhichLine();
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
    void methodChosenFromTheListTellsNoDeletion();
    void focusedFieldFilledByProgramIsToldOnce();
    void menuLeftByEscapeTellsItsButton_data();
    void menuLeftByEscapeTellsItsButton();

private:
    // Hands the filter the events a line edit sends while `typed` is typed at its end, then
    // while the last character is erased and the text is set anew to `typed`.
    void sendTypingEvents(QLineEdit *edit, const QString &typed);

    std::unique_ptr<QWidget> _window;
    QAccessible::UpdateHandler _filter = nullptr;
};

void AccessibilityTest::sendTypingEvents(QLineEdit *edit, const QString &typed)
{
    for (int i = 0; i < typed.size(); ++i) {
        QAccessibleTextInsertEvent inserted(edit, i, typed.mid(i, 1));
        _filter(&inserted);
    }
    QAccessibleTextRemoveEvent removed(edit, int(typed.size()) - 1, typed.right(1));
    _filter(&removed);
    QAccessibleTextUpdateEvent updated(edit, 0, typed.chopped(1), typed);
    _filter(&updated);
    QAccessibleValueChangeEvent value(edit, typed);
    _filter(&value);
}

void AccessibilityTest::initTestCase()
{
    // Under the offscreen platform the toolkit dispatches no accessibility event (only a
    // platform bridge turns that on): the events that the line edits send are handed to the
    // client's filter here, as the dispatch would, and the capture stands where the platform's
    // bridge would, after the filter.
    _filter = QAccessible::installUpdateHandler(&capture);
    QVERIFY(_filter);
    QVERIFY(_filter != &capture);
    Accessibility::install();
    // Under the accessibility bus the toolkit's bridge turns on once it has reached the bus.
    if (qEnvironmentVariableIsSet("TARVICO_ACCESSIBILITY_BUS"))
        QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), 10000);
}

void AccessibilityTest::init()
{
    resetState();
    _window = std::make_unique<QWidget>();
    _window->resize(900, 700);
    new QVBoxLayout(_window.get());
    _window->show();
    QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
    heard().clear();
}

void AccessibilityTest::cleanup()
{
    while (auto *d = openDialog())
        d->done(0);
    _window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void AccessibilityTest::secretFieldsSayNoTypedCharacter_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("name"); // its accessible name and label
    QTest::newRow("login") << "login" << "senhaField" << "Senha";
    QTest::newRow("password dialog") << "dialog" << "senhaField" << "Senha de cancelamento de venda";
    QTest::newRow("company: password") << "empresa" << "Senha" << "Senha";
    QTest::newRow("company: new password") << "empresa" << "Nova Senha" << "Nova Senha";
    QTest::newRow("company: new password again") << "empresa" << "Nova Senha Novamente" << "Nova Senha Novamente";
}

// Typed, edited and read back: every event of the field and every answer of its interface
// holds asterisks only, one for each character.
void AccessibilityTest::secretFieldsSayNoTypedCharacter()
{
    QFETCH(QString, where);
    QFETCH(QString, field);
    QFETCH(QString, name);
    QWidget *host = nullptr;
    if (where == QLatin1String("login")) {
        host = new LoginScreen(_window.get());
    } else if (where == QLatin1String("empresa")) {
        host = new ConfigSenhaTab(_window.get());
    } else {
        launch(askPassword(_window.get()));
        QTRY_VERIFY(openDialog());
        host = openDialog();
    }
    _window->layout()->addWidget(host);
    host->show();
    auto *edit = host->findChild<QLineEdit *>(field);
    QVERIFY(edit);
    QVERIFY(edit->echoMode() != QLineEdit::Normal);
    edit->setFocus();
    heard().clear();

    const QString typed = QStringLiteral("errada99");
    QTest::keyClicks(edit, typed);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClick(edit, Qt::Key_Home);
    QTest::keyClick(edit, Qt::Key_Delete);
    QCOMPARE(edit->text(), QStringLiteral("rrada9"));
    // What the toolkit itself dispatched while the keys were typed (nothing without a bridge),
    // what a key did not make included.
    QCoreApplication::processEvents();
    const auto dispatched = heardFrom(edit);
    if (QAccessible::isActive())
        QVERIFY(dispatched.size() >= typed.size() + 2);
    for (const auto &h : dispatched)
        for (const auto &t : h.texts)
            QVERIFY2(QString(t).remove(u'*').isEmpty(), qPrintable(QStringLiteral("heard \"%1\"").arg(t)));

    heard().clear();
    sendTypingEvents(edit, typed);
    // Changes of a focused field that no key made go on at the end of the turn.
    QCoreApplication::processEvents();
    const auto events = heardFrom(edit);
    QCOMPARE(events.size(), typed.size() + 3);
    for (const auto &h : events)
        for (const auto &t : h.texts)
            QVERIFY2(QString(t).remove(u'*').isEmpty(), qPrintable(QStringLiteral("heard \"%1\"").arg(t)));
    // The masked text keeps the places: one "*" for each character.
    QCOMPARE(events.first().texts, QStringList{QStringLiteral("*")});
    QCOMPARE(events.at(typed.size() + 1).texts, (QStringList{QStringLiteral("*******"), QStringLiteral("********")}));

    QAccessibleInterface *i = QAccessible::queryAccessibleInterface(edit);
    QVERIFY(i->state().passwordEdit);
    QCOMPARE(i->text(QAccessible::Value), QStringLiteral("******"));
    QAccessibleTextInterface *t = i->textInterface();
    QVERIFY(t);
    QCOMPARE(t->characterCount(), 6);
    QCOMPARE(t->text(0, 6), QStringLiteral("******"));
    int start = -1, end = -1;
    QCOMPARE(t->textAtOffset(6, QAccessible::WordBoundary, &start, &end), QStringLiteral("******"));
    QCOMPARE(t->textAtOffset(2, QAccessible::CharBoundary, &start, &end), QStringLiteral("*"));
    // The field's name is still heard, asked as its name or as its label, and nothing else it
    // tells holds the typed text.
    QCOMPARE(i->text(QAccessible::Name), name);
    const auto labels = i->relations(QAccessible::Label);
    QVERIFY(!labels.isEmpty());
    QCOMPARE(labels.first().first->text(QAccessible::Name), name);
    for (const auto what : {QAccessible::Description, QAccessible::Help, QAccessible::Value})
        QVERIFY(!i->text(what).contains(edit->text()));
}

void AccessibilityTest::eventsFollowEchoMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("expected"); // every text heard, in order
    const QStringList none;
    QTest::newRow("normal: as typed") << int(QLineEdit::Normal)
                                      << QStringList{"a", "b", "1", "1", "ab", "ab1", "ab1"};
    QTest::newRow("password: masked") << int(QLineEdit::Password)
                                      << QStringList{"*", "*", "*", "*", "**", "***", "***"};
    QTest::newRow("echo on edit: masked") << int(QLineEdit::PasswordEchoOnEdit)
                                          << QStringList{"*", "*", "*", "*", "**", "***", "***"};
    QTest::newRow("no echo: nothing") << int(QLineEdit::NoEcho) << QStringList{""};
}

// What each kind of field lets through: a plain field's events go on unchanged, a secret
// field's with the masked text, a field that echoes nothing tells only that its value changed.
void AccessibilityTest::eventsFollowEchoMode()
{
    QFETCH(int, mode);
    QFETCH(QStringList, expected);
    auto *edit = new QLineEdit(_window.get());
    edit->setEchoMode(QLineEdit::EchoMode(mode));
    _window->layout()->addWidget(edit);
    QCoreApplication::processEvents();
    heard().clear();
    sendTypingEvents(edit, QStringLiteral("ab1"));
    // A field's changes go on at the end of the turn.
    QCoreApplication::processEvents();
    QStringList texts;
    for (const auto &h : heardFrom(edit))
        texts << h.texts;
    QCOMPARE(texts, expected);

    // Events of other objects pass untouched.
    auto *label = new QLabel(QStringLiteral("x"), _window.get());
    heard().clear();
    QAccessibleEvent named(label, QAccessible::NameChanged);
    _filter(&named);
    int names = 0;
    for (const auto &h : heardFrom(label))
        names += h.type == QAccessible::NameChanged;
    QCOMPARE(names, 1);
}

void AccessibilityTest::textQueriesReturnEverywhere_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("values"); // set one after the other
    QTest::addColumn<QStringList>("shown");  // the text each shows
    QTest::addColumn<QString>("lastWord");   // the word at the end of the first text, if the client answers
    const QStringList lineTexts{QStringLiteral("26/12/2026"), QStringLiteral("39053344705"), QStringLiteral("0,0"),
                                QStringLiteral("Rua das Flores, 10. Sala 2"), QStringLiteral("  "), QStringLiteral("a"),
                                QString(), QStringLiteral("Jo\u00e3o \U0001F600 Jos\u00e9")};
    QTest::newRow("line edit") << "line edit" << lineTexts << lineTexts << "2026";
    const QStringList dates{QStringLiteral("17/12/2026"), QStringLiteral("01/01/2000"), QStringLiteral("31/12/2999")};
    QTest::newRow("date field of a list") << "date" << dates << dates << "2026";
    const QStringList times{QStringLiteral("10:30"), QStringLiteral("00:00"), QStringLiteral("23:59")};
    QTest::newRow("time field") << "time" << times << times << "30";
    QTest::newRow("number field") << "number" << QStringList{"15", "0", "-7", "1000"} << QStringList{"15", "0", "-7", "1000"}
                                  << "15";
    QTest::newRow("money field") << "money" << QStringList{"1234.56", "0", "-0.5"}
                                 << QStringList{"1234,56", "0,00", "-0,50"} << "1234,56";
    const QStringList typed{QStringLiteral("Rua das Flores, 10"), QString(), QStringLiteral("a. b")};
    QTest::newRow("editable drop-down") << "editable drop-down" << typed << typed << "10";
    const QStringList choices{QStringLiteral("Matriz"), QStringLiteral("Filial Centro-Sul"), QString()};
    QTest::newRow("drop-down") << "drop-down" << choices << choices << "Matriz";
    const QStringList views{QStringLiteral("Linha um. Frase dois\nlinha 2"), QString(), QStringLiteral("abc\n\n")};
    QTest::newRow("read-only text view") << "text view" << views << views << "";
    QTest::newRow("read-only text browser") << "text browser" << views << views << "";
}

// Every query at every offset from 0 to the length (and the cursor's -2 and the end's -1,
// and one past the end, where the client answers), each kind of boundary, before, at and
// after: all return, within a bound, and say what the field shows.
void AccessibilityTest::textQueriesReturnEverywhere()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, values);
    QFETCH(QStringList, shown);
    QFETCH(QString, lastWord);
    // Words first: the toolkit's own word query at the end of a spin box's text never returned.
    const QList<QAccessible::TextBoundaryType> kinds{QAccessible::WordBoundary, QAccessible::SentenceBoundary,
                                                     QAccessible::CharBoundary, QAccessible::ParagraphBoundary,
                                                     QAccessible::LineBoundary, QAccessible::NoBoundary};
    const QLocale ptBR(QLocale::Portuguese, QLocale::Brazil);
    QWidget *field = nullptr;
    std::function<void(const QString &)> set;
    if (kind == QLatin1String("line edit")) {
        auto *edit = new QLineEdit(_window.get());
        set = [edit](const QString &v) { edit->setText(v); };
        field = edit;
    } else if (kind == QLatin1String("date")) {
        // The lists' own date field, as the filter bar builds it.
        auto *bar = new FilterBar(_window.get());
        bar->addPeriodo(QStringLiteral("Data Emiss\u00e3o de"), QStringLiteral("Data Emiss\u00e3o ate"), "de", "ate");
        auto *date = bar->findChild<QDateEdit *>(QStringLiteral("filtroDataDe"));
        QVERIFY(date);
        set = [date](const QString &v) { date->setDate(QDate::fromString(v, QStringLiteral("dd/MM/yyyy"))); };
        field = bar;
    } else if (kind == QLatin1String("time")) {
        auto *time = new QTimeEdit(_window.get());
        time->setDisplayFormat(QStringLiteral("HH:mm"));
        set = [time](const QString &v) { time->setTime(QTime::fromString(v, QStringLiteral("HH:mm"))); };
        field = time;
    } else if (kind == QLatin1String("number")) {
        auto *number = new QSpinBox(_window.get());
        number->setRange(-100000, 100000);
        set = [number](const QString &v) { number->setValue(v.toInt()); };
        field = number;
    } else if (kind == QLatin1String("money")) {
        auto *money = new QDoubleSpinBox(_window.get());
        money->setLocale(ptBR);
        money->setRange(-100000, 100000);
        set = [money](const QString &v) { money->setValue(v.toDouble()); };
        field = money;
    } else if (kind == QLatin1String("editable drop-down")) {
        auto *combo = new QComboBox(_window.get());
        combo->setEditable(true);
        combo->addItems({QStringLiteral("Rua A"), QStringLiteral("Rua B")});
        set = [combo](const QString &v) { combo->setEditText(v); };
        field = combo;
    } else if (kind == QLatin1String("drop-down")) {
        auto *combo = new QComboBox(_window.get());
        combo->addItems({QStringLiteral("Matriz"), QStringLiteral("Filial Centro-Sul")});
        set = [combo](const QString &v) { combo->setCurrentIndex(combo->findText(v)); };
        field = combo;
    } else {
        QTextEdit *view = kind == QLatin1String("text view") ? new QTextEdit(_window.get()) : new QTextBrowser(_window.get());
        view->setReadOnly(true);
        set = [view](const QString &v) { view->setPlainText(v); };
        field = view;
    }
    _window->layout()->addWidget(field);
    QWidget *holder = field;
    if (auto *bar = qobject_cast<FilterBar *>(field))
        holder = bar->findChild<QDateEdit *>(QStringLiteral("filtroDataDe"));
    QAccessibleInterface *i = QAccessible::queryAccessibleInterface(holder);
    QVERIFY(i);
    // An editable drop-down's text is its line edit's, its focus child.
    QAccessibleTextInterface *t = kind == QLatin1String("editable drop-down") ? i->focusChild()->textInterface()
                                                                               : i->textInterface();
    QVERIFY(t);
    const bool clientAnswers = !kind.startsWith(QLatin1String("text "));
    const Watchdog watchdog(20000);
    for (qsizetype v = 0; v < values.size(); ++v) {
        set(values.at(v));
        const QString text = shown.at(v);
        const int n = int(text.size());
        QCOMPARE(t->characterCount(), n);
        QCOMPARE(t->text(0, n), text);
        for (const auto kind : kinds) {
            for (int offset = clientAnswers ? -2 : 0; offset <= n + (clientAnswers ? 1 : 0); ++offset) {
                int s = 0, e = 0;
                const QString at = t->textAtOffset(offset, kind, &s, &e);
                if (offset >= 0 && offset <= n) {
                    QVERIFY2(s >= 0 && s <= e && e <= n, qPrintable(QStringLiteral("%1 at %2").arg(text).arg(offset)));
                    QCOMPARE(at, text.mid(s, e - s));
                }
                t->textBeforeOffset(offset, kind, &s, &e);
                t->textAfterOffset(offset, kind, &s, &e);
            }
        }
        if (v == 0 && !lastWord.isEmpty()) {
            int s = 0, e = 0;
            QCOMPARE(t->textAtOffset(n, QAccessible::WordBoundary, &s, &e), lastWord);
            QCOMPARE(e, n);
        }
    }
}

void AccessibilityTest::textQueryAnswers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("boundary");
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    const int ch = QAccessible::CharBoundary, word = QAccessible::WordBoundary, line = QAccessible::LineBoundary;
    QTest::newRow("word at the end") << "ab cd" << 5 << word << "at" << "cd" << 3 << 5;
    QTest::newRow("word at the end (-1)") << "ab cd" << -1 << word << "at" << "cd" << 3 << 5;
    QTest::newRow("word at the start") << "ab cd" << 0 << word << "at" << "ab" << 0 << 2;
    QTest::newRow("word inside") << "ab cd" << 4 << word << "at" << "cd" << 3 << 5;
    QTest::newRow("word before the end") << "ab cd" << 5 << word << "before" << " " << 2 << 3;
    QTest::newRow("word after the start") << "ab cd" << 0 << word << "after" << " " << 2 << 3;
    QTest::newRow("no word after the end") << "ab cd" << 5 << word << "after" << "" << 5 << 5;
    QTest::newRow("no word before the start") << "ab cd" << 0 << word << "before" << "" << 0 << 0;
    QTest::newRow("date: last word") << "26/12/2026" << 10 << word << "at" << "2026" << 6 << 10;
    QTest::newRow("line at the end") << "26/12/2026" << 10 << line << "at" << "26/12/2026" << 0 << 10;
    QTest::newRow("line at the start") << "39053344705" << 0 << line << "at" << "39053344705" << 0 << 11;
    QTest::newRow("no line after") << "39053344705" << 11 << line << "after" << "" << 11 << 11;
    QTest::newRow("char at the end") << "0,0" << 3 << ch << "at" << "" << 3 << 3;
    QTest::newRow("char before the end") << "0,0" << 3 << ch << "before" << "0" << 2 << 3;
    QTest::newRow("char at 1") << "0,0" << 1 << ch << "at" << "," << 1 << 2;
    QTest::newRow("char: a pair of surrogates") << "a\U0001F600b" << 1 << ch << "at" << "\U0001F600" << 1 << 3;
    QTest::newRow("empty text") << "" << 0 << word << "at" << "" << 0 << 0;
    QTest::newRow("past the end") << "abc" << 4 << word << "at" << "" << -1 << -1;
}

void AccessibilityTest::textQueryAnswers()
{
    QFETCH(QString, text);
    QFETCH(int, offset);
    QFETCH(int, boundary);
    QFETCH(QString, which);
    QFETCH(QString, expected);
    QFETCH(int, start);
    QFETCH(int, end);
    auto *edit = new QLineEdit(text, _window.get());
    _window->layout()->addWidget(edit);
    QAccessibleTextInterface *t = textOf(edit);
    QVERIFY(t);
    const Watchdog watchdog(5000);
    const auto kind = QAccessible::TextBoundaryType(boundary);
    int s = -7, e = -7;
    QString got;
    if (which == QLatin1String("at"))
        got = t->textAtOffset(offset, kind, &s, &e);
    else if (which == QLatin1String("before"))
        got = t->textBeforeOffset(offset, kind, &s, &e);
    else
        got = t->textAfterOffset(offset, kind, &s, &e);
    QCOMPARE(got, expected);
    QCOMPARE(s, start);
    QCOMPARE(e, end);
}

void AccessibilityTest::attributeRunSpansWholeText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("secret");
    QTest::newRow("date") << "26/12/2026" << false << false;
    QTest::newRow("document") << "39053344705" << false << false;
    QTest::newRow("read-only date") << "26/12/2026" << true << false;
    QTest::newRow("short value") << "15" << false << false;
    QTest::newRow("password") << "demo1234" << false << true;
    QTest::newRow("empty") << "" << false << false;
}

void AccessibilityTest::attributeRunSpansWholeText()
{
    QFETCH(QString, text);
    QFETCH(bool, readOnly);
    QFETCH(bool, secret);
    auto *edit = new QLineEdit(text, _window.get());
    edit->setReadOnly(readOnly);
    if (secret)
        edit->setEchoMode(QLineEdit::Password);
    _window->layout()->addWidget(edit);
    QAccessibleTextInterface *t = textOf(edit);
    QVERIFY(t);
    const int n = int(text.size());
    for (int offset = 0; offset <= n; ++offset) {
        int s = -1, e = -1;
        t->attributes(offset, &s, &e);
        QCOMPARE(s, 0);
        QCOMPARE(e, n);
    }
    // A reader that joins the runs' texts reads the whole value.
    int s = -1, e = -1;
    t->attributes(0, &s, &e);
    QCOMPARE(t->text(s, e), secret ? QString(n, u'*') : text);
}

// A read-only date field under its label, as the lists and forms build it: heard with its
// label and its whole value, read-only.
void AccessibilityTest::readOnlyFieldKeepsLabelAndValue()
{
    QLineEdit *date = FormKit::pickerField(QStringLiteral("vencimento"), nullptr, [] {});
    auto *labelled = new FormKit::LabelledField(QStringLiteral("Data vencimento"), date, _window.get());
    _window->layout()->addWidget(labelled);
    date->setText(QStringLiteral("26/12/2026"));
    QAccessibleInterface *i = QAccessible::queryAccessibleInterface(date);
    QCOMPARE(i->role(), QAccessible::EditableText);
    QCOMPARE(i->text(QAccessible::Name), QStringLiteral("Data vencimento"));
    QCOMPARE(i->text(QAccessible::Value), QStringLiteral("26/12/2026"));
    QVERIFY(i->state().readOnly);
    // Assistive technology cannot change it either.
    QVERIFY(i->editableTextInterface());
    i->editableTextInterface()->insertText(0, QStringLiteral("9"));
    i->setText(QAccessible::Value, QStringLiteral("01/01/2020"));
    QCOMPARE(date->text(), QStringLiteral("26/12/2026"));
}

// The bar reaches the tree as a notification with its text as its name, shown at once.
void AccessibilityTest::messageBarIsAnnouncedNotification()
{
    auto *focused = new QLineEdit(_window.get());
    _window->layout()->addWidget(focused);
    _window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(_window.get()));
    focused->setFocus();
    QTRY_VERIFY(focused->hasFocus());
    heard().clear();
    const QString text = QStringLiteral("N\u00e3o foi poss\u00edvel salvar o arquivo: Disco cheio");
    showMessageBar(focused, text);

    auto *bar = _window->findChild<QLabel *>(QStringLiteral("messageBar"));
    QVERIFY(bar);
    QAccessibleInterface *i = QAccessible::queryAccessibleInterface(bar);
    QCOMPARE(i->role(), QAccessible::Notification);
    QCOMPARE(i->text(QAccessible::Name), text);
    QVERIFY(!i->state().invisible);
    // Shown at once, and its showing told (what the toolkit dispatches is seen under a bridge).
    QVERIFY(bar->isVisible());
    if (QAccessible::isActive()) {
        bool told = false;
        for (const auto &h : heardFrom(bar))
            told = told || h.type == QAccessible::ObjectShow;
        QVERIFY(told);
    }
    // In the tree under its window, and the focus stays where it was.
    QCOMPARE(i->parent()->object(), _window.get());
    QVERIFY(focused->hasFocus());
}

// An announcement reaches the tree as a notification of the window, named by its text and shown
// anew for each text, without drawing anything or moving the focus; a welcome kept for the
// next announcement is told with it, once.
void AccessibilityTest::announcementIsToldAsNotification()
{
    auto *focused = new QLineEdit(_window.get());
    _window->layout()->addWidget(focused);
    _window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(_window.get()));
    focused->setFocus();
    QTRY_VERIFY(focused->hasFocus());
    heard().clear();

    const QStringList texts{QStringLiteral("Bem-vindo, Ana ! Caixa 101 Operador 5. Cupom de Venda: 42"),
                            QStringLiteral("Item adicionado: Café, quantidade 2, R$ 9,00. Total R$ 9,00")};
    ScreenReader::announceWithNext(focused, QStringLiteral("Bem-vindo, Ana ! Caixa 101 Operador 5."));
    ScreenReader::announce(focused, QStringLiteral("Cupom de Venda: 42"));
    auto *carrier = _window->findChild<QWidget *>(QString::fromLatin1(ScreenReader::kCarrierName));
    QVERIFY(carrier);
    QTRY_VERIFY(carrier->isVisible());
    QAccessibleInterface *i = QAccessible::queryAccessibleInterface(carrier);
    QCOMPARE(i->role(), QAccessible::Notification);
    QCOMPARE(i->text(QAccessible::Name), texts.at(0));
    // Two texts in a burst are told together.
    ScreenReader::announce(focused, QStringLiteral("Item adicionado: Café, quantidade 2,"));
    ScreenReader::announce(focused, QStringLiteral("R$ 9,00. Total R$ 9,00"));
    QTRY_COMPARE(QAccessible::queryAccessibleInterface(carrier)->text(QAccessible::Name), texts.at(1));
    i = QAccessible::queryAccessibleInterface(carrier);
    QVERIFY(!i->state().invisible);
    // It lives in the window, but to a reader it stands under the application: a reader that
    // presents a notification with the window around it would say a dialog's name and every
    // text of it before each announcement made in a dialog.
    QCOMPARE(carrier->parentWidget(), _window.get());
#ifndef Q_OS_WIN
    QCOMPARE(i->parent()->role(), QAccessible::Application);
#endif
    QVERIFY(carrier->size().isEmpty());
    QVERIFY(focused->hasFocus());
    if (QAccessible::isActive()) {
        // Each text told as the carrier showing, with its name as it shows.
        QStringList told;
        for (const auto &h : heardFrom(carrier))
            if (h.type == QAccessible::ObjectShow)
                told << h.texts;
        QCOMPARE(told, texts);
    }
    // Nothing kept is told again.
    QTest::qWait(600);
    QCOMPARE(QAccessible::queryAccessibleInterface(carrier)->text(QAccessible::Name), texts.at(1));
}

// A total first met by a reader while its page was hidden is met anew once shown, with the
// states it has then: the reader kept "not visible" and left it out of its review of the screen.
void AccessibilityTest::widgetShownLateIsMetAnew()
{
    if (!QAccessible::isActive())
        QSKIP("the interfaces are renewed for a bridge only");
    auto *page = new QWidget(_window.get());
    auto *rows = new QVBoxLayout(page);
    auto *total = new QLabel(QStringLiteral("Total itens: R$ 0,00"), page);
    rows->addWidget(total);
    _window->layout()->addWidget(page);
    page->hide();
    ScreenReader::renewWhenShown(page);
    total->setText(QStringLiteral("Total itens: R$ 4,50"));
    QAccessibleInterface *hidden = QAccessible::queryAccessibleInterface(total);
    QVERIFY(hidden->state().invisible);
    const auto before = QAccessible::uniqueId(hidden);
    heard().clear();
    page->show();
    QAccessibleInterface *shown = QAccessible::queryAccessibleInterface(total);
    QVERIFY(QAccessible::uniqueId(shown) != before);
    QVERIFY(!shown->state().invisible);
    QCOMPARE(shown->text(QAccessible::Name), QStringLiteral("Total itens: R$ 4,50"));
    bool told = false;
    for (const auto &h : heardFrom(total))
        told = told || h.type == QAccessible::ObjectShow;
    QVERIFY(told);
}

void AccessibilityTest::openedSheetEntersFirstField_data()
{
    QTest::addColumn<bool>("contentChose");
    QTest::newRow("first field") << false;
    QTest::newRow("the content's choice kept") << true;
}

// A picker and a disabled field come before the first field a user types in.
void AccessibilityTest::openedSheetEntersFirstField()
{
    QFETCH(bool, contentChose);
    auto *form = new QWidget;
    auto *rows = new QVBoxLayout(form);
    auto *picker = FormKit::pickerField(QStringLiteral("data"), form, [] {});
    auto *disabled = new QLineEdit(form);
    disabled->setEnabled(false);
    auto *nome = new QLineEdit(form);
    nome->setObjectName(QStringLiteral("nome"));
    auto *tipo = new QComboBox(form);
    tipo->addItems({QStringLiteral("A"), QStringLiteral("B")});
    rows->addWidget(new FormKit::LabelledField(QStringLiteral("Data"), picker, form));
    rows->addWidget(disabled);
    rows->addWidget(new FormKit::LabelledField(QStringLiteral("Nome"), nome, form));
    rows->addWidget(new FormKit::LabelledField(QStringLiteral("Tipo"), tipo, form));
    auto *sheet = new BottomSheet(_window.get());
    sheet->setBody(form);
    if (contentChose)
        tipo->setFocus();
    launch(openSheet(sheet));
    QTRY_VERIFY(sheet->isVisible());
    QWidget *expected = contentChose ? static_cast<QWidget *>(tipo) : nome;
    QTRY_COMPARE(QApplication::focusWidget(), expected);
    QAccessibleInterface *focus = QAccessible::queryAccessibleInterface(QApplication::focusWidget());
    QVERIFY(focus->state().focused);
    if (!contentChose)
        QCOMPARE(focus->text(QAccessible::Name), QStringLiteral("Nome"));
}

void AccessibilityTest::focusIsToldBeforeCaret_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("empty line edit") << "empty";
    QTest::newRow("filled line edit") << "filled";
    QTest::newRow("date field") << "date";
    QTest::newRow("filled and focused by the program") << "program";
}

// Tab from a filled field into the next one, the first time the next one takes the focus: the
// field taken is told focused before any caret or selection of its own, and the field left
// tells no selection it drops.
void AccessibilityTest::focusIsToldBeforeCaret()
{
    QFETCH(QString, kind);
    auto *left = new QLineEdit(QStringLiteral("39053344705"), _window.get());
    QWidget *input = nullptr;
    if (kind == QLatin1String("date"))
        input = new QDateEdit(QDate(2026, 12, 17));
    else
        input = new QLineEdit(kind == QLatin1String("filled") ? QStringLiteral("Maria") : QString());
    _window->layout()->addWidget(left);
    _window->layout()->addWidget(new FormKit::LabelledField(QStringLiteral("Nome"), input, _window.get()));
    _window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(_window.get()));
    // As a walk leaves it: tabbed into, its text selected.
    left->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(left->hasFocus());
    left->selectAll();
    QCoreApplication::processEvents();
    heard().clear();

    if (kind == QLatin1String("program")) {
        // As the point of sale does with a method of payment chosen: the amount field is given
        // what is left to pay, then focused and its text selected.
        auto *edit = static_cast<QLineEdit *>(input);
        edit->setText(QStringLiteral("4,50"));
        if (!QAccessible::isActive()) {
            QAccessibleTextCursorEvent moved(input, 4);
            _filter(&moved);
        }
        edit->setFocus(Qt::OtherFocusReason);
        edit->selectAll();
        QTRY_VERIFY(input->hasFocus());
        if (!QAccessible::isActive()) {
            QAccessibleEvent focus(input, QAccessible::Focus);
            _filter(&focus);
            QAccessibleTextSelectionEvent selected(input, 0, 4);
            _filter(&selected);
        }
    } else {
        QTest::keyClick(left, Qt::Key_Tab);
        QTRY_VERIFY(input->hasFocus());
    }
    if (!QAccessible::isActive() && kind != QLatin1String("program")) {
        // What the toolkit dispatches while the focus moves, in its order (offscreen it
        // dispatches nothing): the field left drops its selection, the field taken moves its
        // caret, and then the focus is told.
        QAccessibleTextSelectionEvent dropped(left, -1, -1);
        _filter(&dropped);
        QAccessibleTextCursorEvent caret(input, 0);
        _filter(&caret);
        QAccessibleEvent focus(input, QAccessible::Focus);
        _filter(&focus);
    }
    QCoreApplication::processEvents();

    QStringList order; // what was heard of the field taken (and of what lies inside it)
    for (const auto &h : heard()) {
        const auto *w = qobject_cast<const QWidget *>(h.object);
        if (w && (w == input || input->isAncestorOf(w))) {
            if (h.type == QAccessible::Focus)
                order << QStringLiteral("focus");
            else if (h.type == QAccessible::TextCaretMoved)
                order << QStringLiteral("caret");
            else if (h.type == QAccessible::TextSelectionChanged)
                order << QStringLiteral("selection");
        }
    }
    QVERIFY2(!order.isEmpty() && order.first() == QLatin1String("focus"), qPrintable(order.join(u' ')));
    QCOMPARE(order.count(QStringLiteral("focus")), 1);
    if (kind == QLatin1String("empty"))
        QVERIFY2(order.contains(QLatin1String("caret")), qPrintable(order.join(u' ')));
    for (const auto &h : heardFrom(left))
        QVERIFY2(h.type != QAccessible::TextSelectionChanged, "the field left told of its selection");
    // The field taken is named by its label, in the relations too.
    QAccessibleInterface *i = QAccessible::queryAccessibleInterface(input);
    QCOMPARE(i->text(QAccessible::Name), QStringLiteral("Nome"));
    QVERIFY(i->state().focused);
}

// A drop-down with nothing chosen, under its label: its value as it changes by a key and by
// the list, selected whole, and each change told as a new value and as the new text it shows:
// the new value inserted first, then the one before removed (a reader that is told of the
// selected value's removal first says "selection deleted" instead of the new value).
void AccessibilityTest::dropDownTellsItsValue()
{
    auto *combo = new QComboBox;
    combo->setObjectName(QStringLiteral("tipoPessoa"));
    FormKit::fill<QString>(combo, {{QStringLiteral("PF"), QStringLiteral("PF")}, {QStringLiteral("PJ"), QStringLiteral("PJ")}},
                           std::nullopt);
    _window->layout()->addWidget(new FormKit::LabelledField(QStringLiteral("Tipo pessoa"), combo, _window.get()));
    _window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(_window.get()));
    combo->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(combo->hasFocus());

    QAccessibleInterface *i = QAccessible::queryAccessibleInterface(combo);
    QCOMPARE(i->role(), QAccessible::ComboBox);
    QCOMPARE(i->text(QAccessible::Value), QString());
    QAccessibleTextInterface *t = i->textInterface();
    QVERIFY(t);
    QCOMPARE(t->characterCount(), 0);
    QCOMPARE(t->selectionCount(), 0);
    const auto labels = i->relations(QAccessible::Label);
    QVERIFY(!labels.isEmpty());
    QCOMPARE(labels.first().first->text(QAccessible::Name), QStringLiteral("Tipo pessoa"));
    // The list is its child, as it opens.
    QCOMPARE(i->childCount(), 1);
    QCOMPARE(i->child(0)->object(), combo->view());

    struct Step
    {
        QString value;
        QStringList told; // in order: "value", then "+" and the text inserted, "-" and the text removed
    };
    auto check = [&](const Step &step) {
        QCOMPARE(i->text(QAccessible::Value), step.value);
        QCOMPARE(t->text(0, t->characterCount()), step.value);
        QCOMPARE(t->selectionCount(), 1);
        int start = -1;
        int end = -1;
        t->selection(0, &start, &end);
        QCOMPARE(start, 0);
        QCOMPARE(end, int(step.value.size()));
        if (!QAccessible::isActive()) {
            QAccessibleValueChangeEvent value(combo, step.value);
            _filter(&value);
        }
        // Told once the turn of the event loop is over.
        QCoreApplication::processEvents();
        QStringList told;
        for (const auto &h : heardFrom(combo)) {
            if (h.type == QAccessible::ValueChanged)
                told << QStringLiteral("value");
            else if (h.type == QAccessible::TextInserted)
                told << QStringLiteral("+") + h.texts.first();
            else if (h.type == QAccessible::TextRemoved)
                told << QStringLiteral("-") + h.texts.first();
            else if (h.type == QAccessible::TextUpdated)
                told << QStringLiteral("replaced");
        }
        QCOMPARE(told, step.told);
        heard().clear();
    };

    heard().clear();
    QTest::keyClick(combo, Qt::Key_Down);
    QCOMPARE(combo->currentIndex(), 0);
    check({QStringLiteral("PF"), {QStringLiteral("value"), QStringLiteral("+PF")}});
    QTest::keyClick(combo, Qt::Key_Down);
    check({QStringLiteral("PJ"), {QStringLiteral("value"), QStringLiteral("+PJ"), QStringLiteral("-PF")}});

    // By the list: opened, the first entry clicked.
    combo->showPopup();
    QAbstractItemView *list = combo->view();
    QTRY_VERIFY(list->isVisible());
    QVERIFY(i->state().expanded);
    heard().clear();
    const QRect first = list->visualRect(combo->model()->index(0, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first.center());
    QTRY_COMPARE(combo->currentIndex(), 0);
    check({QStringLiteral("PF"), {QStringLiteral("value"), QStringLiteral("+PF"), QStringLiteral("-PJ")}});
}

// A date field focused, its next section chosen with Tab: the selection of the section is told
// by the date field itself, whose text and caret it is, and never by the line edit inside it (a
// reader then keeps two selections of one text and speaks each section twice).
void AccessibilityTest::dateSectionIsToldByTheDateField()
{
    auto *date = new QDateEdit(QDate(2026, 12, 17));
    date->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    _window->layout()->addWidget(new FormKit::LabelledField(QStringLiteral("Data Emissão de"), date, _window.get()));
    _window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(_window.get()));
    date->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(date->hasFocus());
    QCoreApplication::processEvents();
    auto *inner = date->findChild<QLineEdit *>();
    QVERIFY(inner);
    heard().clear();

    QTest::keyClick(date, Qt::Key_Tab);
    QTRY_COMPARE(date->currentSection(), QDateTimeEdit::MonthSection);
    if (!QAccessible::isActive()) {
        // What the toolkit dispatches (offscreen it dispatches nothing): the line edit inside
        // selects the month.
        QAccessibleTextSelectionEvent month(inner, 3, 5);
        month.setCursorPosition(5);
        _filter(&month);
    }
    QCoreApplication::processEvents();

    QVERIFY(heardFrom(inner).isEmpty());
    QList<QStringList> selections;
    for (const auto &h : heardFrom(date))
        if (h.type == QAccessible::TextSelectionChanged)
            selections << h.texts;
    QVERIFY(!selections.isEmpty());
    QCOMPARE(selections.last(), (QStringList{QStringLiteral("3"), QStringLiteral("5")}));
    QAccessibleTextInterface *t = QAccessible::queryAccessibleInterface(date)->textInterface();
    QVERIFY(t);
    int start = -1;
    int end = -1;
    t->selection(0, &start, &end);
    QCOMPARE(t->text(start, end), QStringLiteral("12"));
}

void AccessibilityTest::dateOrTimeChangeIsEachTold_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QList<int>>("keys");       // pressed in turn, each changing the field
    QTest::addColumn<QStringList>("shown");     // what the field shows after each key
    QTest::addColumn<double>("step");
    const int up = Qt::Key_Up;
    const int down = Qt::Key_Down;
    const int tab = Qt::Key_Tab;
    QTest::newRow("date") << "date" << QList<int>{up, up, down, down}
                          << QStringList{"18/12/2026", "19/12/2026", "18/12/2026", "17/12/2026"} << 1.0;
    QTest::newRow("date, month then year") << "date" << QList<int>{tab, down, tab, up}
                                           << QStringList{"", "17/11/2026", "", "17/11/2027"} << 1.0;
    QTest::newRow("time") << "time" << QList<int>{down, tab, up} << QStringList{"22:53", "", "22:54"} << 60.0;
    QTest::newRow("date and time") << "dateTime" << QList<int>{up, down}
                                   << QStringList{"18/12/2026 23:53", "17/12/2026 23:53"} << 60.0;
}

// A date or time field changed by keys again and again: each new value is told with the text
// the field shows, and its value (as a reader asks it) is a new one each time, within bounds
// that hold it: a reader that drops a value equal to the last it spoke hears every change.
void AccessibilityTest::dateOrTimeChangeIsEachTold()
{
    QFETCH(QString, kind);
    QFETCH(QList<int>, keys);
    QFETCH(QStringList, shown);
    QFETCH(double, step);
    QDateTimeEdit *field = nullptr;
    if (kind == QLatin1String("date")) {
        // As the filters' date fields: with a calendar to open, hidden until then, that follows
        // the field's date.
        field = new QDateEdit(QDate(2026, 12, 17));
        field->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        field->setCalendarPopup(true);
        setUpCalendar(field->calendarWidget());
    } else if (kind == QLatin1String("time")) {
        field = new QTimeEdit(QTime(23, 53));
        field->setDisplayFormat(QStringLiteral("HH:mm"));
    } else {
        field = new QDateTimeEdit(QDateTime(QDate(2026, 12, 17), QTime(23, 53)));
        field->setDisplayFormat(QStringLiteral("dd/MM/yyyy HH:mm"));
    }
    _window->layout()->addWidget(new FormKit::LabelledField(QStringLiteral("Data Emissão de"), field, _window.get()));
    _window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(_window.get()));
    field->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(field->hasFocus());
    QCoreApplication::processEvents();

    QAccessibleInterface *i = QAccessible::queryAccessibleInterface(field);
    QAccessibleValueInterface *v = i->valueInterface();
    QVERIFY(v);
    QCOMPARE(v->minimumStepSize().toDouble(), step);
    QList<double> values{v->currentValue().toDouble()};
    QStringList told;
    for (qsizetype k = 0; k < keys.size(); ++k) {
        heard().clear();
        QTest::keyClick(field, Qt::Key(keys.at(k)));
        if (shown.at(k).isEmpty()) // a key that only chooses the next section
            continue;
        QCOMPARE(field->text(), shown.at(k));
        QAbstractItemView *hiddenGrid = field->calendarPopup() ? field->calendarWidget()->findChild<QAbstractItemView *>() : nullptr;
        if (!QAccessible::isActive()) {
            // What the toolkit dispatches (offscreen it dispatches nothing): the new date and
            // time, and the hidden calendar's grid tells the focus of the day it moved to.
            QAccessibleValueChangeEvent changed(field, field->dateTime());
            _filter(&changed);
            if (hiddenGrid) {
                QAccessibleEvent focus(hiddenGrid, QAccessible::Focus);
                focus.setChild(10);
                _filter(&focus);
            }
        }
        // The focus stays where it is: no focus of the hidden calendar's cells is told.
        for (const auto &h : heard())
            QVERIFY2(h.type != QAccessible::Focus, qPrintable(h.object ? h.object->metaObject()->className() : "?"));
        QStringList texts;
        for (const auto &h : heardFrom(field))
            if (h.type == QAccessible::ValueChanged)
                texts << h.texts;
        QCOMPARE(texts, QStringList{shown.at(k)});
        told << texts;
        const double value = v->currentValue().toDouble();
        QVERIFY2(value != values.last(), qPrintable(shown.at(k)));
        QVERIFY(v->minimumValue().toDouble() < value && value < v->maximumValue().toDouble());
        values << value;
        // The text a reader speaks for it is the field's text.
        QCOMPARE(i->text(QAccessible::Value), shown.at(k));
    }
    QStringList expected = shown;
    expected.removeAll(QString());
    QCOMPARE(told, expected);
}

// A calendar names its buttons and says the day chosen with its month and year, by a
// notification shown for it (the reader speaks it after the day's cell), as it opens and as
// the day changes by keys, within the month and to the next.
void AccessibilityTest::calendarTellsItsDay()
{
    _window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(_window.get()));
    heard().clear();
    launch(pickDay(_window.get()));
    QTRY_VERIFY(openDialog());
    auto *calendar = openDialog()->findChild<QCalendarWidget *>();
    QVERIFY(calendar);
    auto *grid = calendar->findChild<QAbstractItemView *>();
    QTRY_VERIFY(grid->hasFocus());
    auto nameOf = [calendar](const char *objectName) {
        auto *w = calendar->findChild<QWidget *>(QLatin1String(objectName));
        return w ? QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name) : QStringLiteral("(none)");
    };
    QCOMPARE(nameOf("qt_calendar_prevmonth"), QStringLiteral("Mês anterior"));
    QCOMPARE(nameOf("qt_calendar_nextmonth"), QStringLiteral("Próximo mês"));

    struct Step
    {
        int key; // 0: as it opens
        QString told;
        QString month;
        QString year;
    };
    const QList<Step> steps{
        {0, QStringLiteral("13 de dezembro de 2026"), QStringLiteral("Mês: dezembro"), QStringLiteral("Ano: 2026")},
        {Qt::Key_Right, QStringLiteral("14 de dezembro de 2026"), QStringLiteral("Mês: dezembro"), QStringLiteral("Ano: 2026")},
        {Qt::Key_PageDown, QStringLiteral("14 de janeiro de 2027"), QStringLiteral("Mês: janeiro"), QStringLiteral("Ano: 2027")},
    };
    for (const Step &step : steps) {
        if (step.key) {
            heard().clear();
            QTest::keyClick(grid, Qt::Key(step.key));
        }
        QWidget *notice = nullptr;
        QTRY_VERIFY((notice = calendar->findChild<QWidget *>(QStringLiteral("avisoCalendario"))) && notice->isVisible()
                    && notice->accessibleName() == step.told);
        QAccessibleInterface *n = QAccessible::queryAccessibleInterface(notice);
        QCOMPARE(n->role(), QAccessible::Notification);
        QCOMPARE(n->text(QAccessible::Name), step.told);
        QCOMPARE(notice->size(), QSize(0, 0)); // nothing shown
        QCOMPARE(QAccessible::queryAccessibleInterface(calendar)->text(QAccessible::Description), step.told);
        QCOMPARE(nameOf("qt_calendar_monthbutton"), step.month);
        QCOMPARE(nameOf("qt_calendar_yearbutton"), step.year);
        if (QAccessible::isActive()) {
            int shown = 0;
            for (const auto &h : heardFrom(notice))
                shown += h.type == QAccessible::ObjectShow ? 1 : 0;
            QCOMPARE(shown, 1);
        }
    }
}

void AccessibilityTest::refusedTypedDayIsTold_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("told"); // empty: nothing told
    QTest::newRow("no such day") << "29022027" << "Data inexistente: 29/02/2027";
    QTest::newRow("no such month") << "01132026" << "Data inexistente: 01/13/2026";
    QTest::newRow("after the range")
        << "01012028" << "1 de janeiro de 2028 fora do período, de 1 de janeiro de 1900 a 31 de dezembro de 2027";
    QTest::newRow("before the range")
        << "31121899" << "31 de dezembro de 1899 fora do período, de 1 de janeiro de 1900 a 31 de dezembro de 2027";
    QTest::newRow("half typed") << "2902" << "";
}

// A typed day that the calendar refuses is told, not only shown in red (a reader hears no
// colour); half a day is no refusal and tells nothing.
void AccessibilityTest::refusedTypedDayIsTold()
{
    QFETCH(QString, keys);
    QFETCH(QString, told);
    _window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(_window.get()));
    launch(pickDay(_window.get()));
    QTRY_VERIFY(openDialog());
    auto *calendar = openDialog()->findChild<QCalendarWidget *>();
    auto *grid = calendar->findChild<QAbstractItemView *>();
    QTRY_VERIFY(grid->hasFocus());
    QWidget *notice = nullptr;
    // The day told as the calendar opens comes first.
    QTRY_VERIFY((notice = calendar->findChild<QWidget *>(QStringLiteral("avisoCalendario")))
                && notice->accessibleName() == QStringLiteral("13 de dezembro de 2026"));
    heard().clear();
    for (const QChar c : keys)
        QTest::keyClick(grid, c.toLatin1());
    QVERIFY(settle());
    if (told.isEmpty()) {
        QCOMPARE(notice->accessibleName(), QStringLiteral("13 de dezembro de 2026"));
        QVERIFY(heardFrom(notice).isEmpty());
        return;
    }
    QTRY_COMPARE(notice->accessibleName(), told);
    QVERIFY(notice->isVisible());
    QCOMPARE(QAccessible::queryAccessibleInterface(notice)->role(), QAccessible::Notification);
    QCOMPARE(calendar->selectedDate(), QDate(2026, 12, 13));
    if (QAccessible::isActive()) {
        QStringList shown;
        for (const auto &h : heardFrom(notice))
            if (h.type == QAccessible::ObjectShow)
                shown << h.texts;
        QCOMPARE(shown, QStringList{told});
    }
}

// The calendar by keys alone: Tab reaches the month and the year buttons, each named with what it
// shows, and Tab back onto the days tells the day chosen; Space on the year button opens its
// field and Enter takes the year typed; Space on the month button opens the months.
void AccessibilityTest::calendarButtonsAndDaysByKeys()
{
    _window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(_window.get()));
    launch(pickDay(_window.get()));
    QTRY_VERIFY(openDialog());
    QDialog *dialog = openDialog();
    auto *calendar = dialog->findChild<QCalendarWidget *>();
    auto *grid = calendar->findChild<QAbstractItemView *>();
    QTRY_VERIFY(grid->hasFocus());
    QWidget *notice = nullptr;
    QTRY_VERIFY((notice = calendar->findChild<QWidget *>(QStringLiteral("avisoCalendario")))
                && notice->accessibleName() == QStringLiteral("13 de dezembro de 2026"));
    auto *monthButton = calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_monthbutton"));
    auto *yearButton = calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_yearbutton"));
    QVERIFY(monthButton && yearButton);

    // Tab once round, from the days back to them.
    QStringList stops;
    for (int i = 0; i < 10; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *f = QApplication::focusWidget();
        QVERIFY(f);
        if (f == grid)
            break;
        stops << QAccessible::queryAccessibleInterface(f)->text(QAccessible::Name);
    }
    QVERIFY(grid->hasFocus());
    QVERIFY2(stops.contains(QStringLiteral("Mês: dezembro")), qPrintable(stops.join(u'|')));
    QVERIFY2(stops.contains(QStringLiteral("Ano: 2026")), qPrintable(stops.join(u'|')));

    // Back on the days, by Tab and by Shift+Tab: the day chosen is told.
    for (const bool back : {false, true}) {
        notice->setAccessibleName(QString());
        heard().clear();
        QTest::keyClick(grid, back ? Qt::Key_Backtab : Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
        QTRY_VERIFY(!grid->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), back ? Qt::Key_Tab : Qt::Key_Backtab,
                        back ? Qt::NoModifier : Qt::ShiftModifier);
        QTRY_VERIFY(grid->hasFocus());
        QTRY_COMPARE(notice->accessibleName(), QStringLiteral("13 de dezembro de 2026"));
        QVERIFY(notice->isVisible());
    }

    // The year: Space opens its field, a year typed and Enter show that year's month.
    yearButton->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(yearButton->hasFocus());
    QTest::keyClick(yearButton, Qt::Key_Space);
    auto *yearEdit = calendar->findChild<QSpinBox *>(QStringLiteral("qt_calendar_yearedit"));
    QTRY_VERIFY(yearEdit->hasFocus());
    QTest::keyClicks(yearEdit, QStringLiteral("2025"));
    QTest::keyClick(yearEdit, Qt::Key_Return);
    QTRY_COMPARE(calendar->yearShown(), 2025);
    QTRY_COMPARE(QAccessible::queryAccessibleInterface(yearButton)->text(QAccessible::Name), QStringLiteral("Ano: 2025"));

    // The months: Space opens them (a loop of their own while open), Enter chooses one.
    monthButton->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(monthButton->hasFocus());
    QMenu *months = monthButton->menu();
    QVERIFY(months);
    bool opened = false;
    QTimer::singleShot(0, months, [&] {
        QTRY_VERIFY(months->isVisible());
        opened = true;
        for (QAction *a : months->actions())
            if (a->text() == QStringLiteral("março"))
                months->setActiveAction(a);
        QTest::keyClick(months, Qt::Key_Return);
    });
    QTest::keyClick(monthButton, Qt::Key_Space);
    QTRY_VERIFY(!months->isVisible());
    QVERIFY(opened);
    QCOMPARE(calendar->monthShown(), 3);
    QCOMPARE(QAccessible::queryAccessibleInterface(monthButton)->text(QAccessible::Name), QStringLiteral("Mês: março"));
    QCOMPARE(openDialog(), dialog);
}

void AccessibilityTest::dialogIsToldOnce_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::newRow("question") << "question" << "Deseja emitir cupom fiscal?";
    QTest::newRow("document") << "document" << "A NFC-e foi emitida com sucesso";
    QTest::newRow("error") << "error" << "Erro";
}

// A dialog is told once as it shows, and its title is its label: no text in it that labels
// nothing says the dialog's name again.
void AccessibilityTest::dialogIsToldOnce()
{
    QFETCH(QString, kind);
    QFETCH(QString, name);
    _window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(_window.get()));
    heard().clear();
    if (kind == QLatin1String("question")) {
        launch(askQuestion(_window.get(), name));
    } else if (kind == QLatin1String("document")) {
        // The shape of the document dialogs: a title, their actions.
        auto *dialog = new ModalDialog(_window.get(), true, name);
        dialog->addAction(QStringLiteral("Imprimir"), [] {});
        dialog->addAction(QStringLiteral("Fechar"), [dialog] { dialog->finish(0); });
        launch(openSheet(dialog));
    } else {
        launch(showErrorModal(_window.get(), QStringLiteral("N\u00e3o foi poss\u00edvel emitir a nota fiscal")));
    }
    QTRY_VERIFY(openDialog());
    auto *dialog = qobject_cast<ModalDialog *>(openDialog());
    QVERIFY(dialog);
    QTRY_VERIFY(QApplication::focusWidget() && dialog->isAncestorOf(QApplication::focusWidget()));
    QCoreApplication::processEvents();

    QAccessibleInterface *d = QAccessible::queryAccessibleInterface(dialog);
    QCOMPARE(d->role(), QAccessible::Dialog);
    QCOMPARE(d->text(QAccessible::Name), name);
    const auto labels = d->relations(QAccessible::Label);
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels.first().first->text(QAccessible::Name), name);
    // Every text of the dialog that says its name labels it.
    int titles = 0;
    std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *x) {
        for (int c = 0; c < x->childCount(); ++c) {
            QAccessibleInterface *child = x->child(c);
            if (!child)
                continue;
            if (child->role() == QAccessible::StaticText && child->text(QAccessible::Name) == name) {
                ++titles;
                const auto labelled = child->relations(QAccessible::Labelled);
                QVERIFY2(!labelled.isEmpty() && labelled.first().first->object() == dialog,
                         "a text that says the dialog's name labels nothing");
            }
            walk(child);
        }
    };
    walk(d);
    QCOMPARE(titles, 1);

    if (QAccessible::isActive()) {
        int started = 0, shown = 0, focused = 0;
        for (const auto &h : heard()) {
            if (h.object == dialog && h.type == QAccessible::DialogStart)
                ++started;
            if (h.object == dialog && h.type == QAccessible::ObjectShow)
                ++shown;
            if (h.type == QAccessible::Focus)
                ++focused;
        }
        QCOMPARE(started, 1);
        QCOMPARE(shown, 1);
        QCOMPARE(focused, 1);
    }
}

// The sale's last dialog opens over the waiting dialog, and the window system moves the
// activation about as it opens: the dialog, the window behind it, the dialog again. A reader is
// told of the dialog's activation once and of none of the window behind it; and a menu that
// pops up over the window, active all along, tells no activation either.
void AccessibilityTest::dialogAfterWaitingDialogIsToldOnce()
{
    // The platform's bridge hears of activations twice over: from the toolkit's change of a
    // window's state (through the accessibility events), and from the activation events the
    // windows receive from the window system, which it filters from the application's events.
    // This filter stands for the latter.
    struct Bridge : QObject
    {
        QStringList seen; // "+" or "-" and the window's title
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            auto *w = qobject_cast<QWidget *>(watched);
            // (a menu that pops up is no window to a reader)
            if (w && w->isWindow() && w->windowType() != Qt::Popup && event->spontaneous()
                && (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate))
                seen << (event->type() == QEvent::WindowActivate ? u'+' : u'-') + w->windowTitle();
            return false;
        }
    } bridge;
    qApp->installEventFilter(&bridge);
    Accessibility::install();
    // What the window system sends as it moves the activation.
    const auto windowSystem = [](QWidget *window, QEvent::Type type) {
        QEvent event(type);
        QSpontaneKeyEvent::setSpontaneous(&event);
        qApp->notify(window, &event);
    };
    _window->setWindowTitle(QStringLiteral("TARVICO"));
    // Asks the window system to activate a window until the window holds the activation: an X
    // server without a window manager (the bridge's here) moves the focus on as each window's
    // requests reach it (the toolkit relays a focus lost by a window to its modal dialog), and
    // the activation asked for may come and go once before it stays.
    const auto activate = [](QWidget *window) {
        for (int tries = 0; tries < 10; ++tries) {
            window->activateWindow();
            if (QTest::qWaitFor([window] { return window->isActiveWindow(); }, 500)) {
                QTest::qWait(QAccessible::isActive() ? 150 : 0);
                if (window->isActiveWindow())
                    return;
            }
        }
    };

    // What the toolkit dispatches as the window system moves the activation (offscreen it
    // dispatches nothing).
    const auto moved = [this](QWidget *window) {
        if (QAccessible::isActive())
            return;
        QAccessible::State active;
        active.active = true;
        QAccessibleStateChangeEvent changed(window, active);
        _filter(&changed);
    };
    // The activations told, each as the window's state reads when it is told (as the bridge
    // reads it): "+" active, "-" not, and the window's title.
    const auto told = [](QWidget *window) {
        QString out;
        for (const auto &h : heard())
            if (h.type == QAccessible::StateChanged && h.object == window)
                out += (QAccessible::queryAccessibleInterface(window)->state().active ? u'+' : u'-') + window->windowTitle();
        return out;
    };
    activate(_window.get());
    QTRY_VERIFY(_window->isActiveWindow());
    moved(_window.get());
    QCoreApplication::processEvents();

    auto espera = showLoadingModal(_window.get());
    QTRY_VERIFY(espera.dialog()->isVisible());
    activate(espera.dialog());
    QTRY_VERIFY(espera.dialog()->isActiveWindow());
    moved(espera.dialog());
    QTest::qWait(50);
    auto *dialog = new ModalDialog(_window.get(), true, QStringLiteral(u"Cupom N\u00ba 1046 - NFCe"));
    dialog->addAction(QStringLiteral("Fechar"), [dialog] { dialog->finish(0); });
    heard().clear();
    launch(openSheet(dialog));
    QTRY_VERIFY(dialog->isVisible());
    bridge.seen.clear();
    activate(dialog);
    QTRY_VERIFY(dialog->isActiveWindow());
    moved(dialog);
    QTest::qWait(50);
    // The window behind, then the dialog again.
    windowSystem(dialog, QEvent::WindowDeactivate);
    windowSystem(_window.get(), QEvent::WindowActivate);
    moved(_window.get());
    moved(dialog);
    QTest::qWait(50);
    windowSystem(_window.get(), QEvent::WindowDeactivate);
    windowSystem(dialog, QEvent::WindowActivate);
    moved(_window.get());
    QTest::qWait(700);
    QVERIFY(dialog->isActiveWindow());
    // Once, by either way.
    QCOMPARE(told(dialog) + bridge.seen.join(QString()), QStringLiteral(u"+Cupom N\u00ba 1046 - NFCe"));
    QCOMPARE(told(_window.get()), QString());

    // Back on the window once the dialogs close; a menu popped up over it and closed.
    bridge.seen.clear();
    heard().clear();
    dialog->finish(0);
    espera.close();
    activate(_window.get());
    QTRY_VERIFY(_window->isActiveWindow());
    moved(_window.get());
    QTest::qWait(50);
    QCOMPARE(told(_window.get()) + bridge.seen.join(QString()), QStringLiteral("+TARVICO"));
    heard().clear();
    bridge.seen.clear();
    auto *menu = new QMenu(_window.get());
    menu->addAction(QStringLiteral("Home"));
    menu->popup(_window->mapToGlobal(QPoint(10, 10)));
    QTRY_VERIFY(menu->isVisible());
    moved(_window.get());
    moved(menu);
    menu->close();
    windowSystem(_window.get(), QEvent::WindowActivate);
    moved(_window.get());
    QTest::qWait(700);
    QCOMPARE(told(_window.get()), QString());
    QVERIFY2(bridge.seen.isEmpty(), qPrintable(bridge.seen.join(u' ')));
    qApp->removeEventFilter(&bridge);
}

// A form in a dialog (the NFC-e sheet) with a question over it: as the question closes and the
// keys come back to the form, a reader is told of the field that has the focus again, not of
// the form's activation (announced with every text of the form once more). The form's own
// opening is told, as the question's is.
void AccessibilityTest::dialogReturnedToTellsItsFocusOnly()
{
    struct Bridge : QObject
    {
        QStringList seen;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            auto *w = qobject_cast<QWidget *>(watched);
            if (w && w->isWindow() && w->windowType() != Qt::Popup && event->spontaneous()
                && (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate))
                seen << (event->type() == QEvent::WindowActivate ? u'+' : u'-') + w->windowTitle();
            return false;
        }
    } bridge;
    qApp->installEventFilter(&bridge);
    Accessibility::install();
    const auto windowSystem = [](QWidget *window, QEvent::Type type) {
        QEvent event(type);
        QSpontaneKeyEvent::setSpontaneous(&event);
        qApp->notify(window, &event);
    };
    const auto moved = [this](QWidget *window) {
        if (QAccessible::isActive())
            return;
        QAccessible::State active;
        active.active = true;
        QAccessibleStateChangeEvent changed(window, active);
        _filter(&changed);
    };
    const auto told = [](QWidget *window) {
        QString out;
        for (const auto &h : heard())
            if (h.type == QAccessible::StateChanged && h.object == window)
                out += (QAccessible::queryAccessibleInterface(window)->state().active ? u'+' : u'-') + window->windowTitle();
        return out;
    };
    _window->setWindowTitle(QStringLiteral("TARVICO"));
    _window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(_window.get()));
    moved(_window.get());
    QCoreApplication::processEvents();

    auto *form = new ModalDialog(_window.get(), false, QStringLiteral("NFC-e"));
    auto *codigo = new QLineEdit(form->card());
    codigo->setAccessibleName(QStringLiteral("Código do Produto"));
    form->contentLayout()->addWidget(codigo);
    heard().clear();
    bridge.seen.clear();
    launch(openSheet(form));
    QTRY_VERIFY(form->isVisible());
    form->activateWindow();
    QTRY_VERIFY(form->isActiveWindow());
    moved(form);
    codigo->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(codigo->hasFocus());
    QTest::qWait(50);
    QCOMPARE(told(form) + bridge.seen.join(QString()), QStringLiteral("+NFC-e"));

    launch(askQuestion(form, QStringLiteral("Deseja realmente remover o item?")));
    QTRY_VERIFY(openDialog() && openDialog() != form);
    QPointer<QDialog> question = openDialog();
    question->activateWindow();
    QTRY_VERIFY(question->isActiveWindow());
    moved(question);
    QTest::qWait(50);
    heard().clear();
    bridge.seen.clear();
    question->done(0);
    windowSystem(form, QEvent::WindowActivate);
    form->activateWindow();
    QTRY_VERIFY(form->isActiveWindow());
    moved(form);
    QTRY_COMPARE(QApplication::focusWidget(), codigo);
    QTest::qWait(700);
    QCOMPARE(told(form) + bridge.seen.join(QString()), QString());
    if (QAccessible::isActive()) {
        int focused = 0;
        for (const auto &h : heard())
            focused += h.type == QAccessible::Focus && h.object == codigo;
        QCOMPARE(focused, 1);
    }
    qApp->removeEventFilter(&bridge);
    form->done(0);
}

// The person form's UF drop-down with a UF chosen, refilled as the form redraws (emptied, the
// UF chosen again, and once more when the cities arrive): nothing is told, the value it shows
// is the one it showed. A new value chosen after is told once.
void AccessibilityTest::refilledDropDownTellsNothing()
{
    auto *uf = new QComboBox;
    const FormKit::Choices<int> ufs{{QStringLiteral("RJ"), 33}, {QStringLiteral("SP"), 35}};
    FormKit::fill<int>(uf, ufs, 33);
    _window->layout()->addWidget(new FormKit::LabelledField(QStringLiteral("UF"), uf, _window.get()));
    _window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(_window.get()));
    uf->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(uf->hasFocus());
    QAccessibleInterface *i = QAccessible::queryAccessibleInterface(uf);
    QCOMPARE(i->text(QAccessible::Value), QStringLiteral("RJ"));
    if (!QAccessible::isActive()) {
        // The UF as it was chosen and told.
        QAccessibleValueChangeEvent chosen(uf, QStringLiteral("RJ"));
        _filter(&chosen);
    }
    QCoreApplication::processEvents();
    heard().clear();

    for (int refill = 0; refill < 2; ++refill) {
        FormKit::fill<int>(uf, ufs, 33);
        if (!QAccessible::isActive()) {
            // What the toolkit dispatches as the entries go and come back.
            QAccessibleValueChangeEvent emptied(uf, QString());
            _filter(&emptied);
            QAccessibleValueChangeEvent chosen(uf, QStringLiteral("RJ"));
            _filter(&chosen);
        }
    }
    QCoreApplication::processEvents();
    QCOMPARE(uf->currentText(), QStringLiteral("RJ"));
    for (const auto &h : heardFrom(uf))
        QVERIFY2(h.type != QAccessible::TextInserted && h.type != QAccessible::TextRemoved
                     && h.type != QAccessible::TextUpdated && h.type != QAccessible::ValueChanged,
                 qPrintable(QStringLiteral("told %1 %2").arg(int(h.type)).arg(h.texts.join(u','))));

    QTest::keyClick(uf, Qt::Key_Down);
    if (!QAccessible::isActive()) {
        QAccessibleValueChangeEvent chosen(uf, QStringLiteral("SP"));
        _filter(&chosen);
    }
    QCoreApplication::processEvents();
    QStringList told;
    for (const auto &h : heardFrom(uf))
        if (h.type == QAccessible::TextInserted)
            told << QStringLiteral("+") + h.texts.first();
        else if (h.type == QAccessible::TextRemoved)
            told << QStringLiteral("-") + h.texts.first();
    QCOMPARE(told, (QStringList{QStringLiteral("+SP"), QStringLiteral("-RJ")}));
}

// A field's hint of what to type describes it while it is empty; once it holds a text (the
// reason of a cancellation typed) the reader reads the text, without the hint.
void AccessibilityTest::placeholderDescribesOnlyAnEmptyField()
{
    auto *motivo = new QLineEdit;
    motivo->setPlaceholderText(QStringLiteral("Digite algo..."));
    _window->layout()->addWidget(new FormKit::LabelledField(QStringLiteral("Motivo do cancelamento"), motivo, _window.get()));
    QAccessibleInterface *i = QAccessible::queryAccessibleInterface(motivo);
    QCOMPARE(i->text(QAccessible::Description), QStringLiteral("Digite algo..."));
    QTest::keyClicks(motivo, QStringLiteral("Cliente desistiu"));
    QCOMPARE(i->text(QAccessible::Value), QStringLiteral("Cliente desistiu"));
    QCOMPARE(i->text(QAccessible::Description), QString());
    motivo->setToolTip(QStringLiteral("Ao menos 15 caracteres"));
    QCOMPARE(i->text(QAccessible::Description), QStringLiteral("Ao menos 15 caracteres"));
    motivo->clear();
    QCOMPARE(i->text(QAccessible::Description), QStringLiteral("Ao menos 15 caracteres"));
}

// Screens within screens (the point of sale's pages, its panes, its tabs): no ancestor of a
// field is a layered pane, which a reader speaks before the field on every change of screen,
// and a stack holds only the page it shows.
void AccessibilityTest::stacksAreNoLayeredPanes()
{
    auto *paginas = new QStackedWidget;
    auto *corpo = new QStackedWidget;
    auto *vazia = new QLabel(QStringLiteral("Nenhum cupom"));
    auto *pagina = new QWidget;
    auto *codigo = new QLineEdit(pagina);
    new QVBoxLayout(pagina);
    pagina->layout()->addWidget(new FormKit::LabelledField(QStringLiteral("Código"), codigo, pagina));
    corpo->addWidget(vazia);
    corpo->addWidget(pagina);
    paginas->addWidget(new QLabel(QStringLiteral("Entrar")));
    paginas->addWidget(corpo);
    _window->layout()->addWidget(paginas);
    paginas->setCurrentWidget(corpo);
    corpo->setCurrentWidget(pagina);

    int stacks = 0;
    for (QAccessibleInterface *a = QAccessible::queryAccessibleInterface(codigo); a; a = a->parent()) {
        QVERIFY2(a->role() != QAccessible::LayeredPane, qPrintable(QString::fromLatin1(a->object()->metaObject()->className())));
        if (qobject_cast<QStackedWidget *>(a->object())) {
            ++stacks;
            QVERIFY(a->text(QAccessible::Name).isEmpty());
            QCOMPARE(a->childCount(), 1);
        }
        if (a->object() == _window.get())
            break;
    }
    QCOMPARE(stacks, 2);
    QAccessibleInterface *c = QAccessible::queryAccessibleInterface(corpo);
    QCOMPARE(c->child(0)->object(), pagina);
    QCOMPARE(c->indexOfChild(QAccessible::queryAccessibleInterface(pagina)), 0);
    QCOMPARE(c->indexOfChild(QAccessible::queryAccessibleInterface(vazia)), -1);
    corpo->setCurrentWidget(vazia);
    QCOMPARE(c->child(0)->object(), vazia);
}

// The side menu opened from its button by a key: it opens on its first entry, whose focus is
// told, and it is named by its button. Opened by the mouse it waits for the pointer.
// A line drawn across a screen is a separator to a reader (a plain frame was read "frame" in
// a review of the screen), whenever its shape is set; a plain frame stays a border.
void AccessibilityTest::dividerIsSeparator()
{
    auto *line = new QFrame(_window.get());
    auto *box = new QFrame(_window.get());
    _window->layout()->addWidget(line);
    _window->layout()->addWidget(box);
    QCOMPARE(QAccessible::queryAccessibleInterface(line)->role(), QAccessible::Border);
    line->setFrameShape(QFrame::HLine);
    QCOMPARE(QAccessible::queryAccessibleInterface(line)->role(), QAccessible::Separator);
    line->setFrameShape(QFrame::VLine);
    QCOMPARE(QAccessible::queryAccessibleInterface(line)->role(), QAccessible::Separator);
    box->setFrameShape(QFrame::StyledPanel);
    QCOMPARE(QAccessible::queryAccessibleInterface(box)->role(), QAccessible::Border);
}

void AccessibilityTest::fieldEmptiedByProgramTellsNoDeletion_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::newRow("emptied by the program, the focus moved on") << false;
    QTest::newRow("selection deleted by the user") << true;
}

// A focused field whose text is selected (a price taken by the focus), emptied: by the program
// as the point of sale does once the item is added, then the focus moved to the code field, its
// change reaches a reader only after that focus (told while it had the focus, a reader said
// "selection deleted" for an edit nobody made); by the user's Delete, at once.
void AccessibilityTest::fieldEmptiedByProgramTellsNoDeletion()
{
    QFETCH(bool, byKey);
    auto *preco = new QLineEdit(QStringLiteral("4,50"));
    auto *codigo = new QLineEdit();
    _window->layout()->addWidget(new FormKit::LabelledField(QStringLiteral("R$"), preco, _window.get()));
    _window->layout()->addWidget(new FormKit::LabelledField(QStringLiteral("Código do Produto"), codigo, _window.get()));
    _window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(_window.get()));
    preco->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(preco->hasFocus());
    preco->selectAll();
    QCoreApplication::processEvents();
    heard().clear();

    // Offscreen the toolkit dispatches nothing: the removal is handed over as it would be.
    QAccessibleTextRemoveEvent removed(preco, 0, QStringLiteral("4,50"));
    if (byKey) {
        if (!QAccessible::isActive())
            _filter(&removed);
        QTest::keyClick(preco, Qt::Key_Delete);
        QVERIFY(preco->text().isEmpty());
        // Heard at once, before the event loop turns: the user's own edit.
        bool told = false;
        for (const auto &h : heardFrom(preco))
            told = told || ((h.type == QAccessible::TextRemoved || h.type == QAccessible::TextUpdated)
                            && h.texts.contains(QStringLiteral("4,50")));
        QVERIFY(told);
        return;
    }
    preco->clear();
    if (!QAccessible::isActive())
        _filter(&removed);
    codigo->setFocus(Qt::OtherFocusReason);
    if (!QAccessible::isActive()) {
        QAccessibleEvent focus(codigo, QAccessible::Focus);
        _filter(&focus);
    }
    QTRY_VERIFY(codigo->hasFocus());
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();

    qsizetype focusAt = -1;
    qsizetype changeAt = -1;
    for (qsizetype k = 0; k < heard().size(); ++k) {
        const auto &h = heard().at(k);
        if (h.type == QAccessible::Focus && h.object == codigo && focusAt < 0)
            focusAt = k;
        if (h.object == preco && (h.type == QAccessible::TextRemoved || h.type == QAccessible::TextUpdated) && changeAt < 0)
            changeAt = k;
        // Nor is its dropped selection told while it has the focus ("text unselected").
        if (h.object == preco && h.type == QAccessible::TextSelectionChanged)
            QVERIFY2(focusAt >= 0, "the emptied field told of its selection");
    }
    QVERIFY(focusAt >= 0);
    QVERIFY2(changeAt > focusAt, qPrintable(QStringLiteral("change at %1, focus at %2").arg(changeAt).arg(focusAt)));
}

void AccessibilityTest::menuOpenedByKeyStartsOnItsFirstEntry()
{
    auto *menu = makeShellMenu(_window.get());
    menu->addAction(QStringLiteral("Home"));
    menu->addAction(QStringLiteral("Alterar ambiente"));
    auto *button = makeAppBarButton(QIcon(), QStringLiteral("Menu"), _window.get(), menu);
    _window->layout()->addWidget(button);
    _window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(_window.get()));
    button->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(button->hasFocus());
    QCOMPARE(QAccessible::queryAccessibleInterface(menu)->text(QAccessible::Name), QStringLiteral("Menu"));

    // The button's menu runs a loop of its own while it is open: what it shows is read from
    // inside that loop, within a bounded wait, and the menu is closed there whatever was found
    // (left open, the press that opened it would never return). One that shows only after the
    // look is closed as it shows.
    const auto whileOpen = [menu](const std::function<void()> &open, const std::function<void()> &look) {
        bool looked = false;
        const auto late = connect(menu, &QMenu::aboutToShow, menu, [&looked, menu] {
            if (looked)
                QTimer::singleShot(0, menu, &QMenu::close);
        });
        const auto done = qScopeGuard([late] { disconnect(late); });
        QTimer::singleShot(0, menu, [&looked, menu, &look] {
            const auto closeIt = qScopeGuard([&looked, menu] {
                looked = true;
                menu->close();
            });
            look();
        });
        open();
        QTRY_VERIFY_WITH_TIMEOUT(looked && !menu->isVisible(), 2000);
    };
    QString first;
    bool focusTold = false;
    heard().clear();
    whileOpen([button] { QTest::keyClick(button, Qt::Key_Space); },
              [&] {
                  QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), 2000);
                  QTRY_VERIFY_WITH_TIMEOUT(menu->activeAction(), 2000);
                  first = menu->activeAction()->text();
                  for (const auto &h : heardFrom(menu))
                      focusTold = focusTold || h.type == QAccessible::Focus;
              });
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(first, QStringLiteral("Home"));
    if (QAccessible::isActive())
        QVERIFY(focusTold);

    // By the mouse: no entry chosen until the pointer reaches one.
    bool chosen = true;
    whileOpen(
        [button] {
            QTest::mousePress(button, Qt::LeftButton);
            QTest::mouseRelease(button, Qt::LeftButton);
        },
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), 2000);
            QTest::qWait(50);
            chosen = menu->activeAction() != nullptr;
        });
    if (QTest::currentTestFailed())
        return;
    QVERIFY(!chosen);
}

// The NFC-e form with two items and two payments: each line's delete button and fields are heard
// with the line's number and its product (or payment form), and the numbers follow the lines
// left after one is removed. A quantity typed tells the new total once, when the typing pauses.
void AccessibilityTest::eachLineSaysWhichLine()
{
    using json = nlohmann::json;
    setLoggedIn();
    FakeApi api;
    QVERIFY(api.start());
    api.on("GET", QStringLiteral("FormasPagamentos/FormasPagamentos"),
           FakeApi::Reply::ok(json::array({{{"idFormaPagamento", 1}, {"idFormaPagamentoFilal", 101}, {"formaPagamento", "DINHEIRO"}},
                                           {{"idFormaPagamento", 3}, {"idFormaPagamentoFilal", 103},
                                            {"formaPagamento", "CARTAO DE CREDITO"}}})));
    api.on("GET", QStringLiteral("produtos/Produtos"), [](const FakeApi::Request &r) {
        const bool cafe = r.query.contains("eanProdutos=111&");
        return FakeApi::Reply::ok(json{{"idProduto", cafe ? 1 : 2},
                                       {"idOrganizacao", 3},
                                       {"nomeProduto", cafe ? "Café" : "Açúcar"},
                                       {"eans", json::array({cafe ? "111" : "222"})},
                                       {"tabelasPreco", json::array({{{"idEmpresa", 11},
                                                                      {"tabelasPrecos", json::array({{{"idTabela", 1},
                                                                                                      {"idFilial", 11},
                                                                                                      {"preco", cafe ? 10.0 : 5.0}}})}}})}});
    });
    _window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(_window.get()));
    launch(NFCeForm::show(_window.get()));
    QTRY_VERIFY(openDialog() && openDialog()->findChild<_NFCeFormState *>());
    QPointer<_NFCeFormState> form = openDialog()->findChild<_NFCeFormState *>();
    auto *filial = form->findChild<QComboBox *>(QStringLiteral("filial"));
    filial->setCurrentIndex(0);
    Q_EMIT filial->activated(0);
    QTRY_COMPARE(form->formasPagamentos.size(), 2);
    AnunciosOuvidos ouvidos;
    for (const auto &codigo : {QStringLiteral("111"), QStringLiteral("222")}) {
        const auto antes = form->itens.size();
        form->codigoProdutoController->clear();
        QTest::keyClicks(form->codigoProdutoController, codigo);
        QTest::keyClick(form->codigoProdutoController, Qt::Key_Return);
        QTRY_COMPARE(form->itens.size(), antes + 1);
        QTRY_VERIFY(openDialog() && openDialog()->findChild<_NFCeFormState *>());
        QTRY_COMPARE(ouvidos.textos().size(), antes + 1); // the item added, told
    }
    // What a reader reads of the lines, top to bottom: each card's button and fields.
    const auto linhas = [&form](const char *cartao) {
        auto cartoes = form->findChildren<QFrame *>(QString::fromLatin1(cartao));
        std::sort(cartoes.begin(), cartoes.end(), [](QWidget *a, QWidget *b) { return a->y() < b->y(); });
        QStringList out;
        for (auto *c : cartoes) {
            for (auto *b : c->findChildren<QToolButton *>())
                out << QAccessible::queryAccessibleInterface(b)->text(QAccessible::Name);
            for (const char *campo : {"quantidade", "preco", "desconto"})
                if (auto *e = c->findChild<QLineEdit *>(QString::fromLatin1(campo)))
                    out << QAccessible::queryAccessibleInterface(e)->text(QAccessible::Name);
        }
        return out;
    };
    QTRY_COMPARE(linhas("itemNfce"),
                 (QStringList{QStringLiteral("Remover item 1, Café"), QStringLiteral("Qtd do item 1, Café"),
                              QStringLiteral("Preço do item 1, Café"), QStringLiteral("Desconto do item 1, Café"),
                              QStringLiteral("Remover item 2, Açúcar"), QStringLiteral("Qtd do item 2, Açúcar"),
                              QStringLiteral("Preço do item 2, Açúcar"), QStringLiteral("Desconto do item 2, Açúcar")}));

    // Two digits typed as a person types them: one total told, for the quantity they make.
    ouvidos.limpar();
    QLineEdit *qtdAcucar = nullptr;
    for (auto *e : form->findChildren<QLineEdit *>(QStringLiteral("quantidade")))
        if (e->accessibleName().endsWith(QStringLiteral("Açúcar")))
            qtdAcucar = e;
    QVERIFY(qtdAcucar);
    qtdAcucar->selectAll();
    QTest::keyClicks(qtdAcucar, QStringLiteral("12"), Qt::NoModifier, 150);
    QTRY_COMPARE(ouvidos.textos(), QStringList{QStringLiteral("Quantidade alterada: Açúcar, quantidade 12. Total R$ 70,00")});
    QTest::qWait(1200);
    QCOMPARE(ouvidos.textos().size(), qsizetype(1));

    auto *removerCafe = form->findChildren<QToolButton *>(QStringLiteral("removerItem")).first();
    for (auto *b : form->findChildren<QToolButton *>(QStringLiteral("removerItem")))
        if (b->mapTo(form, QPoint()).y() < removerCafe->mapTo(form, QPoint()).y())
            removerCafe = b;
    QTest::mouseClick(removerCafe, Qt::LeftButton);
    QTRY_VERIFY(openDialog() && !openDialog()->findChild<_NFCeFormState *>());
    QVERIFY(clickButton(openDialog(), QStringLiteral("Confirmar")));
    QTRY_COMPARE(form->itens.size(), 1);
    QTRY_COMPARE(linhas("itemNfce"),
                 (QStringList{QStringLiteral("Remover item 1, Açúcar"), QStringLiteral("Qtd do item 1, Açúcar"),
                              QStringLiteral("Preço do item 1, Açúcar"), QStringLiteral("Desconto do item 1, Açúcar")}));
    // Nothing drawn says more than before.
    QStringList rotulos;
    for (auto *l : form->findChildren<QFrame *>(QStringLiteral("itemNfce")).first()->findChildren<QLabel *>())
        rotulos << l->text();
    QCOMPARE(rotulos, (QStringList{QStringLiteral("Açúcar"), QStringLiteral("Qtd"), QStringLiteral("Preço"), QStringLiteral("Desconto")}));

    auto *forma = form->findChild<QComboBox *>(QStringLiteral("formaPagamento"));
    for (const auto &[indice, valor] : {std::pair{1, QStringLiteral("50,00")}, std::pair{0, QStringLiteral("20,00")}}) {
        const auto antes = form->pagamentos.size();
        forma->setCurrentIndex(indice);
        Q_EMIT forma->activated(indice);
        form->valorController->setText(valor);
        QTest::mouseClick(form->findChild<QToolButton *>(QStringLiteral("adicionarPagamento")), Qt::LeftButton);
        QTRY_COMPARE(form->pagamentos.size(), antes + 1);
    }
    QTRY_COMPARE(linhas("pagamentoNfce"), (QStringList{QStringLiteral("Remover forma de pagamento 1, CARTAO DE CREDITO"),
                                                       QStringLiteral("Remover forma de pagamento 2, DINHEIRO")}));
    QTest::mouseClick(form->findChildren<QToolButton *>(QStringLiteral("removerPagamento")).first(), Qt::LeftButton);
    QTRY_COMPARE(form->pagamentos.size(), 1);
    QTRY_COMPARE(linhas("pagamentoNfce"), QStringList{QStringLiteral("Remover forma de pagamento 1, DINHEIRO")});
    openDialog()->done(0);
    QTRY_VERIFY(!form);
}

void AccessibilityTest::enterPressesTheFocusedButton_data()
{
    QTest::addColumn<QString>("kind");    // question, error, password, reason, or the share form
    QTest::addColumn<QString>("focused"); // the button in focus; none: the field the dialog opened in
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("outcome"); // how the dialog ended; none: it stays open
    QTest::newRow("question: Confirmar") << "question" << "Confirmar" << "" << "true";
    QTest::newRow("question: Cancelar") << "question" << "Cancelar" << "" << "false";
    QTest::newRow("error: OK") << "error" << "OK" << "" << "closed";
    QTest::newRow("password: its field") << "password" << "" << "4321" << "4321";
    QTest::newRow("password: Fechar") << "password" << "Fechar" << "4321" << "none";
    QTest::newRow("reason: its field") << "reason" << "" << "  cliente desistiu " << "cliente desistiu";
    QTest::newRow("share form: a field") << "share" << "" << "ana@demo.com.br" << "";
    QTest::newRow("share form: Confirmar") << "share" << "Confirmar" << "ana@demo.com.br" << "ana@demo.com.br";
}

// By keys alone: Enter presses the dialog's button in focus, as Space does, and in a dialog whose
// one field is its question Enter there confirms. In a field of a form it presses nothing: there is
// no default button. An Enter within the double-click time of the dialog's showing (a scanner's
// Enter, a key pressed twice) presses nothing in it.
void AccessibilityTest::enterPressesTheFocusedButton()
{
    QFETCH(QString, kind);
    QFETCH(QString, focused);
    QFETCH(QString, typed);
    QFETCH(QString, outcome);
    QStyleHints *hints = QGuiApplication::styleHints();
    const int systems = hints->mouseDoubleClickInterval();
    const auto restore = qScopeGuard([&] { hints->setMouseDoubleClickInterval(systems); });
    // However slow the machine, the first Enter comes within the double-click time.
    hints->setMouseDoubleClickInterval(60000);
    _window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(_window.get()));

    auto ended = std::make_shared<QString>();
    launch(answerOf(_window.get(), kind, ended));
    QTRY_VERIFY(openDialog());
    QPointer<QDialog> dialog = openDialog();
    QTRY_VERIFY(QApplication::focusWidget() && dialog->isAncestorOf(QApplication::focusWidget()));
    if (auto *field = qobject_cast<QLineEdit *>(QApplication::focusWidget()); field && !typed.isEmpty())
        QTest::keyClicks(field, typed);
    if (!focused.isEmpty()) {
        QAbstractButton *button = findButton(dialog, focused);
        QVERIFY(button);
        button->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(button));
    }
    QPointer<QWidget> target = QApplication::focusWidget();

    QTest::keyClick(target, Qt::Key_Return);
    QCoreApplication::processEvents();
    QVERIFY(dialog && dialog->isVisible());
    QCOMPARE(openDialog(), dialog.data());
    QCOMPARE(*ended, QString());

    hints->setMouseDoubleClickInterval(systems);
    pastDoubleClickTime();
    QVERIFY(target);
    QTest::keyClick(target, Qt::Key_Return);
    if (outcome.isEmpty()) {
        QCoreApplication::processEvents();
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(*ended, QString());
        QCOMPARE(qobject_cast<QLineEdit *>(target.data())->text(), typed);
    } else {
        // Enter acts at once: a case that fails, fails within a second.
        QTRY_COMPARE_WITH_TIMEOUT(*ended, outcome, 1000);
        QTRY_VERIFY_WITH_TIMEOUT(!openDialog(), 1000);
    }
}

// The payment method chosen from its opened list (Alt+Down, Down, Enter): the amount left is
// written into "Valor", which takes the focus with it selected. A reader hears the field with its
// amount, and no change of it after ("selection deleted", the amount again).
void AccessibilityTest::methodChosenFromTheListTellsNoDeletion()
{
    EstadoCaixa estado;
    ItemCupomBalco item;
    item.produto.nomeProduto = QStringLiteral("Café");
    item.sequencia = 1;
    item.preco = 4.5;
    item.qtd = 1;
    estado.itens = {item};
    for (const auto &[id, nome] : {std::pair{1, QStringLiteral("DINHEIRO")}, std::pair{2, QStringLiteral("PIX")}}) {
        FormasPagamentos f;
        f.idFormaPagamento = id;
        f.idFormaPagamentoFilal = 10 + id;
        f.formaPagamento = nome;
        estado.formasPagamentos.append(f);
    }
    auto *pane = new PagamentosCupomPane(estado, _window.get());
    _window->layout()->addWidget(pane);
    QObject::connect(pane, &PagamentosCupomPane::mudou, pane, [pane] { pane->redesenhar(); });
    pane->preencherFormasPagamento();
    pane->redesenhar();
    _window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(_window.get()));
    QComboBox *forma = pane->formaPagamento();
    forma->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(forma->hasFocus());
    QCoreApplication::processEvents();
    heard().clear();
    QTest::keyClick(forma, Qt::Key_Down, Qt::AltModifier);
    QTRY_VERIFY(forma->view()->isVisible());
    QTest::keyClick(forma->view(), Qt::Key_Down);
    QTest::keyClick(forma->view(), Qt::Key_Return);
    QTRY_VERIFY(!forma->view()->isVisible());
    QLineEdit *valor = pane->valorPagamento();
    QTRY_COMPARE(QApplication::focusWidget(), valor);
    QCOMPARE(valor->text(), QStringLiteral("4,50"));
    QTest::qWait(300);
    if (!QAccessible::isActive()) {
        // Offscreen nothing is dispatched: what the toolkit sends as the method is chosen is
        // handed over in its order, the amount written, then the focus.
        QAccessibleTextUpdateEvent written(valor, 0, QString(), QStringLiteral("4,50"));
        _filter(&written);
        QAccessibleEvent focus(valor, QAccessible::Focus);
        _filter(&focus);
        QCoreApplication::processEvents();
    }
    qsizetype focusAt = -1;
    for (qsizetype k = 0; k < heard().size(); ++k) {
        const auto &h = heard().at(k);
        if (h.object != valor)
            continue;
        if (h.type == QAccessible::Focus && focusAt < 0)
            focusAt = k;
        QVERIFY2(h.type != QAccessible::TextInserted && h.type != QAccessible::TextRemoved && h.type != QAccessible::TextUpdated,
                 qPrintable(QStringLiteral("the amount was told as a change: \"%1\"").arg(h.texts.join(u'|'))));
    }
    QVERIFY(focusAt >= 0);
}

// The register's number written into the focused "Caixa:" once the operators have come: a
// reader hears the new text once (not the text at the caret the program moved, then the text
// inserted).
void AccessibilityTest::focusedFieldFilledByProgramIsToldOnce()
{
    auto *caixa = new QLineEdit();
    _window->layout()->addWidget(new FormKit::LabelledField(QStringLiteral("Caixa:"), caixa, _window.get()));
    _window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(_window.get()));
    caixa->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(caixa->hasFocus());
    if (!QAccessible::isActive()) {
        QAccessibleEvent focus(caixa, QAccessible::Focus);
        _filter(&focus);
    }
    QTest::qWait(50);
    heard().clear();
    caixa->setText(QStringLiteral("101"));
    if (!QAccessible::isActive()) {
        // Offscreen nothing is dispatched: the toolkit's events, in its order.
        QAccessibleTextCursorEvent caret(caixa, 3);
        _filter(&caret);
        QAccessibleTextUpdateEvent update(caixa, 0, QString(), QStringLiteral("101"));
        _filter(&update);
    }
    QTest::qWait(50);
    QStringList told;
    for (const auto &h : heardFrom(caixa))
        told << QString::number(int(h.type)) + QLatin1Char(':') + h.texts.join(u'|');
    // One text change carrying "101", nothing else about the field.
    QCOMPARE(told.size(), qsizetype(1));
    QVERIFY2(told.first().endsWith(QStringLiteral("101")), qPrintable(told.join(u' ')));
    // Typed by the user, the caret still goes with each key.
    heard().clear();
    caixa->selectAll();
    QCoreApplication::processEvents();
    heard().clear();
    QTest::keyClick(caixa, Qt::Key_Home);
    if (!QAccessible::isActive()) {
        QAccessibleTextCursorEvent caret(caixa, 0);
        _filter(&caret);
    }
    QCoreApplication::processEvents();
    bool caretTold = false;
    for (const auto &h : heardFrom(caixa))
        caretTold = caretTold || h.type == QAccessible::TextCaretMoved;
    QVERIFY(caretTold);
}

void AccessibilityTest::menuLeftByEscapeTellsItsButton_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("side menu") << "Menu";
    QTest::newRow("environment menu") << "Alterar ambiente";
}

// A shell menu left by Escape gives the focus back to its button, and a reader is told so
// (once): the toolkit gives it back silently, and a reader stayed on the closed menu's entry.
void AccessibilityTest::menuLeftByEscapeTellsItsButton()
{
    QFETCH(QString, button);
    QToolButton *b = nullptr;
    if (button == QLatin1String("Menu")) {
        auto *menu = makeShellMenu(_window.get());
        menu->addAction(QStringLiteral("Home"));
        b = makeAppBarButton(QIcon(), QStringLiteral("Menu"), _window.get(), menu);
    } else {
        b = new BtnAlterarAmbiente([](int) {}, std::nullopt, _window.get());
    }
    _window->layout()->addWidget(b);
    _window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(_window.get()));
    b->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(b->hasFocus());
    QMenu *menu = b->menu();
    bool opened = false;
    qsizetype closedAt = -1;
    QTimer::singleShot(0, menu, [&] {
        QTRY_VERIFY(menu->isVisible());
        QTRY_VERIFY(menu->activeAction());
        opened = true;
        closedAt = heard().size();
        QTest::keyClick(menu, Qt::Key_Escape);
    });
    heard().clear();
    QTest::keyClick(b, Qt::Key_Space);
    QTRY_VERIFY(!menu->isVisible());
    QVERIFY(opened);
    QTRY_COMPARE(QApplication::focusWidget(), b);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    if (QAccessible::isActive()) {
        int told = 0;
        for (qsizetype k = closedAt; k < heard().size(); ++k)
            told += heard().at(k).type == QAccessible::Focus && heard().at(k).object == b;
        QCOMPARE(told, 1);
    }
}

TARVICO_TEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
