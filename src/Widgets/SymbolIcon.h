#pragma once

#include <QIcon>
#include <QString>

namespace quillmark {

// Icons named by the symbol names the interface uses ("gear", "trash", "plus"...), found in the
// desktop's icon theme, with the Adwaita theme as the fallback. A symbol without any icon gives a
// null icon and the control shows its text alone.
namespace SymbolIcon {

QIcon icon(const QString& symbolName);

} // namespace SymbolIcon

} // namespace quillmark
