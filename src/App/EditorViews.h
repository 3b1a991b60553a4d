#pragma once

#include "Library/ContentView.h"

namespace quillmark {

class AIService;
class Clock;
class PersistenceController;

// The editor's pane and sheets as the library window builds them, all working on `persistence`.
// They are plugged in here, above both, so that the library never depends on the editor.
// `openUrl` opens the AI providers' API-key pages.
ContentView::EditorViews makeEditorViews(PersistenceController& persistence, const Clock& clock, AIService& ai,
                                         std::function<void(const QUrl&)> openUrl);

} // namespace quillmark
