#pragma once

#include <QString>
#include <exception>

class QWidget;

// What a failed save tells the user, before the failure's message.
inline constexpr char16_t textoFalhaArquivo[] = u"Não foi possível salvar o arquivo: ";

// A file the user asked to keep that could not be kept (a document that is not base64, a
// write error): the failure goes to the debug console as consoleText + the error (for
// example "Erro ao baixar a NFCe: Exception: ...") and is told to the user in the message
// bar over the context's window: "Não foi possível salvar o arquivo: " + its message.
// A context that is gone (the screen was left) gets the console line only.
void showSaveFailure(QWidget *context, const QString &consoleText, const std::exception &e);
