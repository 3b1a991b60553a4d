#pragma once

#include <QAbstractListModel>

#include <vector>

namespace quillmark {

class CategoryEntity;
class ContentViewModel;

// The rows of the library's sidebar: "All Snippets", the "Categories" header with one row per
// category, and "Recently Deleted", with the highlight and counts the window's state gives.
class SidebarModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum class RowKind { allSnippets, header, category, gap, trash };
    enum Role { RowKindRole = Qt::UserRole + 200, CategoryRole };

    explicit SidebarModel(ContentViewModel& viewModel, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    RowKind kindAt(int row) const;
    CategoryEntity* categoryAt(int row) const;
    int rowOfCategory(const CategoryEntity* category) const;
    int rowOf(RowKind kind) const;

private:
    struct Row {
        RowKind kind;
        CategoryEntity* category = nullptr;
    };
    void rebuild();

    ContentViewModel& m_viewModel;
    std::vector<Row> m_rows;
};

} // namespace quillmark
