/*
 * Checks the JSON bodies that the EmailWpp functions build for documents, validation codes and wpp
 * messages, and then how such bodies are sent. The shape tests compare the dumped text byte for
 * byte, so the order and case of the keys and the form of the accents count. The sending tests
 * build a body with the same functions, pass it to enviarEmail or enviarWpp and look at the
 * request FakeApi received, or at the AppError that a failed reply turns into. Shared test state
 * is reset before each test and each data row.
 */
#include "core/app_error.h"
#include "services/email_wpp_services.h"
#include "test_support.h"

using namespace EmailWpp;

class EmailWppServicesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { TestSupport::resetState(); }
    void documentShape();
    void validationCodeShape();
    void wppShape();
    void sentAsBuilt_data();
    void sentAsBuilt();
    void failureReachesTheSender();
};

void EmailWppServicesTest::documentShape()
{
    // The contents are raw bytes and the body carries them as Base64. "%PDF-1\n" is 7 bytes, which
    // gives 12 characters with two = at the end; the XML is 12 bytes in UTF-8, as ç and ã take two
    // each, which gives 16 characters and no padding.
    const QList<Anexo> anexos{{QStringLiteral("cupom.pdf"), QByteArray("%PDF-1\n"), QStringLiteral("application/pdf")},
                              {QStringLiteral("nota.xml"), QStringLiteral("<a>ção</a>").toUtf8(), QStringLiteral("application/xml")}};
    const auto body = corpoEmailDocumento(QStringLiteral("cliente@x.com"), QStringLiteral("Seu cupom"),
                                          QStringLiteral("Segue o cupom"), anexos);
    // The keys start with a capital here (Tos, Subject, Body), while the validation code body uses
    // tos, subject and body. The two are not interchangeable.
    QCOMPARE(QByteArray::fromStdString(body.dump()),
             QByteArray(R"([{"Tos":["cliente@x.com"],"Subject":"Seu cupom","Body":"Segue o cupom","Attachments":[)"
                        R"({"FileName":"cupom.pdf","Base64Data":"JVBERi0xCg==","ContentType":"application/pdf"},)"
                        R"({"FileName":"nota.xml","Base64Data":"PGE+w6fDo288L2E+","ContentType":"application/xml"}]}])"));
    // No attachments still sends the key, as an empty list.
    QCOMPARE(QByteArray::fromStdString(corpoEmailDocumento(QStringLiteral("a@b"), QString(), QString(), {}).dump()),
             QByteArray(R"([{"Tos":["a@b"],"Subject":"","Body":"","Attachments":[]}])"));
}

void EmailWppServicesTest::validationCodeShape()
{
    // Subject and body keep their accents decomposed: c + U+0327, a + U+0303, o + U+0301.
    const auto body = corpoCodigoValidacao(QStringLiteral("ana@demo.com.br"), 48213);
    // The literals are split after \xa7 and \x81 because a hex escape takes in all the hex digits
    // that follow: the "a" or "d" of the text would become part of the escape.
    QCOMPARE(QByteArray::fromStdString(body.dump()),
             QByteArray("[{\"tos\":[\"ana@demo.com.br\"],"
                        "\"subject\":\"Validac\xcc\xa7" "a\xcc\x83o de email Tarvico\","
                        "\"body\":\"Co\xcc\x81" "digo de validac\xcc\xa7" "a\xcc\x83o: 48213\"}]"));
    // size() counts UTF-16 units. ç and ã are one unit each in the composed text and two each in
    // the decomposed one, hence the 2.
    QCOMPARE(assuntoCodigoValidacao().size(), QStringLiteral("Validação de email Tarvico").size() + 2);
}

