#pragma once

// The "content" of a status-200 reply of the web API, taken out of its envelope
// {"code", "content", "msg"}: moved, never copied, and for a large reply decoded and parsed
// off the interface thread, so that the window keeps painting while megabytes are read.

#include "models/json_read.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <functional>
#include <nlohmann/json.hpp>

namespace ReplyContent {

// Reads the content into whatever the caller keeps. Runs on a worker thread for a large
// reply: it must touch nothing but its argument and what it fills.
using Reader = std::function<void(const JsonRead::Value &content)>;

// From this size on a reply is decoded, parsed and read on a worker thread.
constexpr qsizetype offThreadBytes = 256 * 1024;

// The content as a nlohmann value. Fails with prefix and the text form of "msg" when
// "code" is not 0, and with the decoding failures (invalid bytes, not JSON, not an object).
nlohmann::json take(const QByteArray &body, const QByteArray &contentType, const char *prefix);

// The content handed to reader, parsed by simdjson: the same outcomes as take, where the
// reader sees a Value in place of the nlohmann value.
void read(const QByteArray &body, const QByteArray &contentType, const char *prefix, const Reader &reader);

// Both, on a worker thread from offThreadBytes on; the result (or the failure) comes back
// on the caller's thread.
QCoro::Task<nlohmann::json> takeAsync(QByteArray body, QByteArray contentType, const char *prefix);
QCoro::Task<> readAsync(QByteArray body, QByteArray contentType, const char *prefix, const Reader &reader);

} // namespace ReplyContent
