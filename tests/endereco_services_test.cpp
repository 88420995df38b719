/*
 * Runs two table-driven tests over the CNPJ reader and the address lookup requests. The reader's
 * rows change one complete JSON reply, parse it in strict or tolerant mode, and flatten the filled
 * fields into one string, so a single comparison covers the values, the gaps and whether reading
 * failed. The request rows call a lookup against a fake API and compare the raw target that
 * arrived, which shows how the typed value was percent-encoded.
 */
#include "core/app_error.h"
#include "services/endereco_services.h"
#include "test_support.h"

using EnderecoServices::DadosCnpj;
using EnderecoServices::LeituraCnpj;

// Lets the enum travel through a QtTest data column and QFETCH. The macro has to stand at global
// scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(EnderecoServices::LeituraCnpj)

namespace {

// What was read, key by key in reading order; "!" at the end when the reading failed.
QString resumo(const DadosCnpj &d, bool falhou)
{
    QStringList r;
    // An unset optional adds nothing, while one holding an empty string still prints its key, as
    // in "fantasia=". The rows rely on that to tell a field never read from one read as empty.
    const auto item = [&r](const char *key, const std::optional<QString> &v) {
        if (v)
            r << QString::fromUtf8(key) + QLatin1Char('=') + *v;
    };
    item("razao", d.razaoSocial);
    if (d.estabelecimento)
        r << QStringLiteral("est");
    item("fantasia", d.nomeFantasia);
    item("endereco", d.endereco);
    item("numero", d.numero);
    item("complemento", d.complemento);
    item("bairro", d.bairro);
    item("cep", d.cep);
    item("email", d.email);
    item("uf", d.siglaEstado);
    item("cidade", d.nomeCidade);
    item("ie", d.inscricaoEstadual);
    if (falhou)
        r << QStringLiteral("!");
    return r.join(QLatin1Char(';'));
}

// Two registrations belong to SP, the establishment's state, with one from MG between them.
// Expecting ie=333 therefore proves both the filter by state and that the last match wins over
// 111.
const char *const kCompleto = R"({"razao_social": "Nova SA", "estabelecimento": {"nome_fantasia": "Nova",
    "tipo_logradouro": "Rua", "logradouro": "das Flores", "numero": "5", "complemento": "sala 2", "bairro": "Jardim",
    "cep": "13010000", "email": "c@nova.com", "estado": {"sigla": "SP"}, "cidade": {"nome": "Campinas"},
    "inscricoes_estaduais": [{"estado": {"sigla": "SP"}, "inscricao_estadual": "111"},
                             {"estado": {"sigla": "MG"}, "inscricao_estadual": "222"},
                             {"estado": {"sigla": "SP"}, "inscricao_estadual": "333"}]}})";

// The full reply with one value of the establishment replaced (null removes nothing: it is sent as null).
QByteArray com(const char *key, const nlohmann::json &valor)
{
    auto j = nlohmann::json::parse(kCompleto);
    j["estabelecimento"][key] = valor;
    return QByteArray::fromStdString(j.dump());
}

// Here the key is absent, not null as with com(). Erasing a key that does not exist changes
// nothing, so a misspelt one would yield the complete reply.
QByteArray sem(const char *key)
{
    auto j = nlohmann::json::parse(kCompleto);
    j["estabelecimento"].erase(key);
    return QByteArray::fromStdString(j.dump());
}

} // namespace

// QtTest pairs each slot with the one of the same name ending in _data and runs it once per row.
class EnderecoServicesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void lerDadosCnpj_data();
    void lerDadosCnpj();
    void queriesEncodeTheirValue_data();
    void queriesEncodeTheirValue();
};

