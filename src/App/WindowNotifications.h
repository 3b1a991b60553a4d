#pragma once

namespace quillmark {

class NotificationCenter;

// Asks the main window (when its content is on screen) to show its settings pages at General.
void postOpenSettingsPanel(NotificationCenter& center);

} // namespace quillmark
