#include "screens/theme.h"

#include "platform/theme_probe.h"
#include "widgets/app_style.h"

#include <QApplication>
#include <QImageReader>
#include <QResource>

namespace Theme {

QPalette lightPalette()
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(0xfe, 0xf7, 0xff));
    p.setColor(QPalette::WindowText, QColor(0x1d, 0x1b, 0x20));
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, QColor(0xf3, 0xed, 0xf7));
    p.setColor(QPalette::Text, QColor(0x1d, 0x1b, 0x20));
    p.setColor(QPalette::PlaceholderText, QColor(0x79, 0x74, 0x7e));
    p.setColor(QPalette::Button, QColor(0xf3, 0xed, 0xf7));
    p.setColor(QPalette::ButtonText, QColor(0x65, 0x55, 0x8f));
    p.setColor(QPalette::Highlight, QColor(0x67, 0x50, 0xa4));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, QColor(0x32, 0x2f, 0x35));
    p.setColor(QPalette::ToolTipText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x67, 0x50, 0xa4));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x9e, 0x9a, 0xa3));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x9e, 0x9a, 0xa3));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x9e, 0x9a, 0xa3));
    return p;
}

QPalette darkPalette()
{
    // Buttons and icons draw their foreground in white on the dark theme.
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x14, 0x12, 0x18));
    p.setColor(QPalette::WindowText, QColor(0xe6, 0xe0, 0xe9));
    p.setColor(QPalette::Base, QColor(0x1d, 0x1b, 0x20));
    p.setColor(QPalette::AlternateBase, QColor(0x2b, 0x29, 0x30));
    p.setColor(QPalette::Text, QColor(0xe6, 0xe0, 0xe9));
    p.setColor(QPalette::PlaceholderText, QColor(0x93, 0x8f, 0x99));
    p.setColor(QPalette::Button, QColor(0x2b, 0x29, 0x30));
    p.setColor(QPalette::ButtonText, Qt::white);
    p.setColor(QPalette::Highlight, QColor(0xd0, 0xbc, 0xff));
    p.setColor(QPalette::HighlightedText, QColor(0x38, 0x1e, 0x72));
    p.setColor(QPalette::ToolTipBase, QColor(0xe6, 0xe0, 0xe9));
    p.setColor(QPalette::ToolTipText, QColor(0x32, 0x2f, 0x35));
    p.setColor(QPalette::Link, QColor(0xd0, 0xbc, 0xff));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x6f, 0x6b, 0x75));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x6f, 0x6b, 0x75));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x6f, 0x6b, 0x75));
    return p;
}

bool systemPrefersDark() { return ThemeProbe::systemPrefersDark(); }

bool isDark(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::dark: return true;
    case ThemeMode::light: return false;
    case ThemeMode::system: break;
    }
    return systemPrefersDark();
}

void apply(ThemeMode mode)
{
    AppStyle::install();
    const bool dark = isDark(mode);
    QApplication::setPalette(dark ? darkPalette() : lightPalette());
    qApp->setProperty("tarvicoDarkTheme", dark);
}

namespace {

// Decoded once a run: the loading screen and the login screen both show it.
const QImage &logoImage()
{
    static const QImage image = [] {
        // Read as the PNG it is: a reader left to guess the format first asks every image format
        // plugin installed (WebP, TIFF, MNG, ...), loading each one with its libraries, before the
        // first window can show.
        QImageReader reader(QStringLiteral(":/images/logo_tarvico.png"), QByteArrayLiteral("png"));
        reader.setAutoDetectImageFormat(false);
        // In the form a pixmap keeps it: the pixmaps made of it need no conversion.
        return reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }();
    return image;
}

constexpr int kCardLogoSize = 96;

QImage scaledCardLogo()
{
    return logoImage().scaled(kCardLogoSize, kCardLogoSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// The card's logo ships already scaled: the pixels of scaledCardLogo(), row after row of
// premultiplied ARGB words in the byte order of x86 and ARM (little-endian), kept uncompressed in
// the resources. The login screen then shows it straight from the library's read-only pages: no
// PNG to decode, no full-size picture and no scaled copy in fresh memory before the first frame.
// Should the stored pixels not fit (another size, a big-endian machine), the picture is scaled
// as it always was. When the PNG changes, the file is remade from scaledCardLogo(): its
// constBits(), 96 rows of 384 bytes (the login screen's test compares the two).
QImage storedCardLogo()
{
    constexpr qsizetype bytesPerLine = kCardLogoSize * 4;
    const QResource stored(QStringLiteral(":/images/logo_tarvico_96.argb32"));
    if (Q_BYTE_ORDER != Q_LITTLE_ENDIAN || !stored.isValid() || stored.compressionAlgorithm() != QResource::NoCompression
        || stored.size() != bytesPerLine * kCardLogoSize || reinterpret_cast<quintptr>(stored.data()) % alignof(quint32))
        return {};
    // The resource's bytes live as long as the library; the image only reads them.
    return QImage(stored.data(), kCardLogoSize, kCardLogoSize, bytesPerLine, QImage::Format_ARGB32_Premultiplied);
}

const QImage &cardLogoImage()
{
    static const QImage image = [] {
        QImage stored = storedCardLogo();
        return stored.isNull() ? scaledCardLogo() : stored;
    }();
    return image;
}

} // namespace

QPixmap logo() { return QPixmap::fromImage(logoImage()); }

QPixmap cardLogo() { return QPixmap::fromImage(cardLogoImage()); }

void loadLogos() { cardLogoImage(); }

} // namespace Theme
