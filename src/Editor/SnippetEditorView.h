#pragma once

#include "Editor/ContentMode.h"
#include "Expansion/MacroProcessor.h"
#include "RichText/AttributedText.h"

#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace quillmark {

class AIService;
class CategoryEntity;
class Clock;
class ConflictWarningRow;
class EditorBody;
class EditorState;
class FormattableTextView;
class MiddleElidedLabel;
class PersistenceController;
class PlainTextView;
class SnippetEntity;

template <class Entity>
class LiveFetch;
struct ObjectChanges;

// The pane that edits one stored snippet. It keeps a working copy of the snippet's title,
// abbreviation, category and body, tracks whether that copy holds unsaved edits, and writes it
// back only on Save (its button, Control+S, or the window's EditorState.saveAction). A save writes
// only the fields the user changed, so that what arrived from elsewhere since the pane was opened
// is not overwritten with what the pane loaded; a field without an edit follows the stored snippet
// when it changes underneath. A save the store refuses leaves the pane dirty, with the store's
// reason under the toolbar, and the stored object as it was. Focusing the pane focuses the body shown.
class SnippetEditorView final : public QWidget {
    Q_OBJECT
public:
    using ContentMode = quillmark::ContentMode;
    static QString modeRawValue(ContentMode mode) { return contentModeRawValue(mode); }
    static std::optional<ContentMode> modeFromRawValue(const QString& raw) { return contentModeFromRawValue(raw); }

    struct Dependencies {
        PersistenceController& persistence;
        const Clock& clock;
        AIService& ai;
        // What the preview and the macro picker's dates read of the world.
        MacroProcessor::Environment macros;
        // Opens the providers' API-key pages from the AI set-up sheet.
        std::function<void(const QUrl&)> openUrl{};
    };

    // Shows `snippet`: loads it, takes over `editorState`'s save action and reports itself clean,
    // now and once more one event-loop turn later.
    SnippetEditorView(SnippetEntity* snippet, EditorState& editorState, Dependencies dependencies,
                      std::function<void()> onDelete, std::function<void(SnippetEntity*)> onNavigateTo,
                      QWidget* parent = nullptr);
    ~SnippetEditorView() override;

    SnippetEntity* snippet() const { return m_snippet; }
    bool isDirty() const { return m_isDirty; }
    ContentMode contentMode() const;
    QString plainText() const;
    const AttributedText& richText() const;
    CategoryEntity* selectedCategory() const { return m_selectedCategory; }

    void loadFromSnippet();
    void save();
    // The toolbar's Delete: asks "Delete this snippet?"; only "Delete" calls onDelete.
    void requestDelete();
    // The mode picker's change: the body's text comes along into the other mode.
    void setContentMode(ContentMode mode);

    // Controls, for the window and for tests.
    QLineEdit* titleField() const { return m_title; }
    QLineEdit* abbreviationField() const { return m_abbreviation; }
    MiddleElidedLabel* abbreviationCaption() const { return m_caption; }
    ConflictWarningRow* conflictRow() const { return m_conflictRow; }
    // Why the abbreviation or the body cannot be saved; hidden while they can.
    QLabel* abbreviationLimitLine() const { return m_abbreviationLimit; }
    QLabel* bodyLimitLine() const { return m_bodyLimit; }
    // Why the store refused the last save, in its words; hidden once a save goes through.
    QLabel* saveErrorLine() const { return m_saveError; }
    QComboBox* categoryMenu() const { return m_category; }
    EditorBody* body() const { return m_body; }
    PlainTextView* plainTextView() const;
    FormattableTextView* richTextView() const;
    QAbstractButton* modeButton(ContentMode mode) const;
    QPushButton* saveButton() const { return m_saveButton; }
    QToolButton* deleteButton() const { return m_deleteButton; }

private:
    QWidget* buildToolbar();
    QWidget* buildHeader();
    QWidget* buildBody();
    void setDirty(bool dirty);
    void updateSaveButton();
    void updateCaption();
    void updateConflict();
    // Shows why a field cannot be saved; false while one cannot.
    bool updateLimits();
    void rebuildCategoryMenu();
    QStringList nestableAbbreviations() const;
    void loadBody();
    bool bodyEdited() const;
    void followStoredSnippet(const ObjectChanges& changes);

    SnippetEntity* m_snippet;
    EditorState& m_editorState;
    Dependencies m_deps;
    std::function<void()> m_onDelete;
    std::function<void(SnippetEntity*)> m_onNavigateTo;
    std::unique_ptr<LiveFetch<CategoryEntity>> m_categories;
    std::unique_ptr<LiveFetch<SnippetEntity>> m_allSnippets;

    CategoryEntity* m_selectedCategory = nullptr;
    // What each field showed when it last took the stored value: a field that still shows it holds
    // no edit of the user's.
    struct Loaded {
        QString title;
        QString abbreviation;
        CategoryEntity* category = nullptr;
        ContentMode mode = ContentMode::plain;
        QString plainText;
        std::optional<AttributedText> richText;
        // A rich snippet whose RTF could not be read opened as plain text: its next save stores it
        // as the plain text it shows.
        bool bodyNeedsRewrite = false;
    };
    Loaded m_loaded;
    bool m_isDirty = false;

    QToolButton* m_deleteButton = nullptr;
    QPushButton* m_saveButton = nullptr;
    QLabel* m_saveError = nullptr;
    QLineEdit* m_title = nullptr;
    QLineEdit* m_abbreviation = nullptr;
    MiddleElidedLabel* m_caption = nullptr;
    ConflictWarningRow* m_conflictRow = nullptr;
    QLabel* m_abbreviationLimit = nullptr;
    QComboBox* m_category = nullptr;
    EditorBody* m_body = nullptr;
    QLabel* m_bodyLimit = nullptr;
};

} // namespace quillmark
