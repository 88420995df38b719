// The demo's employee and company: the login checks the demo employee's credentials itself,
// and the default taxes of the configuration are answered as last saved in this run (the
// configuration reads them back right after saving them), so the demo shows what the user saved.
#include "demo_fixtures.h"
#include "fake_api.h"

#include <memory>

void registrarEmpresa(FakeApi &api)
{
    api.on("POST", QStringLiteral("AuthApi/LoginFuncionario"), [](const FakeApi::Request &r) {
        const auto demo = fixture(QStringLiteral("demo_login"), "CREDENTIALS");
        const auto body = r.json();
        if (demo && body.value("login", "") == demo->value("login", "") && body.value("senha", "") == demo->value("senha", ""))
            if (const auto content = fixture(QStringLiteral("AuthApi/LoginFuncionario"), "POST"))
                return FakeApi::Reply::ok(*content);
        return FakeApi::Reply::fail(QStringLiteral("Login ou senha inválidos"));
    });
    // The defaults as the refresh reads them: those of the fixture, then each save's values
    // under the reply's own names (the save sends them under others).
    auto impostosPadrao = std::make_shared<nlohmann::json>(
        fixture(QStringLiteral("Organizacao/OrganizacaoPadraoImposto"), "GET").value_or(nlohmann::json::object()));
    api.on("PUT", QStringLiteral("Organizacao/OrganizacaoPadraoImposto"), [impostosPadrao](const FakeApi::Request &r) {
        const auto corpo = r.json();
        if (!corpo.is_object())
            return FakeApi::Reply::fail(QStringLiteral("Corpo inválido"));
        static const std::pair<const char *, const char *> nomes[] = {
            {"aliquotaIcms", "padraoImpostoValorAliquotaIcms"}, {"iva", "padraoImpostoIva"},
            {"cfopEstadual", "padraoCfopestadual"},             {"cfopInterestadual", "padraoCfopinterEstadual"},
            {"csosn", "padraoImpostoCsosn"},                    {"cstIcms", "padraoImpostoCst"},
            {"origemIcms", "padraoImpostoOrigemIcms"},          {"sitIpi", "padraoImpostoIpi"},
            {"aliquotaIpi", "padraoImpostoAliquotaIpi"},        {"sitPis", "padraoImpostoPis"},
            {"aliquotaPis", "padraoAliquotaPis"},               {"sitCofins", "padraoImpostoCofins"},
            {"aliquotaCofins", "padraoAliquotaCofins"},         {"cstCbs", "cstCbs"},
            {"cbsClassTrib", "cbsClassTrib"},                   {"cbsAliquota", "cbsAliquota"},
            {"ibsEstadualAliquota", "ibsEstadualAliquota"},     {"ibsMunicipalAliquota", "ibsMunicipalAliquota"}};
        for (const auto &[enviado, lido] : nomes)
            (*impostosPadrao)[lido] = campo(corpo, enviado);
        return FakeApi::Reply::ok(true);
    });
    api.on("GET", QStringLiteral("Organizacao/OrganizacaoPadraoImposto"),
           [impostosPadrao](const FakeApi::Request &) { return FakeApi::Reply::ok(*impostosPadrao); });
}
