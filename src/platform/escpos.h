#pragma once

#include <QByteArray>
#include <QImage>

// The ESC/POS commands the receipt printers need, for the standard command set that every
// ESC/POS printer understands (no model-specific capabilities).
namespace EscPos {

// FS . (leave Kanji mode), ESC 3 0 (no line spacing), then one ESC * 33 band of 24 dot rows
// per line feed, top to bottom, and ESC 2 (default spacing). A dot prints where the pixel's
// grey level on white is below 128; the last band is filled up with white rows. The image is
// printed left aligned at its own width. A null image gives no bytes.
QByteArray image(const QImage &image);

// Five line feeds and GS V 48: feeds the receipt past the cutter and cuts it whole.
QByteArray cut();

} // namespace EscPos
