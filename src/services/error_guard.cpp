#include "services/error_guard.h"

#include "core/app_error.h"
#include "core/secrets.h"
#include "core/text_cap.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace ErrorGuard {

namespace {

// What a line or a log entry may show: the secrets in play removed, and no more than the one
// cap of text allows. The secrets go first, from a window long enough to hold whole any secret
// that starts before the cut, so that no part of one is left at the end.
constexpr qsizetype redactWindow = TextCap::maxChars + 64 * 1024;

QString shownText(const QString &text)
{
    return TextCap::capped(Secrets::redact(text.size() > redactWindow ? text.left(redactWindow) : text));
}

// What an entry shows of its text: the error (everything before the last line break) and the
// stack-trace line that ends it are cleaned and capped each on its own, so that a long error
// never cuts the trace off.
QString entryText(const QString &text)
{
    // Cleaned whole where it can be, so that not even a secret with a line break in it is split.
    const QString clean = text.size() > redactWindow ? text : Secrets::redact(text);
    const qsizetype lastBreak = clean.lastIndexOf(QLatin1Char('\n'));
    if (lastBreak < 0)
        return shownText(clean);
    return shownText(clean.left(lastBreak)) + QLatin1Char('\n') + shownText(clean.mid(lastBreak + 1));
}

} // namespace

QString logFilePath()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return dir + QStringLiteral("/app_log.txt");
}

QString timeStamp(const QDateTime &localTime, int microseconds)
{
    QString stamp = localTime.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (microseconds != 0)
        stamp += QStringLiteral("%1").arg(microseconds, 3, 10, QLatin1Char('0'));
    return stamp;
}

QString formatEntry(const QDateTime &localTime, int microseconds, const QString &text)
{
    return QStringLiteral("[") + timeStamp(localTime, microseconds) + QStringLiteral("] ") + text
        + QStringLiteral("\n\n");
}

namespace {

// Appends one entry to the file; a failure goes to the debug console and the entry is lost.
void appendEntry(const QString &path, const QByteArray &bytes)
{
    try {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            throw AppError(file.errorString());
        // One write per entry, so entries written at the same time never mix.
        if (file.write(bytes) != bytes.size())
            throw AppError(file.errorString());
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("Erro ao salvar log: ") + errorText(e);
    }
}

// Writes the entries on a thread of its own, in the order they were handed in, so that no
// caller waits for the disk. It lives until the program ends, and writes what is still
// queued before it goes.
class LogWriter
{
public:
    ~LogWriter()
    {
        {
            std::lock_guard lock(_mutex);
            _parar = true;
        }
        _haTrabalho.notify_all();
        if (_thread.joinable())
            _thread.join();
    }

    void enqueue(QString path, QByteArray bytes)
    {
        std::unique_lock lock(_mutex);
        if (_parar) {
            // The program is ending: written at once, as nothing would write it later.
            lock.unlock();
            appendEntry(path, bytes);
            return;
        }
        _fila.push_back({std::move(path), std::move(bytes)});
        ++_entregues;
        if (!_thread.joinable())
            _thread = std::thread([this] { run(); });
        _haTrabalho.notify_one();
    }

    void flush()
    {
        std::unique_lock lock(_mutex);
        const quint64 alvo = _entregues;
        if (!_thread.joinable() || std::this_thread::get_id() == _thread.get_id())
            return;
        _escrito.wait(lock, [&] { return _escritos >= alvo; });
    }

private:
    struct Entrada
    {
        QString path;
        QByteArray bytes;
    };

    void run()
    {
        std::unique_lock lock(_mutex);
        for (;;) {
            _haTrabalho.wait(lock, [&] { return _parar || !_fila.empty(); });
            if (_fila.empty())
                return; // stopping, and everything written
            Entrada e = std::move(_fila.front());
            _fila.pop_front();
            lock.unlock();
            appendEntry(e.path, e.bytes);
            lock.lock();
            ++_escritos;
            _escrito.notify_all();
        }
    }

    std::mutex _mutex;
    std::condition_variable _haTrabalho;
    std::condition_variable _escrito;
    std::deque<Entrada> _fila;
    quint64 _entregues = 0;
    quint64 _escritos = 0;
    bool _parar = false;
    std::thread _thread;
};

LogWriter &logWriter()
{
    static LogWriter writer;
    return writer;
}

} // namespace

void _logToFile(const QString &text)
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const auto micros = duration_cast<microseconds>(now.time_since_epoch()).count();
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(micros / 1000);
    // No secret in play reaches the file, whatever error text carries it: the text is
    // cleaned here, and only the write is left to the writer's thread.
    const QString entry = formatEntry(local, int(micros % 1000), entryText(text));
    logWriter().enqueue(logFilePath(), entry.toUtf8());
}

void flushLog() { logWriter().flush(); }

void reportUncaught(const QString &error, const QString &stackTrace)
{
    _logToFile(QStringLiteral("Uncaught Error: ") + error + QStringLiteral("\n") + stackTrace);
}

void reportUncaught(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        reportUncaught(errorText(e));
    } catch (...) {
        reportUncaught(QStringLiteral("unknown exception"));
    }
}

namespace {
QtMessageHandler console = nullptr;

// The one sink of every console line: the secrets in play are removed and the line capped
// before it goes to the console, and the toolkit's errors go on to the log file.
void sink(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QString clean = shownText(message);
    if (console)
        console(type, context, clean);
    if (type == QtCriticalMsg || type == QtFatalMsg)
        _logToFile(QStringLiteral("Qt Error: ") + clean + QStringLiteral("\nnull"));
    // A fatal message ends the process once the sink returns.
    if (type == QtFatalMsg)
        flushLog();
}
} // namespace

void installToolkitHook()
{
    // Whoever replaced the sink since (a test runner) becomes its console.
    const QtMessageHandler current = qInstallMessageHandler(sink);
    if (current != sink)
        console = current;
}

QtMessageHandler setConsole(QtMessageHandler handler)
{
    installToolkitHook();
    return std::exchange(console, handler);
}

} // namespace ErrorGuard

void launch(QCoro::Task<> task)
{
    [](QCoro::Task<> t) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
            ErrorGuard::reportUncaught(std::current_exception());
        }
    }(std::move(task));
}
