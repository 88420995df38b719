#pragma once

#include <QString>

// The origin that every fiscal body of this application (NF-e, NFC-e, the point of sale's
// finished sale, MDF-e) carries under "origem": one text, the same in all of them.
inline QString documentoOrigem() { return QStringLiteral("TARVICO"); }
