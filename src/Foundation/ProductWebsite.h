#pragma once

#include <QUrl>

namespace quillmark::ProductWebsite {

// How to give Quillmark keyboard access on the desktop in use; the tray window's "Grant" and the
// Permissions page open it, since the desktop has no settings pane to send the user to.
inline QUrl keyboardAccessHelp()
{
    return QUrl(QStringLiteral("https://quillmark.app/help/keyboard-access"));
}

} // namespace quillmark::ProductWebsite
