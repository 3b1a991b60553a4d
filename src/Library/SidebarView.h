#pragma once

#include <QWidget>

class QListView;
class QMenu;
class QPushButton;

namespace quillmark {

class CategoryEntity;
class ContentViewModel;
class SidebarModel;

// The first column of the library window: "All Snippets", the categories with their colours and
// counts, "Recently Deleted", and below them "New Category" and "Settings". It keeps no state of
// its own; every row and button acts on the window's view-model.
class SidebarView final : public QWidget {
    Q_OBJECT
public:
    explicit SidebarView(ContentViewModel& viewModel, QWidget* parent = nullptr);

    QListView* listView() const { return m_list; }
    SidebarModel* model() const { return m_model; }
    QPushButton* newCategoryButton() const { return m_newCategory; }
    // The width the rows that are always there ("All Snippets", "Recently Deleted") need to show
    // their names whole in the current font.
    int widthForFixedRows() const;
    QPushButton* settingsButton() const { return m_settings; }

    // The context menu of a category row ("Edit Category", "Delete Category"), owned by the caller.
    QMenu* createCategoryMenu(CategoryEntity* category, QWidget* parent);
    // Acts as a click on the row.
    void activateRow(int row);

private:
    ContentViewModel& m_viewModel;
    QListView* m_list;
    SidebarModel* m_model;
    QPushButton* m_newCategory;
    QPushButton* m_settings;
};

} // namespace quillmark
