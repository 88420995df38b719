/*
 * Reads the demo's JSON files from one directory and takes values out of JSON bodies. The
 * directory is shared state, so `setFixturesDir` has to run before the first `fixture` call.
 * `respostaDaFixture` builds a route's answer on `fixture`, while the typed readers and
 * `documentoPor` all go through `campo`, which turns a missing key or a wrong shape into null.
 */
#include "demo_fixtures.h"

#include <QFile>
#include <QRegularExpression>

namespace {
QString fixturesDir;
}

void setFixturesDir(const QString &dir)
{
    fixturesDir = dir;
}

std::optional<nlohmann::json> fixture(const QString &path, const QByteArray &method)
{
    // The path can come from a request, and ".." would lead out of the fixtures directory.
    if (path.contains(QLatin1String("..")))
        return std::nullopt;
    QFile file(fixturesDir + QLatin1Char('/') + path + QLatin1Char('.') + QString::fromLatin1(method) + QStringLiteral(".json"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    try {
        return nlohmann::json::parse(file.readAll().toStdString());
    } catch (const std::exception &e) {
        // A malformed file is logged and then counts as missing, so callers have one case to
        // handle.
        qWarning("fixture %s: %s", qPrintable(file.fileName()), e.what());
        return std::nullopt;
    }
}

FakeApi::Reply respostaDaFixture(const FakeApi::Request &r)
{
    // Only word characters may become part of a file name: "pagina=1" is tried,
    // "idFiliaisIN=11,12" is not because of its comma. The first item in query order that has a
    // file wins.
    static const QRegularExpression plainItem(QStringLiteral("^\\w+=\\w*$"));
    for (const auto &item : QString::fromLatin1(r.query).split(QLatin1Char('&'), Qt::SkipEmptyParts))
        if (plainItem.match(item).hasMatch())
            if (const auto content = fixture(r.path + QLatin1Char('[') + item + QLatin1Char(']'), r.method))
                return FakeApi::Reply::ok(*content);
    if (const auto content = fixture(r.path, r.method))
        return FakeApi::Reply::ok(*content);
    return FakeApi::Reply::fail(QStringLiteral("Rota não disponível na API de demonstração: ") + r.path);
}

nlohmann::json campo(const nlohmann::json &objeto, const char *chave)
{
    if (!objeto.is_object())
        return nullptr;
    const auto it = objeto.find(chave);
    return it == objeto.end() ? nlohmann::json() : *it;
}

nlohmann::json inteiroOuNulo(const nlohmann::json &objeto, const char *chave)
{
    nlohmann::json v = campo(objeto, chave);
    return v.is_number_integer() ? v : nlohmann::json();
}

nlohmann::json numeroOuNulo(const nlohmann::json &objeto, const char *chave)
{
    nlohmann::json v = campo(objeto, chave);
    return v.is_number() ? v : nlohmann::json();
}

nlohmann::json textoOuNulo(const nlohmann::json &objeto, const char *chave)
{
    nlohmann::json v = campo(objeto, chave);
    return v.is_string() ? v : nlohmann::json();
}

nlohmann::json listaDe(const nlohmann::json &objeto, const char *chave)
{
    nlohmann::json v = campo(objeto, chave);
    return v.is_array() ? v : nlohmann::json::array();
}

std::optional<qint64> inteiro(const nlohmann::json &objeto, const char *chave)
{
    const nlohmann::json v = campo(objeto, chave);
    if (v.is_number_integer())
        return v.get<qint64>();
    return std::nullopt;
}

// The first match wins. The pointer leads into `lista` itself, so a write through it changes the
// list, and it must not be used after an insertion or removal there.
nlohmann::json *documentoPor(nlohmann::json &lista, const char *raiz, const char *chave, const std::string &valor)
{
    for (auto &d : lista)
        if (const auto v = campo(campo(d, raiz), chave); v.is_string() && v.get<std::string>() == valor)
            return &d;
    return nullptr;
}
