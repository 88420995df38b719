#include "core/app_error.h"
#include "core/secrets.h"
#include "screens/application.h"
#include "services/error_guard.h"
#include "test_support.h"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// A slot that fails, reached through the event loop as any signal of a queued connection is.
class FailingSlot : public QObject
{
    Q_OBJECT
public:
    int calls = 0;
public Q_SLOTS:
    void fail()
    {
        ++calls;
        throw std::runtime_error("falhou no slot");
    }
};

class ErrorGuardTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { QFile::remove(ErrorGuard::logFilePath()); }
    void entryFormat_data();
    void entryFormat();
    void logFileAppends();
    void uncaughtInDetachedTask();
    void exceptionFromSlotReachesGuard();
    void toolkitErrorWithoutTrace();
    void unwritableDirectory();
    void secretsLeaveNoTrace_data();
    void secretsLeaveNoTrace();
    void longLinesAreCapped();
    void longErrorKeepsItsStackTrace_data();
    void longErrorKeepsItsStackTrace();
    void entriesKeepTheirOrder();
    void logReturnsBeforeTheWrite();
    void hookInBeforeTheApplicationObject();

private:
    static QString readLog()
    {
        ErrorGuard::flushLog();
        QFile f(ErrorGuard::logFilePath());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll());
    }
};

void ErrorGuardTest::entryFormat_data()
{
    QTest::addColumn<int>("micros");
    QTest::addColumn<QString>("expected");
    QTest::newRow("milliseconds only") << 0 << "[2026-12-16T09:05:03.042] Uncaught Error: x\nnull\n\n";
    QTest::newRow("with microseconds") << 7 << "[2026-12-16T09:05:03.042007] Uncaught Error: x\nnull\n\n";
}

void ErrorGuardTest::entryFormat()
{
    QFETCH(int, micros);
    QFETCH(QString, expected);
    const QDateTime t(QDate(2026, 12, 16), QTime(9, 5, 3, 42));
    QCOMPARE(ErrorGuard::formatEntry(t, micros, "Uncaught Error: x\nnull"), expected);
}

void ErrorGuardTest::logFileAppends()
{
    QVERIFY(ErrorGuard::logFilePath().endsWith("/app_log.txt"));
    ErrorGuard::reportUncaught("primeiro");
    ErrorGuard::reportUncaught("segundo", "trace");
    const QString log = readLog();
    static const QRegularExpression entry(
        R"(^\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(\d{3})?\] Uncaught Error: primeiro\nnull\n\n)"
        R"(\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(\d{3})?\] Uncaught Error: segundo\ntrace\n\n$)");
    QVERIFY2(entry.match(log).hasMatch(), qPrintable(log));
}

void ErrorGuardTest::uncaughtInDetachedTask()
{
    launch([]() -> QCoro::Task<> {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(1);
        co_await timer;
        throw AppError("falhou depois");
    }());
    QTRY_VERIFY(readLog().contains("] Uncaught Error: Exception: falhou depois\nnull\n\n"));
}

void ErrorGuardTest::exceptionFromSlotReachesGuard()
{
    // This test's application object is the product's: what a slot throws is caught in its
    // notify and logged, and the event loop goes on to the next event.
    QVERIFY(qobject_cast<Application *>(QCoreApplication::instance()));
    FailingSlot failing;
    QMetaObject::invokeMethod(&failing, "fail", Qt::QueuedConnection);
    QMetaObject::invokeMethod(&failing, "fail", Qt::QueuedConnection);
    QTRY_COMPARE(failing.calls, 2);
    const QString log = readLog();
    QCOMPARE(log.count(QStringLiteral("] Uncaught Error: falhou no slot\nnull\n\n")), 2);
}

void ErrorGuardTest::toolkitErrorWithoutTrace()
{
    ErrorGuard::installToolkitHook();
    qCritical("algo quebrou");
    QVERIFY2(readLog().contains("] Qt Error: algo quebrou\nnull\n\n"), qPrintable(readLog()));
}

void ErrorGuardTest::unwritableDirectory()
{
    // The log path is taken by a directory: the write fails and is reported on the console.
    QDir().mkpath(ErrorGuard::logFilePath());
    TestSupport::MessageCapture capture;
    ErrorGuard::reportUncaught("perdido");
    ErrorGuard::reportUncaught("perdido de novo");
    ErrorGuard::flushLog();
    int lines = 0;
    for (const auto &l : capture.lines())
        lines += l.startsWith("Erro ao salvar log: ") ? 1 : 0;
    QCOMPARE(lines, 2);
    QDir(ErrorGuard::logFilePath()).removeRecursively();
}