void EnderecoServicesTest::lerDadosCnpj_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<LeituraCnpj>("leitura");
    QTest::addColumn<QString>("esperado");
    const QString tudo = QStringLiteral("razao=Nova SA;est;fantasia=Nova;endereco=Rua das Flores;numero=5;complemento=sala 2;"
                                        "bairro=Jardim;cep=13010000;email=c@nova.com;uf=SP;cidade=Campinas;ie=333");
    QTest::newRow("estrita completa") << QByteArray(kCompleto) << LeituraCnpj::Estrita << tudo;
    // Tolerant reading leaves the complement unset even though the reply carries one.
    QTest::newRow("tolerante sem complemento")
        << QByteArray(kCompleto) << LeituraCnpj::Tolerante << QString(tudo).remove(QStringLiteral("complemento=sala 2;"));
    QTest::newRow("estrita: nome fantasia nulo falha")
        << com("nome_fantasia", nullptr) << LeituraCnpj::Estrita << QStringLiteral("razao=Nova SA;est;!");
    // The quoted search text matches only the street type, since "das Flores" is a separate value.
    // Tolerant mode turns the null name into an empty string, and the address starts without a
    // leading space.
    QTest::newRow("tolerante: nome fantasia e tipo nulos")
        << com("nome_fantasia", nullptr).replace("\"Rua\"", "null") << LeituraCnpj::Tolerante
        << QString(tudo).replace(QStringLiteral("fantasia=Nova"), QStringLiteral("fantasia="))
               .replace(QStringLiteral("Rua das Flores"), QStringLiteral("das Flores"))
               .remove(QStringLiteral("complemento=sala 2;"));
    QTest::newRow("estrita: sem tipo de logradouro")
        << sem("tipo_logradouro") << LeituraCnpj::Estrita << QString(tudo).replace(QStringLiteral("Rua das Flores"), QStringLiteral("das Flores"));
    // A null street name does not fail strict reading, unlike a null trade name. The address is
    // just "Rua", with no trailing space.
    QTest::newRow("estrita: logradouro nulo")
        << com("logradouro", nullptr) << LeituraCnpj::Estrita << QString(tudo).replace(QStringLiteral("Rua das Flores"), QStringLiteral("Rua"));
    QTest::newRow("estrita: complemento nulo falha depois do número")
        << com("complemento", nullptr) << LeituraCnpj::Estrita
        << QStringLiteral("razao=Nova SA;est;fantasia=Nova;endereco=Rua das Flores;numero=5;!");
    // A city that cannot be read leaves the state unread too.
    QTest::newRow("estrita: cidade ruim")
        << com("cidade", nlohmann::json::parse(R"({"nome": 5})")) << LeituraCnpj::Estrita
        << QStringLiteral("razao=Nova SA;est;fantasia=Nova;endereco=Rua das Flores;numero=5;complemento=sala 2;"
                          "bairro=Jardim;cep=13010000;email=c@nova.com;!");
    // Without a state of the establishment no registration is taken.
    QTest::newRow("estrita: sem estado")
        << sem("estado") << LeituraCnpj::Estrita
        << QStringLiteral("razao=Nova SA;est;fantasia=Nova;endereco=Rua das Flores;numero=5;complemento=sala 2;"
                          "bairro=Jardim;cep=13010000;email=c@nova.com");
}

void EnderecoServicesTest::lerDadosCnpj()
{
    QFETCH(QByteArray, reply);
    QFETCH(LeituraCnpj, leitura);
    QFETCH(QString, esperado);
    // Declared outside the try so that fields filled before an exception survive and can be
    // compared.
    DadosCnpj d;
    bool falhou = false;
    try {
        EnderecoServices::lerDadosCnpj(nlohmann::json::parse(reply.toStdString()), d, leitura);
    } catch (const AppError &) {
        falhou = true;
    }
    QCOMPARE(resumo(d, falhou), esperado);
}

void EnderecoServicesTest::queriesEncodeTheirValue_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("target");
    // Left raw, "&" would start another parameter and "#" would cut the query off as a fragment,
    // so they must arrive as %26 and %23.
    QTest::newRow("city of a state") << "pessoas/ListaCidades" << "S&P#"
                                     << QByteArray("/pessoas/ListaCidades?uf=S%26P%23");
    QTest::newRow("CEP as typed") << "pessoas/ConsultaCep" << "13010-000 +"
                                  << QByteArray("/pessoas/ConsultaCep?cepInput=13010-000%20%2B");
    QTest::newRow("CNPJ with its mask") << "Filial/ConsultarCNPJ" << "12.345.678/0001-90"
                                        << QByteArray("/Filial/ConsultarCNPJ?cnpj=12.345.678%2F0001-90");
}

void EnderecoServicesTest::queriesEncodeTheirValue()
{
    QFETCH(QString, path);
    QFETCH(QString, value);
    QFETCH(QByteArray, target);
    TestSupport::resetState();
    FakeApi api;
    QVERIFY(api.start());
    TestSupport::setLoggedIn();
    api.on("GET", QStringLiteral("pessoas/ListaCidades"), FakeApi::Reply::ok(nlohmann::json::array()));
    api.on("GET", QStringLiteral("pessoas/ConsultaCep"),
           FakeApi::Reply::ok({{"logradouro", "Rua A"}, {"bairro", "Centro"}, {"idUf", 1}, {"idCidade", 2}}));
    api.on("GET", QStringLiteral("Filial/ConsultarCNPJ"), FakeApi::Reply::ok({{"razao_social", "Nova SA"}}));
    // The path's ending picks the call, and any path not matched here goes to the CNPJ lookup. A
    // new endpoint needs its own branch as well as a route above.
    if (path.endsWith(QStringLiteral("ListaCidades")))
        TestSupport::await(EnderecoServices::listaCidades(value));
    else if (path.endsWith(QStringLiteral("ConsultaCep")))
        TestSupport::await(EnderecoServices::consultaCep(value));
    else
        TestSupport::await(EnderecoServices::consultarCnpj(value));
    const auto sent = api.requestsTo(path);
    // QCOMPARE returns from the test on a mismatch, so the index below is reached only when
    // exactly one request was recorded.
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].target, target);
}

TARVICO_TEST_MAIN(EnderecoServicesTest)
#include "endereco_services_test.moc"
