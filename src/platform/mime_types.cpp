/*
 * Translates between file extensions and MIME types, in either direction, by scanning one constant
 * table from the top. Both lookups compare the text exactly, case included, and stop at the first
 * match, so the order of the rows decides which extension stands for a type that has several. A
 * new row placed above the others of its type changes the answer for that type.
 */
#include "platform/mime_types.h"

#include <QLatin1String>
#include <array>

namespace {

// Both members point to string literals, so the table needs no construction at start-up and its
// text lasts the whole run.
struct Entrada
{
    const char *extensao;
    const char *tipo;
};

// Alphabetical by extension, the order in which an extension is found for a type.
constexpr Entrada tabela[] = {
    {"123", "application/vnd.lotus-1-2-3"},
    {"3dml", "text/vnd.in3d.3dml"},
    {"3ds", "image/x-3ds"},
    {"3g2", "video/3gpp2"},
    {"3gp", "video/3gpp"},
    {"7z", "application/x-7z-compressed"},
    {"aac", "audio/x-aac"},
    {"avi", "video/x-msvideo"},
    {"bin", "application/octet-stream"},
    {"bmp", "image/bmp"},
    {"bpk", "application/octet-stream"},
    {"csv", "text/csv"},
    {"deploy", "application/octet-stream"},
    {"dist", "application/octet-stream"},
    {"distz", "application/octet-stream"},
    {"dms", "application/octet-stream"},
    {"doc", "application/msword"},
    {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {"dump", "application/octet-stream"},
    {"elc", "application/octet-stream"},
    {"gif", "image/gif"},
    {"heic", "image/heic"},
    {"heif", "image/heif"},
    {"htm", "text/html"},
    {"html", "text/html"},
    {"ico", "image/x-icon"},
    {"jpe", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"jpg", "image/jpeg"},
    {"json", "application/json"},
    {"lrf", "application/octet-stream"},
    {"m4a", "audio/mp4"},
    {"m4v", "video/x-m4v"},
    {"mar", "application/octet-stream"},
    {"mkv", "video/x-matroska"},
    {"mov", "video/quicktime"},
    {"mp3", "audio/mpeg"},
    {"mp4", "video/mp4"},
    {"mp4v", "video/mp4"},
    {"mpeg", "video/mpeg"},
    {"mpg", "video/mpeg"},
    {"mpg4", "video/mp4"},
    {"ogg", "audio/ogg"},
    {"pdf", "application/pdf"},
    {"pkg", "application/octet-stream"},
    {"png", "image/png"},
    {"qt", "video/quicktime"},
    {"rar", "application/x-rar-compressed"},
    {"so", "application/octet-stream"},
    {"svg", "image/svg+xml"},
    {"svgz", "image/svg+xml"},
    {"tif", "image/tiff"},
    {"tiff", "image/tiff"},
    {"txt", "text/plain"},
    {"wav", "audio/x-wav"},
    {"webm", "video/webm"},
    {"webp", "image/webp"},
    {"xls", "application/vnd.ms-excel"},
    {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {"xml", "application/xml"},
    {"zip", "application/zip"},
};

} // namespace

namespace MimeTypes {

// No extension occurs twice in the table, so at most one row matches. "PNG" and ".png" match none:
// the caller must lower the case and strip the point first.
std::optional<QString> tipoDaExtensao(const QString &extensao)
{
    for (const auto &e : tabela)
        if (extensao == QLatin1String(e.extensao))
            return QString::fromLatin1(e.tipo);
    return std::nullopt;
}

// For "video/mp4" the rows "mp4", "mp4v" and "mpg4" all fit, and "mp4" is returned because it
// comes first. A type with parameters, such as "text/plain; charset=utf-8", matches no row.
std::optional<QString> primeiraExtensao(const QString &tipo)
{
    for (const auto &e : tabela)
        if (tipo == QLatin1String(e.tipo))
            return QString::fromLatin1(e.extensao);
    return std::nullopt;
}

} // namespace MimeTypes
