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

// The modal dialog open now, if any.
QDialog *openDialog();
// What a shared dialog says: its message, or the question a confirmation asks as its
// title; empty without a dialog or a text.
QString messageOf(QDialog *dialog);
// The button with this text inside a widget (buttons of dialogs included), or null.
QAbstractButton *findButton(QWidget *root, const QString &text);
// Clicks the button with this text; fails the test when it is missing.
bool clickButton(QWidget *root, const QString &text);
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

// Test main: an application configured like the product (names, locale), then the test.
#define TARVICO_TEST_MAIN(TestObject)                                                                              \
    int main(int argc, char **argv)                                                                                  \
    {                                                                                                                \
        QApplication app(argc, argv);                                                                                \
        TestSupport::configureApplication();                                                                         \
        TestObject tc;                                                                                               \
        return QTest::qExec(&tc, argc, argv);                                                                        \
    }

namespace TestSupport {
void configureApplication();
}