void ErrorGuardTest::secretsLeaveNoTrace_data()
{
    QTest::addColumn<QString>("secret");
    QTest::addColumn<QString>("line");     // what a caller writes, with the secret in it
    QTest::addColumn<QString>("expected"); // what reaches the console and the log
    const QString s = QStringLiteral("p\u00e1ss\"w/rd");
    QTest::newRow("as it is") << s << QStringLiteral("falhou: p\u00e1ss\"w/rd.") << "falhou: ***.";
    QTest::newRow("inside JSON text") << s << QStringLiteral("{\"senha\":\"p\u00e1ss\\\"w/rd\"}") << R"({"senha":"***"})";
    QTest::newRow("JSON with escapes") << s << QStringLiteral(R"({"senha":"p\u00e1ss\"w/rd"})") << R"({"senha":"***"})";
    QTest::newRow("in a query") << s << QStringLiteral("?k=p%C3%A1ss%22w%2Frd&x=1") << "?k=***&x=1";
    QTest::newRow("twice") << QStringLiteral("tok") << QStringLiteral("tok tok") << "*** ***";
    QTest::newRow("no secret") << QStringLiteral("tok") << QStringLiteral("nada aqui") << "nada aqui";
}

void ErrorGuardTest::secretsLeaveNoTrace()
{
    QFETCH(QString, secret);
    QFETCH(QString, line);
    QFETCH(QString, expected);
    Secrets::clearForTesting();
    Secrets::add(secret);
    TestSupport::MessageCapture console;
    qDebug().noquote() << line;
    qCritical().noquote() << line;
    ErrorGuard::reportUncaught(line);
    QCOMPARE(console.lines().value(0), expected);
    QCOMPARE(console.lines().value(1), expected);
    QVERIFY2(readLog().contains("] Qt Error: " + expected + "\nnull\n\n"), qPrintable(readLog()));
    QVERIFY2(readLog().contains("] Uncaught Error: " + expected + "\nnull\n\n"), qPrintable(readLog()));
    Secrets::clearForTesting();
}

// A megabyte line reaches the console and the log as 400 characters and "…" (the log keeps
// the trace line after it); a secret that the cut would halve is removed whole first.
void ErrorGuardTest::longLinesAreCapped()
{
    Secrets::clearForTesting();
    const QString secret = QStringLiteral("segredo-de-20-letras");
    Secrets::add(secret);
    const QString line = QString(390, QLatin1Char('a')) + secret + QString(1024 * 1024, QLatin1Char('b'));
    TestSupport::MessageCapture console;
    qDebug().noquote() << line;
    ErrorGuard::reportUncaught(line);
    QCOMPARE(console.lines().value(0), QString(390, QLatin1Char('a')) + QStringLiteral("***bbbbbbb\u2026"));
    const QString log = readLog();
    QVERIFY2(log.contains(QStringLiteral("] Uncaught Error: ") + QString(384, QLatin1Char('a'))
                          + QStringLiteral("\u2026\nnull\n\n")),
             qPrintable(log.left(600)));
    QVERIFY(!log.contains(QStringLiteral("segr")));
    QVERIFY2(log.size() < 500, qPrintable(QString::number(log.size())));
    Secrets::clearForTesting();
}

// The file is written on a thread of its own: many entries logged at once all reach it, in
// the order they were logged, and the caller goes on meanwhile.
void ErrorGuardTest::entriesKeepTheirOrder()
{
    for (int i = 0; i < 300; ++i)
        ErrorGuard::_logToFile(QStringLiteral("entrada %1").arg(i));
    const QString log = readLog();
    static const QRegularExpression entry(QStringLiteral(R"(\] entrada (\d+)\n\n)"));
    QList<int> vistas;
    for (auto it = entry.globalMatch(log); it.hasNext();)
        vistas.append(it.next().captured(1).toInt());
    QList<int> esperadas;
    for (int i = 0; i < 300; ++i)
        esperadas.append(i);
    QCOMPARE(vistas, esperadas);
}

