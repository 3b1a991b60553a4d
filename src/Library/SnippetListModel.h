#pragma once

#include <QAbstractListModel>

#include <vector>

namespace quillmark {

class SnippetEntity;

// The snippets of the library's list, in the order the window gives them. The rows redraw
// whenever the list is handed over again, so a saved snippet's row is current afterwards.
class SnippetListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        SnippetRole = Qt::UserRole + 300, // SnippetEntity* as void*
        AbbreviationRole,                 // QString, empty for no chip
        CategoryNameRole,                 // QString; invalid without a category
        CategoryColorRole,                // QColor
        RichTextRole,                     // bool
        UpdatedAtRole,                    // QDateTime; invalid without one
    };

    using QAbstractListModel::QAbstractListModel;

    void setSnippets(const std::vector<SnippetEntity*>& snippets);
    const std::vector<SnippetEntity*>& snippets() const { return m_snippets; }
    SnippetEntity* snippetAt(int row) const;
    int rowOf(const SnippetEntity* snippet) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

signals:
    // After the rows were replaced (the selection has to be applied again).
    void rowsReplaced();

private:
    std::vector<SnippetEntity*> m_snippets;
};

} // namespace quillmark
