#pragma once

// What a reply of the web API says: its text, by the charset of its Content-Type, and the
// "content" of a status-200 reply taken out of its envelope {"code", "content", "msg"}: moved,
// never copied, and for a large reply decoded and parsed off the interface thread, so that the
// window keeps painting while megabytes are read. A UTF-8 body is read where it lies; only
// another charset is converted, once.

#include "models/json_read.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <nlohmann/json.hpp>

namespace ReplyContent {

// Reads the content into whatever the caller keeps. Runs on a worker thread for a large
// reply: it must touch nothing but its argument and what it fills.
using Reader = std::function<void(const JsonRead::Value &content)>;

// From this size on a reply is decoded, parsed and read on a worker thread.
constexpr qsizetype offThreadBytes = 256 * 1024;

// The charset of a reply, read from its Content-Type once: the one named (ISO-8859-1 when the
// platform does not know it), else UTF-8 for application/json and ISO-8859-1 for any other type.
struct Charset
{
    QByteArray name; // as named, or the default: the failure text quotes it
    bool utf8 = false;

    static Charset of(const QByteArray &contentType);
};

// The body as text; throws "Resposta com bytes inválidos para " + the charset on bytes that
// are not valid in it.
QString decodeBody(const QByteArray &body, const QByteArray &contentType);

// The server's own words for an error text: the body checked as decodeBody checks it, and no
// more than TextCap allows of it.
QString serverText(const QByteArray &body, const QByteArray &contentType);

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
