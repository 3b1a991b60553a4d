#pragma once

#include "RichText/AttributedText.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTextEdit;
class QToolButton;
class QVBoxLayout;

namespace quillmark {

class CategoryEntity;
class Clock;
class ConflictWarningRow;
class EditorState;
class PersistenceController;
class PlainTextView;
class SnippetEntity;
template <class Entity>
class LiveFetch;

// The pane that edits one stored snippet. It keeps a working copy of the snippet's title,
// abbreviation, category and body, tracks whether that copy holds unsaved edits, and writes it
// back only on Save (its button, Control+S, or the window's EditorState.saveAction). A save the
// store refuses leaves the pane dirty and the stored object as it was.
class SnippetEditorView final : public QWidget {
    Q_OBJECT
public:
    enum class ContentMode { plain, rich };
    static QString modeRawValue(ContentMode mode);
    static std::optional<ContentMode> modeFromRawValue(const QString& raw);

    struct Dependencies {
        PersistenceController& persistence;
        const Clock& clock;
    };

    // Shows `snippet`: loads it, takes over `editorState`'s save action and reports itself clean,
    // now and once more one event-loop turn later.
    SnippetEditorView(SnippetEntity* snippet, EditorState& editorState, Dependencies dependencies,
                      std::function<void()> onDelete, std::function<void(SnippetEntity*)> onNavigateTo,
                      QWidget* parent = nullptr);
    ~SnippetEditorView() override;

    SnippetEntity* snippet() const { return m_snippet; }
    bool isDirty() const { return m_isDirty; }
    ContentMode contentMode() const { return m_contentMode; }
    QString plainText() const;
    const AttributedText& richText() const { return m_richText; }
    CategoryEntity* selectedCategory() const { return m_selectedCategory; }

    void loadFromSnippet();
    void save();
    // The toolbar's Delete: asks "Delete this snippet?"; only "Delete" calls onDelete.
    void requestDelete();
    // The mode picker's change: shows that mode's own body; nothing is converted.
    void setContentMode(ContentMode mode);

    // Controls, for the window and for tests.
    QLineEdit* titleField() const { return m_title; }
    QLineEdit* abbreviationField() const { return m_abbreviation; }
    QLabel* abbreviationCaption() const { return m_caption; }
    ConflictWarningRow* conflictRow() const { return m_conflictRow; }
    QComboBox* categoryMenu() const { return m_category; }
    PlainTextView* plainTextView() const { return m_plainView; }
    QTextEdit* richTextView() const { return m_richView; }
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
    void rebuildCategoryMenu();
    void showMode();
    void showRichText();

    SnippetEntity* m_snippet;
    EditorState& m_editorState;
    Dependencies m_deps;
    std::function<void()> m_onDelete;
    std::function<void(SnippetEntity*)> m_onNavigateTo;
    std::unique_ptr<LiveFetch<CategoryEntity>> m_categories;
    std::unique_ptr<LiveFetch<SnippetEntity>> m_allSnippets;

    CategoryEntity* m_selectedCategory = nullptr;
    ContentMode m_contentMode = ContentMode::plain;
    AttributedText m_richText;
    // Whether m_richText is the stored rich body, unchanged since it was loaded: saving then keeps
    // the stored RTF bytes as they are instead of writing them anew.
    bool m_richTextIsStored = false;
    bool m_isDirty = false;

    QToolButton* m_deleteButton = nullptr;
    QPushButton* m_saveButton = nullptr;
    QLineEdit* m_title = nullptr;
    QLineEdit* m_abbreviation = nullptr;
    QLabel* m_caption = nullptr;
    ConflictWarningRow* m_conflictRow = nullptr;
    QComboBox* m_category = nullptr;
    QButtonGroup* m_modeGroup = nullptr;
    QStackedWidget* m_bodyStack = nullptr;
    PlainTextView* m_plainView = nullptr;
    QTextEdit* m_richView = nullptr;
};

} // namespace quillmark
