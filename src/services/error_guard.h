#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <exception>

// The application-wide error guard and the log file "app_log.txt".
namespace ErrorGuard {

// Appends one entry: "[" + time stamp + "] " + text + "\n\n", the text without the secrets
// in play and capped (core/text_cap.h). Never throws and never waits for the disk: the entry
// is written on a thread of its own, entries in the order they were logged, and whatever is
// still queued when the program ends is written before it does. A failure is written to the
// debug console as "Erro ao salvar log: " and the entry is lost.
void _logToFile(const QString &text);

// Waits until every entry logged so far is in the file (or its failure reported): before the
// process is ended abruptly, and for a reader of the file.
void flushLog();

// The entry for a given moment; microseconds are written only when they are not zero.
QString formatEntry(const QDateTime &localTime, int microseconds, const QString &text);
QString timeStamp(const QDateTime &localTime, int microseconds);

// Path of the log file: the per-user application support directory + "/app_log.txt".
QString logFilePath();

// An error nobody caught: logged with the prefix "Uncaught Error: ".
void reportUncaught(const QString &error, const QString &stackTrace = QStringLiteral("null"));
void reportUncaught(std::exception_ptr error);

// Replaces Qt's message handler with the one sink of console lines: every line has the
// secrets in play removed and is capped; critical and fatal messages are shown on the console as before
// and logged with the toolkit prefix "Qt Error: ". Installing it again keeps one sink, over
// whatever handler was installed in between.
void installToolkitHook();

// Where the sink writes its lines (the handler it was installed over); gives the one it
// replaces. Installs the sink when it is not the handler. Tests capture the console here,
// after the secrets are removed.
QtMessageHandler setConsole(QtMessageHandler handler);

} // namespace ErrorGuard

// Runs a task that nobody awaits; whatever it throws reaches the error guard.
void launch(QCoro::Task<> task);
