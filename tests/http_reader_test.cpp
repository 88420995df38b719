// Replies read into records by a reader: the same outcomes and failure texts as the plain
// calls, large replies decoded, parsed and read off the interface thread while it keeps
// running, small ones on it, the records back on the interface thread.
#include "core/app_error.h"
#include "models/json_read.h"
#include "models/pessoas.h"
#include "models/produto.h"
#include "services/http_services.h"
#include "test_support.h"

#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <atomic>

using Json = nlohmann::json;
using Reply = FakeApi::Reply;

namespace {

// The content shown as JSON text, or "ERR:" + the failure message.
QString shown(const Json &content) { return QString::fromStdString(content.dump()); }

// Turns both outcomes of a call into one string, so a test can compare them the same way: a reply
// gives its text and an AppError gives, for example, "ERR:Erro GET Sem acesso". The call is
// started inside the try, so a failure is caught whether it comes at the start or while waiting.
// Other exceptions pass through.
template<class Call>
QString run(Call &&call)
{
    try {
        return TestSupport::await(call());
    } catch (const AppError &e) {
        return QStringLiteral("ERR:") + e.message();
    }
}

// A reader that shows the content as the plain call would yield it.
QString showValue(const JsonRead::Value &v)
{
    switch (v.kind()) {
    case JsonRead::Value::Kind::Null: return QStringLiteral("null");
    // Goes through nlohmann's dump so that quotes and escapes come out exactly as in plainCall().
    case JsonRead::Value::Kind::Text: return shown(Json(std::string(v.text())));
    case JsonRead::Value::Kind::Object: {
        QStringList parts;
        // Looks for the keys "x" and "y" alone, which covers the objects in the table. A row with
        // another key would need it added here, in alphabetical order, as nlohmann's dump sorts
        // them.
        for (const char *key : {"x", "y"})
            if (const auto child = v.find(key))
                parts << QStringLiteral("\"%1\":%2").arg(QString::fromLatin1(key), showValue(*child));
        return QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
    }
    case JsonRead::Value::Kind::Array: {
        QStringList parts;
        for (const JsonRead::Value e : v)
            parts << showValue(e);
        return QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    // QString::number keeps six significant digits, so 18446744073709551616 is shown as
    // 1.84467e+19 and 1e2 as 100. nlohmann writes such numbers differently, so successful results
    // are not compared between the two paths.
    case JsonRead::Value::Kind::Real: return QString::number(v.number());
    case JsonRead::Value::Kind::Bool: return v.boolean() ? QStringLiteral("true") : QStringLiteral("false");
    default: return QString::number(v.int64());
    }
}

// Verb and path are taken by value because a coroutine can outlive the temporaries it was called
// with. The copies live in its own frame until it ends.
QCoro::Task<QString> plainCall(QString verb, QString path)
{
    nlohmann::ordered_json body;
    body["a"] = 1;
    Json content;
    if (verb == "GET")
        content = co_await HttpService().get(path);
    else if (verb == "POST")
        content = co_await HttpService().post(path, body);
    else if (verb == "PUT")
        content = co_await HttpService().put(path, body);
    else
        content = co_await HttpService().delete_(path, body);
    co_return shown(content);
}

// The same four verbs with the same body as in plainCall(), but the reader is handed over, so the
// service gives back the finished text and not the JSON.
QCoro::Task<QString> readerCall(QString verb, QString path)
{
    nlohmann::ordered_json body;
    body["a"] = 1;
    const auto reader = &showValue;
    if (verb == "GET")
        co_return co_await HttpService().get(path, reader);
    if (verb == "POST")
        co_return co_await HttpService().post(path, body, reader);
    if (verb == "PUT")
        co_return co_await HttpService().put(path, body, reader);
    co_return co_await HttpService().delete_(path, body, reader);
}

QByteArray fixture(const char *relative)
{
    QFile f(QStringLiteral(QT_TESTCASE_SOURCEDIR "/../tools/demo_api/fixtures/") + QString::fromLatin1(relative));
    // Ends the program when the file is missing. QVERIFY cannot be used here, as it returns
    // without a value, and an empty array would make later checks fail for an unclear reason.
    if (!f.open(QIODevice::ReadOnly))
        qFatal("fixture %s missing", relative);
    return f.readAll();
}

// Puts the content in unchanged: "[1,2,3]" becomes {"code":0,"content":[1,2,3],"msg":"ok"}. The
// content must therefore be valid JSON itself, unless the test wants a parse failure.
QByteArray envelope(const QByteArray &content) { return "{\"code\":0,\"content\":" + content + ",\"msg\":\"ok\"}"; }

// Spaces after the envelope: the same JSON, large enough to be read on a worker thread.
QByteArray padded(const QByteArray &body) { return body + QByteArray(ReplyContent::offThreadBytes, ' '); }

// One line of text for each product, so a failed comparison shows which record differs. A missing
// name is shown as "-" and a missing aliquotaPIS as -1; of the price tables only the number is
// compared.
QString productsShown(const QList<Produto> &list)
{
    QStringList out;
    for (const auto &p : list)
        out << QStringLiteral("%1 %2 %3 %4 %5")
                   .arg(p.idProduto)
                   .arg(p.nomeProduto.value_or(QStringLiteral("-")))
                   .arg(p.eans.join(QLatin1Char('/')))
                   .arg(p.tabelasPreco.size())
                   .arg(p.aliquotaPIS.value_or(-1));
    return out.join(QLatin1Char('\n'));
}

} // namespace

class HttpReaderTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void sameOutcomesAsPlainCalls_data();
    void sameOutcomesAsPlainCalls();
    void recordsOfTheDemoReplies();
    void largeReplyReadWhileTheInterfaceRuns();
    void smallReplyReadOnTheInterfaceThread();
    void failureOfALargeReadComesBack();

private:
    std::unique_ptr<FakeApi> api;
};

