#pragma once

#include "Foundation/Setting.h"

#include <QString>

namespace quillmark {

// The names through which the application, the tray window and the delegate talk to the main
// window without holding a reference to it, posted with no object on the default centre; and the
// library window's own preference.
namespace LibraryKeys {

// Asks the main window (when its content is on screen) to show its settings pages at General.
inline const QString openSettingsPanel = QStringLiteral("com.quillmark.openSettingsPanel");
// Posted by the main window's content when it is shown and when it goes away.
inline const QString mainWindowAppeared = QStringLiteral("com.quillmark.mainWindowAppeared");
inline const QString mainWindowDisappeared = QStringLiteral("com.quillmark.mainWindowDisappeared");

// Set once the first-snippet sync offer has been scheduled; never set back.
inline const Setting<bool> hasShownSyncPrompt{QStringLiteral("bl_hasShownSyncPrompt"), false};

} // namespace LibraryKeys

} // namespace quillmark
