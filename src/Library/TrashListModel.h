#pragma once

#include "Library/TrashSelection.h"

#include <QAbstractListModel>

#include <memory>
#include <optional>
#include <vector>

namespace quillmark {

class CategoryEntity;
template <class Entity>
class LiveFetch;
class ManagedObject;
class SnippetEntity;
class ViewContext;

// The rows of "Recently Deleted": a "Categories" section with every trashed category, then a
// "Snippets" section with every trashed snippet, each most recently deleted first; a section
// without rows is left out. Rows are keyed by object identifier. Follows the store.
class TrashListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum class RowKind { header, category, snippet };
    enum Role {
        RowKindRole = Qt::UserRole + 400, // int(RowKind)
        DetailTextRole,                   // QString: the snippet's abbreviation or the category's count; empty for none
        CategoryNameRole,                 // QString: the snippet's category; invalid without one
        DotColorRole,                     // QColor: the category's colour (of the row, or the snippet's)
        TrashedAtRole,                    // QDateTime; invalid without one
    };

    explicit TrashListModel(ViewContext& context, QObject* parent = nullptr);
    ~TrashListModel() override;

    const std::vector<SnippetEntity*>& trashedSnippets() const;
    const std::vector<CategoryEntity*>& trashedCategories() const;
    bool isEmpty() const { return m_rows.empty(); }

    std::optional<TrashSelection> itemAt(int row) const;
    int rowOf(const TrashSelection& item) const;
    RowKind kindAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // After the rows were replaced (the selection has to be shown again).
    void rowsReplaced();

private:
    struct Row {
        RowKind kind;
        QString header;
        ManagedObject* object = nullptr;
    };
    void storeChanged();
    std::vector<Row> buildRows() const;

    std::unique_ptr<LiveFetch<SnippetEntity>> m_snippets;
    std::unique_ptr<LiveFetch<CategoryEntity>> m_categories;
    std::vector<Row> m_rows;
};

} // namespace quillmark