// Runs before every row, so replies set by one row are not there in the next. The new server is
// built before the assignment destroys the old one.
void HttpReaderTest::init()
{
    TestSupport::resetState();
    api = std::make_unique<FakeApi>();
    QVERIFY(api->start());
}

void HttpReaderTest::sameOutcomesAsPlainCalls_data()
{
    QTest::addColumn<QString>("verb");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QString>("expected"); // what both give; a trailing "*" matches a prefix

    const QByteArray json = "application/json";
    // Each case is added twice, for example "no code small" and "no code large", so the outcome
    // has to be the same on both sides of the size limit.
    const QList<QPair<const char *, bool>> sizes = {{"small", false}, {"large", true}};
    for (const auto &[size, large] : sizes) {
        const auto row = [&](const char *name) -> QTestData & { return QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(name, size))); };
        // The large form adds offThreadBytes spaces, which is enough to reach the limit whatever
        // the body's own length. Trailing spaces do not change the meaning of the JSON.
        const auto b = [&](const QByteArray &body) { return large ? padded(body) : body; };
        row("code 1 with msg") << "GET" << 200 << b(R"({"code":1,"content":null,"msg":"Sem acesso"})") << json << "ERR:Erro GET Sem acesso";
        row("code 1 without msg") << "GET" << 200 << b(R"({"code":1,"content":null})") << json << "ERR:Erro GET null";
        row("numeric msg") << "PUT" << 200 << b(R"({"code":3,"msg":42})") << json << "ERR:Erro PUT 42";
        // Content alone does not make a success: without a code the call fails with the msg.
        row("no code") << "POST" << 200 << b(R"({"content":1,"msg":"m"})") << json << "ERR:Erro POST m";
        row("code 0.0 is success") << "GET" << 200 << b(R"({"code":0.0,"content":{"x":1},"msg":""})") << json << R"({"x":1})";
        row("content null") << "DELETE" << 200 << b(R"({"code":0,"content":null,"msg":""})") << json << "null";
        row("content absent") << "GET" << 200 << b(R"({"code":0,"msg":""})") << json << "null";
        row("utf-8 without charset") << "GET" << 200 << b("{\"code\":0,\"content\":\"S\xC3\xA3o\"}") << json << "\"São\"";
        row("utf-8 named") << "GET" << 200 << b("{\"code\":0,\"content\":\"S\xC3\xA3o\"}") << QByteArray("application/json; charset=UTF-8") << "\"São\"";
        row("byte order mark") << "GET" << 200 << b("\xEF\xBB\xBF{\"code\":0,\"content\":[1,2]}") << json << "[1,2]";
        // The byte E3 is "ã" in Latin-1, which is used for text/plain without a charset. The row
        // below sends the same byte as JSON, where it is read as UTF-8 and rejected.
        row("latin-1 text") << "GET" << 200 << b("{\"code\":0,\"content\":\"S\xE3o\"}") << QByteArray("text/plain") << "\"São\"";
        row("invalid utf-8") << "GET" << 200 << b("{\"code\":0,\"content\":\"S\xE3o\"}") << json << "ERR:Resposta com bytes inválidos para UTF-8";
        row("not json") << "GET" << 200 << b("<html>") << QByteArray("text/html") << "ERR:JSON inválido*";
        row("json array") << "GET" << 200 << b("[1]") << json << "ERR:Resposta da API não é um objeto JSON";
        // 600 nested arrays go past the limit of 512 levels, so the failure must come as an
        // AppError and not as an exhausted stack.
        row("too deep") << "GET" << 200 << b("{\"code\":0,\"content\":" + QByteArray(600, '[') + QByteArray(600, ']') + "}") << json
                        << "ERR:JSON inválido: aninhamento acima de 512 níveis";
        // The second number is 2 to the power of 64, one more than the largest unsigned 64-bit
        // integer, so it has to be read as a real number.
        row("integer beyond 64 bits") << "GET" << 200 << b(R"({"code":0,"content":[1e2,18446744073709551616]})") << json << "[100,1.84467e+19]";
        row("status 500") << "POST" << 500 << b("falhou") << QByteArray("text/plain") << "ERR:Erro POST 500: falhou *";
    }
}