void EmailWppServicesTest::wppShape()
{
    // One attachment is a data: URL and the other bare Base64; both must pass through unchanged.
    // Two messages for the same number stay two entries, in list order.
    const QList<MensagemWpp> mensagens{
        {QStringLiteral("5511999990000"), QStringLiteral("Seu cupom"), QStringLiteral("data:application/pdf;base64,JVBE"),
         QStringLiteral("application/pdf"), QStringLiteral("cupom.pdf")},
        {QStringLiteral("5511999990000"), QStringLiteral("Contrato"), QStringLiteral("JVBF"), QStringLiteral("application/pdf"),
         QStringLiteral("contrato.pdf")}};
    QCOMPARE(QByteArray::fromStdString(corpoWpp(mensagens).dump()),
             QByteArray(R"([{"numero":"5511999990000","mensagem":"Seu cupom","anexo":"data:application/pdf;base64,JVBE",)"
                        R"("mimetype":"application/pdf","filename":"cupom.pdf"},)"
                        R"({"numero":"5511999990000","mensagem":"Contrato","anexo":"JVBF","mimetype":"application/pdf",)"
                        R"("filename":"contrato.pdf"}])"));
}

void EmailWppServicesTest::sentAsBuilt_data()
{
    // This flag picks the function that builds the body, the one that sends it and the path that
    // is expected.
    QTest::addColumn<bool>("wpp");
    QTest::addColumn<QByteArray>("expected");
    // The validation code's accents stay decomposed on the wire: c + U+0327, a + U+0303, o + U+0301.
    QTest::newRow("Email") << false
                           << QByteArray("[{\"tos\":[\"ana@demo.com.br\"],"
                                         "\"subject\":\"Validac\xcc\xa7" "a\xcc\x83o de email Tarvico\","
                                         "\"body\":\"Co\xcc\x81" "digo de validac\xcc\xa7" "a\xcc\x83o: 10000\"}]");
    QTest::newRow("wpp/Wpp") << true
                             << QByteArray(R"([{"numero":"55","mensagem":"m","anexo":"YQ==","mimetype":"application/pdf",)"
                                           R"("filename":"f.pdf"}])");
}

void EmailWppServicesTest::sentAsBuilt()
{
    QFETCH(bool, wpp);
    QFETCH(QByteArray, expected);
    FakeApi api;
    QVERIFY(api.start());
    // Both routes are answered in both rows, so a body sent to the wrong one is caught by the path
    // check below. The replies, null and true, must both count as success.
    api.on("POST", QStringLiteral("Email"), FakeApi::Reply::ok(nullptr));
    api.on("POST", QStringLiteral("wpp/Wpp"), FakeApi::Reply::ok(true));
    // The Authorization header checked at the end needs a logged-in session.
    TestSupport::setLoggedIn();

    const auto body = wpp ? corpoWpp({{QStringLiteral("55"), QStringLiteral("m"), QStringLiteral("YQ=="),
                                      QStringLiteral("application/pdf"), QStringLiteral("f.pdf")}})
                          : corpoCodigoValidacao(QStringLiteral("ana@demo.com.br"), 10000);
    QCoro::waitFor(wpp ? enviarWpp(body) : enviarEmail(body));

    const auto sent = api.apiRequests();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].method, QByteArray("POST"));
    QCOMPARE(sent[0].path, wpp ? QStringLiteral("wpp/Wpp") : QStringLiteral("Email"));
    // Compares the raw bytes received, so Unicode normalisation on the way out would fail here.
    QCOMPARE(sent[0].body, expected);
    QCOMPARE(sent[0].header("Authorization"), QByteArray("Bearer tok-1"));
}

void EmailWppServicesTest::failureReachesTheSender()
{
    FakeApi api;
    QVERIFY(api.start());
    api.on("POST", QStringLiteral("Email"), FakeApi::Reply::fail(QStringLiteral("caixa cheia")));
    const auto body = corpoCodigoValidacao(QStringLiteral("a@b"), 12345);
    // waitFor never returns from a task that throws: catch inside a coroutine.
    const auto failure = [](QCoro::Task<> task) -> QCoro::Task<QString> {
        try {
            // The task is a parameter and so lives in the coroutine frame; the lambda captures
            // nothing that could go away while the coroutine is suspended.
            co_await std::move(task);
        } catch (const AppError &e) {
            co_return e.message();
        }
        // Nothing was thrown: the empty text then fails the comparison below.
        co_return QString();
    };
    // The server's text arrives with "Erro POST" in front of it.
    QCOMPARE(QCoro::waitFor(failure(enviarEmail(body))), QStringLiteral("Erro POST caixa cheia"));
}

TARVICO_TEST_MAIN(EmailWppServicesTest)
#include "email_wpp_services_test.moc"
