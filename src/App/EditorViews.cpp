#include "App/EditorViews.h"

#include "Editor/CategoryEditorSheet.h"
#include "Editor/NewSnippetSheet.h"
#include "Editor/SnippetEditorView.h"

namespace quillmark {

ContentView::EditorViews makeEditorViews(PersistenceController& persistence, const Clock& clock, AIService& ai,
                                         std::function<void(const QUrl&)> openUrl)
{
    ContentView::EditorViews views;
    views.makeEditor = [&persistence, &clock, &ai, openUrl](SnippetEntity* snippet, EditorState& state, std::function<void()> onDelete,
                                                   std::function<void(SnippetEntity*)> onNavigateTo, QWidget* parent) -> QWidget* {
        const MacroProcessor::Environment macros{.clock = clock, .locale = {}, .timeZone = {}, .pasteboardText = &systemPasteboardText};
        return new SnippetEditorView(snippet, state, {persistence, clock, ai, macros, openUrl}, std::move(onDelete), std::move(onNavigateTo),
                                     parent);
    };
    views.makeNewSnippetSheet = [&persistence, &clock](CategoryEntity* preselected, std::function<void(SnippetEntity*)> onCreated,
                                                       std::function<void(SnippetEntity*)> onNavigateTo, QWidget* parent) -> QDialog* {
        return new NewSnippetSheet(preselected, {persistence, clock}, std::move(onCreated), std::move(onNavigateTo), parent);
    };
    views.makeCategorySheet = [&persistence, &clock](CategoryEntity* category, std::function<void()> onDone, QWidget* parent) -> QDialog* {
        return new CategoryEditorSheet(category, {persistence, clock}, std::move(onDone), parent);
    };
    return views;
}

} // namespace quillmark
