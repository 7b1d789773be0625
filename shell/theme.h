#pragma once

// The windows' colours and type faces, by the role they play. A window asks
// for a role; changing a role's value changes it wherever it is used.

#include <QColor>
#include <QString>

namespace kv::theme {

// Colours.
inline const QColor kWindowBackground(230, 230, 230); // every window's face
inline const QColor kEmphasis(0, 128, 255); // names shown in blue; a focused list's highlight
inline const QColor kShadedColumn(230, 230, 230); // a list column that names its row
inline const QColor kLightColumn(242, 242, 242);
inline const QColor kPlainColumn(255, 255, 255);
inline const QColor kConcealedColumn(192, 192, 192); // read by the program, grey on grey

// Type faces.
inline QString fixedFace()
{
    return QStringLiteral("Consolas"); // the login, the catalogue and the grade book
}
inline QString textFace()
{
    return QStringLiteral("Calibri"); // the tracking window
}

} // namespace kv::theme
