#pragma once

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace quillmark {

class CategoryEditorSheet;
class CategoryEntity;
class Clock;
class ConflictWarningRow;
class PersistenceController;
class SnippetEntity;
template <class Entity>
class LiveFetch;

// The sheet that starts a new snippet: title, abbreviation (with the conflict warning) and
// category, the body being written afterwards in the editor. "Create" stores a snippet with an
// empty plain body, hands it to onCreated and closes. An abbreviation that could never be typed
// keeps "Create" off, with the reason under the field. A save the store refuses stores nothing,
// keeps the sheet open with the reason on one line and calls nothing.
class NewSnippetSheet final : public QDialog {
    Q_OBJECT
public:
    static constexpr int width = 400;

    struct Dependencies {
        PersistenceController& persistence;
        const Clock& clock;
    };

    NewSnippetSheet(CategoryEntity* preselectedCategory, Dependencies dependencies,
                    std::function<void(SnippetEntity*)> onCreated, std::function<void(SnippetEntity*)> onNavigateTo = {},
                    QWidget* parent = nullptr);
    ~NewSnippetSheet() override;

    QLineEdit* titleField() const { return m_title; }
    QLineEdit* abbreviationField() const { return m_abbreviation; }
    ConflictWarningRow* conflictRow() const { return m_conflictRow; }
    // Why the abbreviation cannot be stored; hidden while it can.
    QLabel* abbreviationLimitLine() const { return m_abbreviationLimit; }
    QComboBox* categoryMenu() const { return m_category; }
    QToolButton* newCategoryButton() const { return m_newCategory; }
    QPushButton* createButton() const { return m_create; }
    QPushButton* cancelButton() const { return m_cancel; }
    QLabel* errorLine() const { return m_error; }
    // The nested category sheet while it is open. Out of line: reading the guarded pointer needs
    // the sheet's whole type, which this header does not include.
    CategoryEditorSheet* categorySheet() const;
    CategoryEntity* selectedCategory() const { return m_selectedCategory; }

    void create();
    // The plus button: the category sheet over this one, to make a category on the spot.
    void showNewCategory();

private:
    void updateCreate();
    void fitHeight();
    void updateConflict();
    void rebuildCategoryMenu();

    Dependencies m_deps;
    std::function<void(SnippetEntity*)> m_onCreated;
    std::function<void(SnippetEntity*)> m_onNavigateTo;
    std::unique_ptr<LiveFetch<CategoryEntity>> m_categories;
    std::unique_ptr<LiveFetch<SnippetEntity>> m_allSnippets;
    CategoryEntity* m_selectedCategory;

    QLineEdit* m_title;
    QLineEdit* m_abbreviation;
    ConflictWarningRow* m_conflictRow;
    QLabel* m_abbreviationLimit;
    QComboBox* m_category;
    QToolButton* m_newCategory;
    QLabel* m_error;
    QPushButton* m_cancel;
    QPushButton* m_create;
    QPointer<CategoryEditorSheet> m_categorySheet;
};

} // namespace quillmark
