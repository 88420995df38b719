/*
 * Unwraps the JSON envelope of a server reply: a code of zero gives the content, another code
 * raises ApiRefusal with the server's msg. The charset is worked out from the content type first,
 * because the body must be valid UTF-8 before it is parsed. Readers are served from simdjson where
 * possible, and what it refuses goes through the same nlohmann path as take, so failures are
 * worded alike. The asynchronous forms do the same work on a pool thread for large bodies and
 * carry exceptions back to the awaiting coroutine.
 */
#include "services/reply_content.h"

#include "core/app_error.h"
#include "core/text_cap.h"

#include <QByteArrayView>
#include <QCoro/QCoroFuture>
#include <QStringConverter>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <memory>

namespace ReplyContent {

namespace {

// A missing msg and a JSON null both read "null"; a string is given without its quotes, and other
// values as their JSON text, so the number 42 reads "42".
QString msgText(const nlohmann::json &envelope)
{
    const auto it = envelope.find("msg");
    if (it == envelope.end() || it->is_null())
        return QStringLiteral("null");
    if (it->is_string())
        return TextCap::capped(QString::fromStdString(it->get<std::string>()));
    return TextCap::capped(QString::fromStdString(it->dump()));
}

bool codeIsZero(const nlohmann::json &envelope)
{
    const auto it = envelope.find("code");
    // The type counts: 0 and 0.0 pass, while the string "0" or a missing code is treated as a
    // refusal.
    return it != envelope.end() && it->is_number() && it->get<double>() == 0.0;
}

[[noreturn]] void notAnObject() { throw AppError(QStringLiteral("Resposta da API não é um objeto JSON")); }

[[noreturn]] void invalidBytes(const Charset &charset)
{
    throw AppError(QStringLiteral("Resposta com bytes inválidos para %1").arg(QString::fromLatin1(charset.name)));
}

QStringDecoder decoderFor(const Charset &charset)
{
    // Stateless makes a sequence cut off at the end of the input an error instead of keeping it
    // for a next call.
    QStringDecoder decoder(charset.name.constData(), QStringDecoder::Flag::Stateless);
    // A name without a decoder is read as Latin-1, where every byte is a character.
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Latin1);
    return decoder;
}

// Latin-1 is the usual charset besides UTF-8, and one byte is one character in it.
bool isLatin1(const Charset &charset)
{
    const auto encoding = QStringConverter::encodingForName(charset.name.constData());
    return !charset.utf8 && (!encoding || *encoding == QStringConverter::Latin1);
}

QString decodeWith(const QByteArray &body, const Charset &charset)
{
    QStringDecoder decoder = decoderFor(charset);
    // The decoder works only when its result is converted to QString, so hasError() means
    // something only after this line.
    QString text = decoder(body);
    if (decoder.hasError())
        invalidBytes(charset);
    return text;
}

// The body as UTF-8 bytes for the JSON parsers: the body itself when it is UTF-8 already.
QByteArray utf8Of(const QByteArray &body, const Charset &charset)
{
    if (charset.utf8) {
        if (!QByteArrayView(body).isValidUtf8())
            invalidBytes(charset);
        return body;
    }
    if (!isLatin1(charset))
        return decodeWith(body, charset).toUtf8();
    // A slice at a time, so that no UTF-16 copy of the whole reply is ever made.
    constexpr qsizetype slice = 64 * 1024;
    QByteArray out;
    // A minimum: bytes from 0x80 up take two bytes in UTF-8.
    out.reserve(body.size());
    // Any cut falls between characters, as each is one byte. A body of 150000 bytes goes in slices
    // of 65536, 65536 and 18928.
    for (qsizetype at = 0; at < body.size(); at += slice)
        out += QString::fromLatin1(QByteArrayView(body).sliced(at, qMin(slice, body.size() - at))).toUtf8();
    return out;
}

nlohmann::json takeWith(const QByteArray &body, const Charset &charset, const char *prefix)
{
    auto envelope = JsonRead::parse(utf8Of(body, charset));
    if (!envelope.is_object())
        notAnObject();
    if (!codeIsZero(envelope))
        throw ApiRefusal(QString::fromLatin1(prefix) + msgText(envelope));
    const auto content = envelope.find("content");
    // A missing content gives JSON null, the same as an explicit null. The envelope is local, so
    // its content can be moved out.
    return content == envelope.end() ? nlohmann::json() : std::move(*content);
}

// What a pool job brings back: error is set when the job threw, otherwise value holds the result.
template<class T>
struct Outcome
{
    T value{};
    std::exception_ptr error;
};

} // namespace

