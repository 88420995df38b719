#pragma once

#include <QString>
#include <optional>

// The table of file extensions and their MIME types that attachments are named by. Its entries
// are ordered alphabetically by extension, and one type may have several extensions ("jpe",
// "jpeg" and "jpg" are all "image/jpeg"): the first of them in that order names the type.
namespace MimeTypes {

// The type of an extension (lower case, without a point), or none when the table lacks it.
std::optional<QString> tipoDaExtensao(const QString &extensao);
// The first extension, in the table's order, whose type is this one; none when no entry has it.
std::optional<QString> primeiraExtensao(const QString &tipo);

} // namespace MimeTypes
