#include "core/app_error.h"
#include "core/secrets.h"
#include "services/error_guard.h"
#include "test_support.h"

#include <QCoro/QCoroTimer>
#include <QFile>
#include <QTimer>
#include <QStandardPaths>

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
    void entriesKeepTheirOrder();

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
    // The product's Application::notify catches; here the guard is called the same way.
    try {
        throw std::runtime_error("slot");
    } catch (...) {
        ErrorGuard::reportUncaught(std::current_exception());
    }
    QVERIFY(readLog().contains("Uncaught Error: slot\nnull"));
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

// A megabyte line reaches the console and the log as 400 characters and "…"; a secret that
// the cut would halve is removed whole first.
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
    QVERIFY2(log.contains(QStringLiteral("] Uncaught Error: ") + QString(384, QLatin1Char('a')) + QStringLiteral("\u2026\n\n")),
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

TARVICO_TEST_MAIN(ErrorGuardTest)
#include "error_guard_test.moc"
