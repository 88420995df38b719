#pragma once

#include <QString>

// The one fixed text that every fiscal body of this application carries under "origem", so
// the server knows which client issued the document.
inline QString origemDocumento() { return QStringLiteral("TARVICO_DESKTOP"); }
