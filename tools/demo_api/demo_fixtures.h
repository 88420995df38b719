#pragma once

// What every route file of the demo API shares: the fixture files and the registration of
// each module's routes.

#include "fake_api.h"

#include <QString>
#include <nlohmann/json.hpp>
#include <memory>
#include <optional>

void setFixturesDir(const QString &dir);

// The content of fixtures/<path>.<METHOD>.json; none when the file is missing or broken.
std::optional<nlohmann::json> fixture(const QString &path, const QByteArray &method);

// What a route without handlers of its own answers: the fixture of its path and method
// ("<path>[key=value].<METHOD>.json" first, for a request with that query item), or a
// failure naming the route.
FakeApi::Reply respostaDaFixture(const FakeApi::Request &r);

// What a body holds under `chave`, whatever it is: null when the body is not an object or has
// no such key. Never throws, so a route reads a body of any shape through it.
nlohmann::json campo(const nlohmann::json &objeto, const char *chave);
// The same kept only when it is of one kind: an integer, a number (integer or real), a text,
// an array; null (or the empty array) otherwise.
nlohmann::json inteiroOuNulo(const nlohmann::json &objeto, const char *chave);
nlohmann::json numeroOuNulo(const nlohmann::json &objeto, const char *chave);
nlohmann::json textoOuNulo(const nlohmann::json &objeto, const char *chave);
nlohmann::json listaDe(const nlohmann::json &objeto, const char *chave);
// The integer under `chave`, or none.
std::optional<qint64> inteiro(const nlohmann::json &objeto, const char *chave);

// In a list of fiscal documents as their lists read them ({"nfe": {...}, ...}), the one whose
// `raiz` object has the text `valor` under `chave`, or null.
nlohmann::json *documentoPor(nlohmann::json &lista, const char *raiz, const char *chave, const std::string &valor);

// A person of the demo by id, as the register holds it now (with what was saved in this
// run), or null.
nlohmann::json pessoaDaDemo(const nlohmann::json &id);
// The same by document (its digits compared), or null.
nlohmann::json pessoaDaDemoPorDocumento(const QString &documento);

// The service orders of the run (demo_os_form.cpp), for the routes of the order list.
std::shared_ptr<nlohmann::json> ordensDemo();
// An NFS-e issued from a stored order for the service lines the body names, as
// "Fiscal/EmitirNfse_OS" asks: it joins the NFS-e list (demo_nfse.cpp). The refusal's text,
// or none once issued.
std::optional<QString> emitirNfseDaOs(const nlohmann::json &os, const nlohmann::json &corpo);

// Every module's own routes (demo_modules.cpp), registered before the fixture fallback.
void registrarModulos(FakeApi &api);