void ErrorGuardTest::longErrorKeepsItsStackTrace_data()
{
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("trace");
    QTest::addColumn<QString>("expected"); // the entry after its time stamp
    const QString longo = QString(1000, QLatin1Char('e'));
    QTest::newRow("long error") << longo << "#0 main.cpp:12"
                                << "Uncaught Error: " + QString(384, QLatin1Char('e')) + "\u2026\n#0 main.cpp:12\n\n";
    QTest::newRow("long error of several lines")
        << "Erro GET 500: <html>\n" + longo + "\n</html>" << "null"
        << "Uncaught Error: Erro GET 500: <html>\n" + QString(384 - 21, QLatin1Char('e')) + "\u2026\nnull\n\n";
    QTest::newRow("short error") << "curto" << "null" << "Uncaught Error: curto\nnull\n\n";
}

// However long the error, the entry ends with its stack-trace line.
void ErrorGuardTest::longErrorKeepsItsStackTrace()
{
    QFETCH(QString, error);
    QFETCH(QString, trace);
    QFETCH(QString, expected);
    ErrorGuard::reportUncaught(error, trace);
    const QString log = readLog();
    QVERIFY2(log.startsWith(QLatin1Char('[')) && log.indexOf(QStringLiteral("] ")) > 0, qPrintable(log.left(100)));
    QCOMPARE(log.mid(log.indexOf(QStringLiteral("] ")) + 2), expected);

    // The toolkit's errors, too.
    QFile::remove(ErrorGuard::logFilePath());
    ErrorGuard::installToolkitHook();
    qCritical().noquote() << QString(1000, QLatin1Char('q'));
    QVERIFY2(readLog().endsWith(QStringLiteral("\u2026\nnull\n\n")), qPrintable(readLog().right(100)));
}

// The write is left to a thread of its own: with the file a pipe that nobody reads yet (so
// that any write to it blocks), logging returns at once, and the entry arrives when it is read.
void ErrorGuardTest::logReturnsBeforeTheWrite()
{
    const QString path = ErrorGuard::logFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QVERIFY(mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    std::atomic<bool> readerOpened{false};
    QByteArray read;
    // The reader opens the pipe after two seconds, whatever happens: a log that writes on the
    // caller's path is then freed, and found out, instead of hanging the test.
    std::thread reader([&] {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        readerOpened = true;
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
        char buf[4096];
        for (ssize_t n; fd >= 0 && (n = ::read(fd, buf, sizeof buf)) > 0;)
            read.append(buf, n);
        if (fd >= 0)
            ::close(fd);
    });
    ErrorGuard::_logToFile(QStringLiteral("sem esperar\nnull"));
    const bool returnedFirst = !readerOpened;
    ErrorGuard::flushLog();
    reader.join();
    QFile::remove(path);
    QVERIFY2(returnedFirst, "the caller waited for the write");
    QVERIFY2(read.endsWith("] sem esperar\nnull\n\n"), read.constData());
}

// The toolkit's hook goes in before the application object: an error that Qt reports while
// that object is made (here, a display platform that does not exist) is in the log file of the
// real program.
void ErrorGuardTest::hookInBeforeTheApplicationObject()
{
    const QString client = qEnvironmentVariable("TARVICO_CLIENT");
    if (client.isEmpty())
        QSKIP("TARVICO_CLIENT does not name the program");
    QTemporaryDir home;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("nenhuma-plataforma"));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(home.path());
    process.start(client, {});
    QVERIFY(process.waitForFinished(60000));
    QVERIFY(process.exitStatus() == QProcess::CrashExit || process.exitCode() != 0);
    QFile log(home.path() + QStringLiteral("/data/Tarvico/Tarvico/app_log.txt"));
    QVERIFY2(log.open(QIODevice::ReadOnly), qPrintable(process.readAllStandardError().left(2000)));
    const QString text = QString::fromUtf8(log.readAll());
    static const QRegularExpression entry(QStringLiteral(
        R"(^\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(\d{3})?\] Qt Error: [^\n]*no Qt platform plugin could be initialized)"));
    QVERIFY2(entry.match(text).hasMatch(), qPrintable(text.left(1000)));
}

// The product's application object, whose notify is under test.
#ifdef TARVICO_TEST_REGISTRY
TARVICO_TEST_REGISTER_(ErrorGuardTest, Application app(argc, argv); TestSupport::configureApplication();
                       ErrorGuardTest tc; return QTest::qExec(&tc, argc, argv);)
#else
int main(int argc, char **argv)
{
    Application app(argc, argv);
    TestSupport::configureApplication();
    ErrorGuardTest tc;
    return QTest::qExec(&tc, argc, argv);
}
#endif
#include "error_guard_test.moc"
