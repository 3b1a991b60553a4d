#pragma once

#include <QString>

namespace quillmark {

// The names through which the application, the tray window and the delegate talk to the main
// window without holding a reference to it, posted with no object on the default centre.
namespace LibraryKeys {

// Asks the main window (when its content is on screen) to show its settings pages at General.
inline const QString openSettingsPanel = QStringLiteral("com.quillmark.openSettingsPanel");
// Posted by the main window's content when it is shown and when it goes away.
inline const QString mainWindowAppeared = QStringLiteral("com.quillmark.mainWindowAppeared");
inline const QString mainWindowDisappeared = QStringLiteral("com.quillmark.mainWindowDisappeared");

} // namespace LibraryKeys

} // namespace quillmark
