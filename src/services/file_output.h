#pragma once

// Files the user keeps: documents from the server (PDFs and XMLs of receipts and notes)
// saved where the user chooses. A name proposed from server text is made safe first, base64
// is decoded strictly, and the file is written whole or not at all. Screens report a failure
// with showSaveFailure (widgets/save_failure.h).
//
//     const bool salvo = co_await FileOutput::saveBase64As(this, QStringLiteral("NFe_") + numero,
//                                                          QStringLiteral(".pdf"), nota.base64PdfDanfe);

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

class QWidget;

namespace FileOutput {

// At most this many characters in a proposed name, its extension included.
inline constexpr qsizetype maxNameLength = 100;

// A file name for the save dialog from a text that comes from the server (or a user):
// letters, digits, ".", "_" and "-" stay, every other character (blanks, "/", "\", ":",
// controls) becomes "_"; leading dots go, so the name never climbs a folder nor hides the
// file; the name is cut so that with the extension it holds at most maxNameLength
// characters; the extension (".pdf" or "pdf") is then added as it is, also after a name
// that already ends with it. A text with no letter or digit gives "documento".
//     "NFe 12/2024" + ".pdf" -> "NFe_12_2024.pdf";  "../x" -> "_x.pdf"
QString safeFileName(const QString &text, const QString &extension);

// Standard base64 only (its alphabet, whole groups of four with their padding, nothing
// else): the bytes, or none for any other text. An empty text is zero bytes.
std::optional<QByteArray> fromBase64(const QString &text);
// The same, throwing AppError "O documento recebido não é um texto base64 válido.".
QByteArray decodeBase64(const QString &text);

// Writes the bytes to the path now, through a QSaveFile: the old file is replaced only once
// every byte is written. The system's reason when it fails, none when it is written.
std::optional<QString> writeFileNow(const QString &path, const QByteArray &bytes);
// The same off the interface thread; a failure throws AppError with the reason.
QCoro::Task<> writeFile(QString path, QByteArray bytes);

// Asks where to save through the save-file dialog (SaveFileDialog), proposing
// safeFileName(name, extension), and writes the bytes where the user chose, exactly there.
// True when written, false when the user cancelled; a write failure throws AppError.
QCoro::Task<bool> saveAs(QWidget *parent, QString name, QString extension, QByteArray bytes);
// The same for a document sent as base64: decoded first, so a text that is not base64
// throws AppError before any dialog opens.
QCoro::Task<bool> saveBase64As(QWidget *parent, QString name, QString extension, QString base64);

} // namespace FileOutput
