#include "services/file_output.h"

#include "core/app_error.h"
#include "platform/save_file_dialog.h"

#include <QCoro/QCoroFuture>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

namespace FileOutput {

namespace {

bool kept(char32_t c)
{
    return QChar::isLetter(c) || QChar::isDigit(c) || c == U'.' || c == U'_' || c == U'-';
}

} // namespace

QString safeFileName(const QString &text, const QString &extension)
{
    const QString ext = extension.isEmpty() || extension.startsWith(QLatin1Char('.')) ? extension
                                                                                      : QLatin1Char('.') + extension;
    const qsizetype room = qMax<qsizetype>(1, maxNameLength - ext.size());

    // Composed first, so an accent stored decomposed stays with its letter.
    const QString composed = text.normalized(QString::NormalizationForm_C);
    QString name;
    bool meaningful = false;
    for (const uint code : composed.toUcs4()) { // a lone surrogate reads as U+FFFD, not kept
        const char32_t c = code;
        if (name.isEmpty() && c == U'.')
            continue; // no leading dot: neither "../" nor a hidden file
        const QString piece = kept(c) ? QString::fromUcs4(&c, 1) : QStringLiteral("_");
        if (name.size() + piece.size() > room)
            break; // a letter outside the first plane is not cut in half
        meaningful = meaningful || QChar::isLetter(c) || QChar::isDigit(c);
        name += piece;
    }
    if (!meaningful)
        name = QStringLiteral("documento");
    return name + ext;
}

std::optional<QByteArray> fromBase64(const QString &text)
{
    // Qt's decoder lets a missing padding through, and toLatin1 would turn a character
    // beyond Latin-1 into "?": both are checked here.
    if (text.size() % 4 != 0)
        return std::nullopt;
    for (const QChar c : text)
        if (c.unicode() > 0x7f)
            return std::nullopt;
    auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(),
                                                  QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return std::move(decoded.decoded);
}

QByteArray decodeBase64(const QString &text)
{
    auto bytes = fromBase64(text);
    if (!bytes)
        throw AppError(QStringLiteral("O documento recebido não é um texto base64 válido."));
    return std::move(*bytes);
}

std::optional<QString> writeFileNow(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    const auto reason = [&] {
        const QString why = file.errorString();
        return why.isEmpty() ? QStringLiteral("Falha ao gravar ") + path : why;
    };
    if (!file.open(QIODevice::WriteOnly))
        return reason();
    if (file.write(bytes) != bytes.size())
        return reason();
    if (!file.commit())
        return reason();
    return std::nullopt;
}

QCoro::Task<> writeFile(QString path, QByteArray bytes)
{
    // A named job and a named future: g++ 12 mishandles temporaries in an awaited call.
    const auto job = [path, bytes] { return writeFileNow(path, bytes); };
    auto escrita = QtConcurrent::run(job);
    const std::optional<QString> failure = co_await escrita;
    if (failure)
        throw AppError(*failure);
}

QCoro::Task<bool> saveAs(QWidget *parent, QString name, QString extension, QByteArray bytes)
{
    const QString proposed = safeFileName(name, extension);
    const auto caminho = co_await SaveFileDialog::instance().getSaveFileName(parent, proposed);
    if (!caminho)
        co_return false;
    co_await writeFile(*caminho, std::move(bytes));
    co_return true;
}

QCoro::Task<bool> saveBase64As(QWidget *parent, QString name, QString extension, QString base64)
{
    QByteArray bytes = decodeBase64(base64);
    const bool salvo = co_await saveAs(parent, std::move(name), std::move(extension), std::move(bytes));
    co_return salvo;
}

} // namespace FileOutput
