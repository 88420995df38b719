#include "demo_fixtures.h"

#include <QFile>

namespace {
QString fixturesDir;
}

void setFixturesDir(const QString &dir)
{
    fixturesDir = dir;
}

std::optional<nlohmann::json> fixture(const QString &path, const QByteArray &method)
{
    if (path.contains(QLatin1String("..")))
        return std::nullopt;
    QFile file(fixturesDir + QLatin1Char('/') + path + QLatin1Char('.') + QString::fromLatin1(method) + QStringLiteral(".json"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    try {
        return nlohmann::json::parse(file.readAll().toStdString());
    } catch (const std::exception &e) {
        qWarning("fixture %s: %s", qPrintable(file.fileName()), e.what());
        return std::nullopt;
    }
}