void HttpReaderTest::sameOutcomesAsPlainCalls()
{
    QFETCH(QString, verb);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    QFETCH(QString, expected);
    api->on(verb.toLatin1(), "x/Y", Reply::raw(status, body, contentType));
    // Both calls go to the same reply one after the other, so a difference can only come from the
    // way it is read.
    const QString plain = run([verb] { return plainCall(verb, "x/Y"); });
    const QString read = run([verb] { return readerCall(verb, "x/Y"); });
    // A trailing "*" stands for text that the table does not fix: "ERR:JSON inválido*" is checked
    // as the prefix "ERR:JSON inválido". The two paths must still agree on the full text.
    if (expected.endsWith(QLatin1Char('*'))) {
        QVERIFY2(read.startsWith(expected.chopped(1)), qPrintable(read));
        QCOMPARE(read, plain);
    } else {
        QCOMPARE(read, expected);
        // The plain path is compared for failures only, because the two show real numbers in a
        // different form when the call succeeds.
        if (expected.startsWith("ERR:"))
            QCOMPARE(plain, expected);
    }
}

// The demo's products and people read by the reader path give what the plain call and the
// nlohmann reading give.
void HttpReaderTest::recordsOfTheDemoReplies()
{
    const QByteArray produtos = fixture("Produtos/ProdutosByEan.GET.json");
    api->on("GET", "Produtos/ProdutosByEan", Reply::raw(200, envelope(produtos), "application/json"));
    api->on("GET", "Produtos/Grande", Reply::raw(200, padded(envelope(produtos)), "application/json"));
    const auto lerProdutos = [](const JsonRead::Value &c) { return JsonRead::readList<Produto>(c, "produtos", &Produto::fromJson); };
    // Read straight from the fixture with nlohmann, without any HTTP call, so the expected list
    // does not depend on the path under test.
    const QList<Produto> expected = JsonRead::readList<Produto>(Json::parse(produtos.toStdString()), "produtos", &Produto::fromJson);
    // Makes sure that there are records to compare. Two empty lists would be equal and prove
    // nothing.
    QVERIFY(expected.size() > 3);
    for (const char *path : {"Produtos/ProdutosByEan", "Produtos/Grande"}) {
        const QList<Produto> got = TestSupport::await(HttpService().get(QString::fromLatin1(path), lerProdutos));
        QCOMPARE(productsShown(got), productsShown(expected));
    }

    const QByteArray pessoas = fixture("pessoas/Pessoas.GET.json");
    api->on("GET", "pessoas/Pessoas", Reply::raw(200, padded(envelope(pessoas)), "application/json"));
    const auto lerPessoas = [](const JsonRead::Value &c) { return JsonRead::readList<Pessoas>(c, "pessoas", &Pessoas::fromJson); };
    const QList<Pessoas> got = TestSupport::await(HttpService().get(QStringLiteral("pessoas/Pessoas"), lerPessoas));
    const Json plain = TestSupport::await(HttpService().get(QStringLiteral("pessoas/Pessoas")));
    // The same fromJson serves both kinds of value, so a difference between the lists points to
    // the reading below it.
    const QList<Pessoas> wanted = JsonRead::readList<Pessoas>(plain, "pessoas", &Pessoas::fromJson);
    // Checked before the loop, which uses one index for both lists.
    QCOMPARE(got.size(), wanted.size());
    for (qsizetype i = 0; i < got.size(); ++i) {
        QCOMPARE(got[i].idPessoa, wanted[i].idPessoa);
        QCOMPARE(got[i].nome, wanted[i].nome);
        QCOMPARE(got[i].dataNascimento, wanted[i].dataNascimento);
        QCOMPARE(got[i].idsClassificacao, wanted[i].idsClassificacao);
    }
}

