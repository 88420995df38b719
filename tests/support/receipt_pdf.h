#pragma once
// PDFs made on the spot for the printing tests and benchmarks.

#include <QByteArray>
#include <QSizeF>

namespace ReceiptPdf {

// A receipt of one page, 80 mm wide, with a heading, item lines, a total and a rule.
QByteArray receipt(int itemLines = 12);
// One page with nothing drawn on it (a transparent page).
QByteArray blank(QSizeF millimetres = QSizeF(80, 40));
// Two pages: the first blank, the second filled black.
QByteArray blankThenBlack();
// A well-formed PDF whose page tree is empty.
QByteArray withoutPages();
// A page of the given size in millimetres filled black.
QByteArray black(QSizeF millimetres);

} // namespace ReceiptPdf
