#pragma once

// What every route file of the demo API shares: the fixture files and the registration of
// each module's routes.

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

class FakeApi;

void setFixturesDir(const QString &dir);

// The content of fixtures/<path>.<METHOD>.json; none when the file is missing or broken.
std::optional<nlohmann::json> fixture(const QString &path, const QByteArray &method);

// Every module's own routes (demo_modules.cpp), registered before the fixture fallback.
void registrarModulos(FakeApi &api);
