#pragma once

// The writing side of the bodies, beside json_read: an optional value is its value or JSON
// null, a text goes as UTF-8. Bodies are `ordered_json` maps, so the key order of the web
// API's documentation is kept.

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <type_traits>

namespace JsonWrite {

// A value as a body holds it: a text as UTF-8, a number or truth as itself.
inline nlohmann::ordered_json value(const QString &v) { return v.toStdString(); }
template <typename T>
    requires std::is_arithmetic_v<T>
nlohmann::ordered_json value(T v)
{
    return v;
}

// The value, or null when there is none.
template <typename T>
nlohmann::ordered_json orNull(const std::optional<T> &v)
{
    return v ? value(*v) : nlohmann::ordered_json(nullptr);
}

// A text, or null when it is empty.
inline nlohmann::ordered_json textOrNull(const QString &v) { return v.isEmpty() ? nlohmann::ordered_json(nullptr) : value(v); }

} // namespace JsonWrite
