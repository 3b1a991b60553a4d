#pragma once

#include <QString>

namespace quillmark {

class NotificationCenter;

// The names through which the application, the tray window and the delegate talk to the main
// window without holding a reference to it. Posted with no object on the default centre.
namespace WindowNotifications {
inline const QString openSettingsPanel = QStringLiteral("com.quillmark.openSettingsPanel");
inline const QString mainWindowAppeared = QStringLiteral("com.quillmark.mainWindowAppeared");
inline const QString mainWindowDisappeared = QStringLiteral("com.quillmark.mainWindowDisappeared");
} // namespace WindowNotifications

// Asks the main window (when its content is on screen) to show its settings pages at General.
void postOpenSettingsPanel(NotificationCenter& center);
void postOpenSettingsPanel();

} // namespace quillmark
