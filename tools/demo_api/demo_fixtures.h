#pragma once

// What every route file of the demo API shares: the fixture files and the registration of
// each module's routes.

#include "fake_api.h"

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

void setFixturesDir(const QString &dir);

// The content of fixtures/<path>.<METHOD>.json; none when the file is missing or broken.
std::optional<nlohmann::json> fixture(const QString &path, const QByteArray &method);

// What a route without handlers of its own answers: the fixture of its path and method
// ("<path>[key=value].<METHOD>.json" first, for a request with that query item), or a
// failure naming the route.
FakeApi::Reply respostaDaFixture(const FakeApi::Request &r);

// In a list of fiscal documents as their lists read them ({"nfe": {...}, ...}), the one whose
// `raiz` object has the text `valor` under `chave`, or null.
nlohmann::json *documentoPor(nlohmann::json &lista, const char *raiz, const char *chave, const std::string &valor);

// A person of the demo by id, as the register holds it now (with what was saved in this
// run), or null.
nlohmann::json pessoaDaDemo(const nlohmann::json &id);
// The same by document (its digits compared), or null.
nlohmann::json pessoaDaDemoPorDocumento(const QString &documento);

// Every module's own routes (demo_modules.cpp), registered before the fixture fallback.
void registrarModulos(FakeApi &api);
