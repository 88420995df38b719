#pragma once

// What a loadable module and the core agree on. A module exports one table (a constant of
// its own struct type whose first member is `abi`) under an extern "C" name; the core finds it
// through Modules::table (platform/modules.h) on Linux, and links it in where the core is static.

#if defined(__GNUC__)
#define TARVICO_MODULE_ENTRY extern "C" __attribute__((visibility("default")))
#else
#define TARVICO_MODULE_ENTRY extern "C"
#endif

namespace Modules {

// Raised whenever a table changes shape: a module of another build is refused, not called.
inline constexpr int abi = 1;

} // namespace Modules
