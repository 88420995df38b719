#pragma once

#include "core/app_error.h"
#include "fake_api.h"

// QCOMPARE of two JSON values weighs each of QTest's overloads, the qfloat16 one included.
#include <QFloat16>
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QCoro/QCoroTask>
#include <exception>
#include <functional>
#include <optional>
#include <QString>
#include <QTest>
#include <memory>

class MemoryStore;

namespace TestSupport {

// Runs a task to its end in a nested event loop and gives its result, or rethrows what it
// threw. (QCoro::waitFor never returns when the task throws.)
template<class T>
T await(QCoro::Task<T> task)
{
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    auto runner = [&]() -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                result = true;
            } else {
                result = co_await std::move(task);
            }
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto running = runner();
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

// The message of the AppError a task threw, or "(no failure)" when it finished.
template<class T>
QString failureOf(QCoro::Task<T> task)
{
    try {
        await(std::move(task));
    } catch (const AppError &e) {
        return e.message();
    }
    return QStringLiteral("(no failure)");
}

// Fresh application state for one test case: memory stores for settings and protected
// storage, AppController back to its first values.
struct Stores
{
    std::shared_ptr<MemoryStore> settings;
    std::shared_ptr<MemoryStore> secrets;
};
Stores resetState();

// A login reply that Funcionario::fromJson accepts, as the demo API serves it.
nlohmann::json loginReply();
// Logs the demo employee in without a request (for tests that need someone logged in).
void setLoggedIn();

// Lets the event loop run until it has nothing left but to wait: no event posted, no request
// of the client's unanswered, no reply still being read on a worker thread. A check that
// nothing (more) was sent or shown comes after it. Timers still to run are not waited for:
// wait for what they do instead. False when the loop was still busy after the time-out.
bool settle(int timeoutMs = 5000);

// The modal dialog open now, if any.
QDialog *openDialog();
// What a shared dialog says: its message, or the question a confirmation asks as its
// title; empty without a dialog or a text.
QString messageOf(QDialog *dialog);
// The button with this text inside a widget (buttons of dialogs included), or null.
QAbstractButton *findButton(QWidget *root, const QString &text);
// Clicks the button with this text; fails the test when it is missing.
bool clickButton(QWidget *root, const QString &text);
// Closes the open dialog otherwise than by its buttons, as a user may close a message: by Esc, or
// by a click on the dimmed area outside its card (see tapOutside). True once it is gone or hidden.
bool dismissOpenDialog(bool byEsc);
// A deliberate click on a dialog's dimmed area, at `where`: made once the system's double-click
// time has passed, as a click sooner after the dialog's showing is the rest of the double click
// that opened it and closes nothing.
void tapOutside(QWidget *dialog, QPoint where = QPoint(4, 4));
// Waits out the system's double-click time: a press or an Enter after it on a dialog shown
// before the wait is a deliberate one, not the rest of what opened the dialog.
void pastDoubleClickTime();
// How the second click of a double click arrives: through its window, as the system sends every
// click (the toolkit then tells the widgets); or straight to the widget as a press, as a press
// and its double-click event, or as that event alone.
enum class SecondClick { throughWindow, press, pressAndDouble, doubleOnly };
// A double click as a person makes it, each event stamped on the input events' clock: its first
// click on `first`, through its window; 150 ms after that press, its second click on the widget
// that `second` gives once it is there (what the first click opened: an answer that came at
// once), as `how` says. Gives that widget, or null when it never came. QTest's clicks after it
// come after the double-click time.
QWidget *doubleClickAcross(QWidget *first, const std::function<QWidget *()> &second,
                           SecondClick how = SecondClick::throughWindow);
// A drag across the widget's middle with the left button held, in steps, as a mouse or a finger
// does it: `dx` logical pixels to the right (to the left when negative).
void dragAcross(QWidget *target, int dx, int steps = 8);
// Walks the focus with Tab from the focused widget of the window (its first stop when nothing
// there has the focus) once round, as a keyboard user does, and gives each stop that a screen
// reader would enter without a name ("QScrollArea#lista"): neither an accessible name nor a
// label that names it. Stops at a widget that keeps the Tab for itself, or after `limit` stops.
QStringList unnamedTabStops(QWidget *window, int limit = 80);
// The folder that pictures taken by the tests go to.
QString screenshotDir();
// Saves a picture of the widget under the build's screenshots directory; returns the path, or
// an empty text when the picture could not be written or shows one colour only (nothing drawn).
QString grab(QWidget *widget, const QString &name);

// Debug-console lines captured while an object of this type lives.
class MessageCapture
{
public:
    MessageCapture();
    ~MessageCapture();
    QStringList lines() const;
    bool contains(const QString &text) const;
};

} // namespace TestSupport

Q_DECLARE_METATYPE(TestSupport::SecondClick) // a column of data-driven tests

// Test main: an application configured like the product (names, locale), then the test.
// TARVICO_QTEST_MAIN and TARVICO_QTEST_GUILESS_MAIN are Qt's own test mains (QTEST_MAIN,
// QTEST_GUILESS_MAIN), for the tests that run without the product's configuration.
//
// Most tests are built into one executable (tests/CMakeLists.txt), one source to a unit each:
// there each of these registers its test under its file's name, and the executable's main
// (tests/test_main.cpp) runs the test that its first argument names.

// The body of each main, for a test object T.
#define TARVICO_TEST_MAIN_BODY_(T)                                                                                 \
    QApplication app(argc, argv);                                                                                    \
    TestSupport::configureApplication();                                                                             \
    T tc;                                                                                                            \
    return QTest::qExec(&tc, argc, argv);
#define TARVICO_QTEST_MAIN_BODY_(T, App)                                                                           \
    QTest::Internal::callInitMain<T>();                                                                              \
    App app(argc, argv);                                                                                             \
    app.setAttribute(Qt::AA_Use96Dpi, true);                                                                         \
    T tc;                                                                                                            \
    QTEST_SET_MAIN_SOURCE_PATH                                                                                       \
    return QTest::qExec(&tc, argc, argv);

#ifdef TARVICO_TEST_REGISTRY
namespace TestSupport {
using TestRun = int (*)(int argc, char **argv);
bool registerTest(const char *sourceFile, TestRun run);
}
#define TARVICO_TEST_REGISTER_(T, ...)                                                                             \
    namespace {                                                                                                      \
    [[maybe_unused]] const bool T##Registered = TestSupport::registerTest(__FILE__, [](int argc, char **argv) -> int { __VA_ARGS__ }); \
    }
#define TARVICO_TEST_MAIN(T) TARVICO_TEST_REGISTER_(T, TARVICO_TEST_MAIN_BODY_(T))
#define TARVICO_QTEST_MAIN(T) TARVICO_TEST_REGISTER_(T, TARVICO_QTEST_MAIN_BODY_(T, QApplication))
#define TARVICO_QTEST_GUILESS_MAIN(T) TARVICO_TEST_REGISTER_(T, TARVICO_QTEST_MAIN_BODY_(T, QCoreApplication))
#else
#define TARVICO_TEST_MAIN(T) int main(int argc, char **argv) { TARVICO_TEST_MAIN_BODY_(T) }
#define TARVICO_QTEST_MAIN(T) int main(int argc, char **argv) { TARVICO_QTEST_MAIN_BODY_(T, QApplication) }
#define TARVICO_QTEST_GUILESS_MAIN(T) int main(int argc, char **argv) { TARVICO_QTEST_MAIN_BODY_(T, QCoreApplication) }
#endif

namespace TestSupport {
void configureApplication();
}
