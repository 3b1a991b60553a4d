#include "Library/SnippetListModel.h"

#include "Library/CategoryColors.h"
#include "Library/DeleteConfirmationText.h"
#include "Store/CategoryEntity.h"
#include "Store/SnippetEntity.h"

#include <QApplication>

namespace quillmark {

void SnippetListModel::setSnippets(const std::vector<SnippetEntity*>& snippets)
{
    if (snippets == m_snippets) {
        if (!m_snippets.empty())
            emit dataChanged(index(0), index(int(m_snippets.size()) - 1));
        return;
    }
    beginResetModel();
    m_snippets = snippets;
    endResetModel();
    emit rowsReplaced();
}

SnippetEntity* SnippetListModel::snippetAt(int row) const
{
    if (row < 0 || row >= int(m_snippets.size()))
        return nullptr;
    return m_snippets[std::size_t(row)];
}

int SnippetListModel::rowOf(const SnippetEntity* snippet) const
{
    const auto it = std::find(m_snippets.begin(), m_snippets.end(), snippet);
    return it == m_snippets.end() ? -1 : int(it - m_snippets.begin());
}

int SnippetListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_snippets.size());
}

QVariant SnippetListModel::data(const QModelIndex& index, int role) const
{
    const SnippetEntity* snippet = snippetAt(index.row());
    if (!index.isValid() || !snippet)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return snippet->displayTitle();
    case SnippetRole:
        return QVariant::fromValue(static_cast<void*>(const_cast<SnippetEntity*>(snippet)));
    case AbbreviationRole:
        return snippet->abbreviation().value_or(QString());
    case CategoryNameRole:
        if (const CategoryEntity* category = snippet->category())
            return DeleteConfirmationText::categoryDisplayName(category->name());
        return {};
    case CategoryColorRole:
        if (const CategoryEntity* category = snippet->category())
            return CategoryColors::color(category->colorHex(), QApplication::palette());
        return {};
    case RichTextRole:
        return snippet->isRichText();
    case UpdatedAtRole:
        return snippet->updatedAt() ? QVariant(*snippet->updatedAt()) : QVariant();
    }
    return {};
}

} // namespace quillmark
