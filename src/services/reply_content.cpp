#include "services/reply_content.h"

#include "core/app_error.h"
#include "services/http_services.h"

#include <QCoro/QCoroFuture>
#include <QStringConverter>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <memory>

namespace ReplyContent {

namespace {

QString msgText(const nlohmann::json &envelope)
{
    const auto it = envelope.find("msg");
    if (it == envelope.end() || it->is_null())
        return QStringLiteral("null");
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());
}

bool codeIsZero(const nlohmann::json &envelope)
{
    const auto it = envelope.find("code");
    return it != envelope.end() && it->is_number() && it->get<double>() == 0.0;
}

[[noreturn]] void notAnObject() { throw AppError(QStringLiteral("Resposta da API não é um objeto JSON")); }

// Whether HttpService::decodeBody reads these bytes as UTF-8: then simdjson, which checks
// UTF-8 itself, takes the bytes as they came.
bool decodedAsUtf8(const QByteArray &contentType)
{
    const auto parts = contentType.split(';');
    const QByteArray mime = parts.isEmpty() ? QByteArray() : parts.first().trimmed().toLower();
    QByteArray charset;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray param = parts.at(i).trimmed();
        if (param.toLower().startsWith("charset=")) {
            charset = param.mid(8).trimmed();
            if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"'))
                charset = charset.mid(1, charset.size() - 2);
        }
    }
    if (charset.isEmpty())
        return mime == "application/json";
    return QStringConverter::encodingForName(charset.constData()) == QStringConverter::Utf8;
}

template<class T>
struct Outcome
{
    T value{};
    std::exception_ptr error;
};

} // namespace

nlohmann::json take(const QByteArray &body, const QByteArray &contentType, const char *prefix)
{
    auto envelope = JsonRead::parse(HttpService::decodeBody(body, contentType));
    if (!envelope.is_object())
        notAnObject();
    if (!codeIsZero(envelope))
        throw AppError(QString::fromLatin1(prefix) + msgText(envelope));
    const auto content = envelope.find("content");
    return content == envelope.end() ? nlohmann::json() : std::move(*content);
}

void read(const QByteArray &body, const QByteArray &contentType, const char *prefix, const Reader &reader)
{
    std::optional<JsonRead::Document> document;
    if (decodedAsUtf8(contentType))
        document = JsonRead::Document::tryParse(body);
    else
        document = JsonRead::Document::tryParse(HttpService::decodeBody(body, contentType).toUtf8());
    if (document) {
        const JsonRead::Value envelope = document->root();
        if (!envelope.isObject())
            notAnObject();
        const auto code = envelope.find("code");
        if (code && code->isNumber() && code->number() == 0.0) {
            const auto content = envelope.find("content");
            static const nlohmann::json null;
            reader(content ? *content : JsonRead::Value(null));
            return;
        }
    }
    // What simdjson refuses, and a failure reported by the server, is worded as the nlohmann
    // reading words it.
    const nlohmann::json content = take(body, contentType, prefix);
    reader(content);
}

QCoro::Task<nlohmann::json> takeAsync(QByteArray body, QByteArray contentType, const char *prefix)
{
    if (body.size() < offThreadBytes)
        co_return take(body, contentType, prefix);
    const auto work = [body = std::move(body), contentType = std::move(contentType), prefix] {
        auto outcome = std::make_shared<Outcome<nlohmann::json>>();
        try {
            outcome->value = take(body, contentType, prefix);
        } catch (...) {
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
