#pragma once

#include <QString>

// What the build fixes for the whole program. The values live in one generated source, so that
// changing a setting (the API host of `./dev run` against that of the tests) recompiles that one
// file and nothing else.
namespace BuildSettings {

// scheme://host[:port] of the web API.
QString apiUrl();
// The application's version, as the project declares it.
QString version();
// The service that answers "format=json" with the terminal's public address.
QString publicIpUrl();

} // namespace BuildSettings