Charset Charset::of(const QByteArray &contentType)
{
    // For text/plain; charset="utf-8" the name becomes utf-8 without its quotes and utf8 is true.
    // When charset occurs twice, the last one counts.
    const auto parts = contentType.split(';');
    const QByteArray mime = parts.isEmpty() ? QByteArray() : parts.first().trimmed().toLower();
    Charset charset;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray param = parts.at(i).trimmed();
        if (param.toLower().startsWith("charset=")) {
            charset.name = param.mid(8).trimmed();
            if (charset.name.size() >= 2 && charset.name.startsWith('"') && charset.name.endsWith('"'))
                charset.name = charset.name.mid(1, charset.name.size() - 2);
        }
    }
    // An absent or empty charset means UTF-8 for application/json and Latin-1 for other types.
    if (charset.name.isEmpty()) {
        charset.utf8 = mime == "application/json";
        charset.name = charset.utf8 ? QByteArray("UTF-8") : QByteArray("ISO-8859-1");
    } else {
        charset.utf8 = QStringConverter::encodingForName(charset.name.constData()) == QStringConverter::Utf8;
    }
    return charset;
}

QString decodeBody(const QByteArray &body, const QByteArray &contentType)
{
    return decodeWith(body, Charset::of(contentType));
}

QString serverText(const QByteArray &body, const QByteArray &contentType)
{
    const Charset charset = Charset::of(contentType);
    // Enough bytes for the characters shown, whatever their width in the charset.
    const qsizetype shown = TextCap::maxChars * 4 + 4;
    // Four bytes is the widest UTF-8 character, so the prefix is enough for maxChars characters.
    // Bodies in other charsets are decoded whole.
    if (body.size() <= shown || !(charset.utf8 || isLatin1(charset)))
        return TextCap::capped(decodeWith(body, charset));
    // The whole body is checked, so an invalid byte beyond the prefix is still reported.
    if (charset.utf8 && !QByteArrayView(body).isValidUtf8())
        invalidBytes(charset);
    QStringDecoder decoder = decoderFor(charset);
    // The cut may split the last character, so the decoder's error state is not consulted here.
    return TextCap::capped(decoder(QByteArrayView(body).first(shown)));
}

nlohmann::json take(const QByteArray &body, const QByteArray &contentType, const char *prefix)
{
    return takeWith(body, Charset::of(contentType), prefix);
}

void read(const QByteArray &body, const QByteArray &contentType, const char *prefix, const Reader &reader)
{
    const Charset charset = Charset::of(contentType);
    // simdjson checks UTF-8 itself: a UTF-8 body goes to it as it came.
    const auto document = JsonRead::Document::tryParse(charset.utf8 ? body : utf8Of(body, charset));
    if (document) {
        const JsonRead::Value envelope = document->root();
        if (!envelope.isObject())
            notAnObject();
        const auto code = envelope.find("code");
        // The same test as codeIsZero, made on the simdjson value.
        if (code && code->isNumber() && code->number() == 0.0) {
            const auto content = envelope.find("content");
            // Static, so the value outlives the call; a reply without content gives the reader
            // null, as take does.
            static const nlohmann::json null;
            reader(content ? *content : JsonRead::Value(null));
            // Without this return the reader would run a second time below.
            return;
        }
    }
    // What simdjson refuses, and a failure reported by the server, is worded as the nlohmann
    // reading words it.
    const nlohmann::json content = takeWith(body, charset, prefix);
    reader(content);
}

QCoro::Task<nlohmann::json> takeAsync(QByteArray body, QByteArray contentType, const char *prefix)
{
    // Small bodies are handled at once on the calling thread, without the cost of a pool job.
    if (body.size() < offThreadBytes)
        co_return take(body, contentType, prefix);
    const auto work = [body = std::move(body), contentType = std::move(contentType), prefix] {
        // The future's result is copied, and a shared pointer keeps that from copying the whole
        // JSON tree.
        auto outcome = std::make_shared<Outcome<nlohmann::json>>();
        try {
            outcome->value = take(body, contentType, prefix);
        } catch (...) {
            // Caught on the pool thread and rethrown after the await, so the caller sees the
            // original exception type.
            outcome->error = std::current_exception();
        }
        return outcome;
    };
    const auto future = QtConcurrent::run(work);
    const auto outcome = co_await future;
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    co_return std::move(outcome->value);
}

QCoro::Task<> readAsync(QByteArray body, QByteArray contentType, const char *prefix, const Reader &reader)
{
    // The reader runs on the calling thread for a small body and on a pool thread for a large one,
    // so it must not touch objects tied to one thread.
    if (body.size() < offThreadBytes) {
        read(body, contentType, prefix, reader);
        co_return;
    }
    // The reader stays with its caller, who awaits this task, so a reference to it is safe.
    const auto work = [body = std::move(body), contentType = std::move(contentType), prefix, &reader] {
        std::exception_ptr error;
        try {
            read(body, contentType, prefix, reader);
        } catch (...) {
            error = std::current_exception();
        }
        return error;
    };
    const auto future = QtConcurrent::run(work);
    const std::exception_ptr error = co_await future;
    if (error)
        std::rethrow_exception(error);
}

} // namespace ReplyContent