// The reader of a large reply holds on until the interface thread's timer has fired three
// times: read on the interface thread, it would wait in vain.
void HttpReaderTest::largeReplyReadWhileTheInterfaceRuns()
{
    api->on("GET", "Produtos/ProdutosByEan",
            Reply::raw(200, padded(envelope(fixture("Produtos/ProdutosByEan.GET.json"))), "application/json"));
    QSemaphore ticked;
    std::atomic<int> ticks = 0;
    QTimer timer;
    timer.setInterval(1);
    connect(&timer, &QTimer::timeout, this, [&] {
        // Releases the semaphore exactly once, on the third tick. Later ticks just raise the
        // counter.
        if (++ticks == 3)
            ticked.release();
    });
    timer.start();
    QThread *readerThread = nullptr;
    bool waited = false;
    // Runs on the worker thread and writes to locals of the test by reference. This works because
    // await() does not return before the reader has finished, and the values are read after that.
    const auto reader = [&](const JsonRead::Value &c) {
        readerThread = QThread::currentThread();
        // The limit of 20 seconds turns a blocked interface thread into waited being false and a
        // failed check, where an endless wait would hang the test.
        waited = ticked.tryAcquire(1, 20000);
        return JsonRead::readList<Produto>(c, "produtos", &Produto::fromJson);
    };
    const QList<Produto> got = TestSupport::await(HttpService().get(QStringLiteral("Produtos/ProdutosByEan"), reader));
    QVERIFY(waited);
    QVERIFY(ticks >= 3);
    QVERIFY(readerThread && readerThread != QThread::currentThread());
    // The test goes on where it started: after the wait it is still on the interface thread, with
    // the records at hand.
    QCOMPARE(QThread::currentThread(), qApp->thread());
    QVERIFY(!got.isEmpty());
    QCOMPARE(got.first().idProduto, 1001);
}

void HttpReaderTest::smallReplyReadOnTheInterfaceThread()
{
    // Without padding the reply stays far below the size limit, so the reader is expected to run
    // directly on the interface thread.
    api->on("GET", "x/Y", Reply::raw(200, envelope("[1,2,3]"), "application/json"));
    QThread *readerThread = nullptr;
    const auto reader = [&](const JsonRead::Value &c) {
        readerThread = QThread::currentThread();
        // A reader may return any type, here the number of elements, and the call then gives back
        // that type: 3 for [1,2,3].
        return c.size();
    };
    QCOMPARE(TestSupport::await(HttpService().get(QStringLiteral("x/Y"), reader)), std::size_t(3));
    QCOMPARE(readerThread, qApp->thread());
}

// A record that breaks its rule in a large reply fails the call with the reader's text, on
// the interface thread; so does a failure of the plain call's off-thread parse.
void HttpReaderTest::failureOfALargeReadComesBack()
{
    QByteArray produtos = fixture("Produtos/ProdutosByEan.GET.json");
    produtos.replace("\"idProduto\": 1003", "\"idProduto\": 1003.5");
    // The replacement depends on the exact spacing in the fixture. If that changed, nothing would
    // be replaced and the call would succeed, so this is checked first.
    QVERIFY(produtos.contains("1003.5"));
    api->on("GET", "p", Reply::raw(200, padded(envelope(produtos)), "application/json"));
    const auto lerProdutos = [](const JsonRead::Value &c) { return JsonRead::readList<Produto>(c, "produtos", &Produto::fromJson); };
    // The return type is written out because the lambda is a coroutine and needs it. It captures
    // by reference, which holds because run() waits for the task while the lambda is still alive.
    QCOMPARE(run([&]() -> QCoro::Task<QString> {
                 const auto got = co_await HttpService().get(QStringLiteral("p"), lerProdutos);
                 co_return QString::number(got.size());
             }),
             QStringLiteral("ERR:Campo \"idProduto\": esperado inteiro"));
    // The content breaks off after a comma, so the parser fails before there is any value. The
    // padding sends this parse to the worker thread too.
    api->on("GET", "q", Reply::raw(200, padded("{\"code\":0,\"content\":[1,}"), "application/json"));
    const QString plain = run([] { return plainCall(QStringLiteral("GET"), QStringLiteral("q")); });
    // Just the start is compared, since the rest of the message is the parser's own description of
    // the error.
    QVERIFY2(plain.startsWith(QStringLiteral("ERR:JSON inválido: ")), qPrintable(plain));
}

// As the class is declared in this source file, its .moc is included at the end, after the
// declaration that moc's code needs.
TARVICO_TEST_MAIN(HttpReaderTest)
#include "http_reader_test.moc"
