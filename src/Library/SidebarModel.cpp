#include "Library/SidebarModel.h"

#include "Library/CategoryColors.h"
#include "Library/ContentViewModel.h"
#include "Library/DeleteConfirmationText.h"
#include "Store/CategoryEntity.h"
#include "Widgets/NavigationRowDelegate.h"
#include "Widgets/SymbolIcon.h"

#include <QApplication>

namespace quillmark {

SidebarModel::SidebarModel(ContentViewModel& viewModel, QObject* parent)
    : QAbstractListModel(parent), m_viewModel(viewModel)
{
    rebuild();
    connect(&m_viewModel, &ContentViewModel::categoriesChanged, this, [this] {
        beginResetModel();
        rebuild();
        endResetModel();
    });
    connect(&m_viewModel, &ContentViewModel::navigationChanged, this, [this] {
        if (!m_rows.empty())
            emit dataChanged(index(0), index(int(m_rows.size()) - 1));
    });
}

void SidebarModel::rebuild()
{
    m_rows.clear();
    m_rows.push_back({RowKind::allSnippets});
    m_rows.push_back({RowKind::header});
    for (CategoryEntity* category : m_viewModel.categories())
        m_rows.push_back({RowKind::category, category});
    m_rows.push_back({RowKind::gap});
    m_rows.push_back({RowKind::trash});
}

int SidebarModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

SidebarModel::RowKind SidebarModel::kindAt(int row) const
{
    return m_rows.at(std::size_t(row)).kind;
}

CategoryEntity* SidebarModel::categoryAt(int row) const
{
    if (row < 0 || row >= int(m_rows.size()))
        return nullptr;
    return m_rows[std::size_t(row)].category;
}

int SidebarModel::rowOfCategory(const CategoryEntity* category) const
{
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].kind == RowKind::category && m_rows[i].category == category)
            return int(i);
    }
    return -1;
}

int SidebarModel::rowOf(RowKind kind) const
{
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].kind == kind)
            return int(i);
    }
    return -1;
}

Qt::ItemFlags SidebarModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const RowKind kind = kindAt(index.row());
    if (kind == RowKind::header || kind == RowKind::gap)
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled;
}

QVariant SidebarModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const Row& row = m_rows[std::size_t(index.row())];
    if (role == RowKindRole)
        return int(row.kind);
    if (role == CategoryRole)
        return QVariant::fromValue(static_cast<void*>(row.category));

    switch (row.kind) {
    case RowKind::allSnippets:
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return QStringLiteral("All Snippets");
        case Qt::DecorationRole:
            return SymbolIcon::icon(QStringLiteral("tray.full"));
        case NavigationRowDelegate::HighlightedRole:
            return m_viewModel.isAllSnippetsHighlighted();
        }
        break;
    case RowKind::header:
        switch (role) {
        case Qt::DisplayRole:
            return QStringLiteral("Categories");
        case NavigationRowDelegate::HeaderRole:
            return true;
        }
        break;
    case RowKind::gap:
        switch (role) {
        case NavigationRowDelegate::HeaderRole:
            return true;
        }
        break;
    case RowKind::category:
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return DeleteConfirmationText::categoryDisplayName(row.category->name());
        case NavigationRowDelegate::DotColorRole:
            return CategoryColors::color(row.category->colorHex(), QApplication::palette());
        case NavigationRowDelegate::TrailingTextRole:
            return QString::number(ContentViewModel::liveSnippetCount(*row.category));
        case NavigationRowDelegate::HighlightedRole:
            return m_viewModel.isCategoryHighlighted(row.category);
        }
        break;
    case RowKind::trash:
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return QStringLiteral("Recently Deleted");
        case Qt::DecorationRole:
            return SymbolIcon::icon(QStringLiteral("trash"));
        case NavigationRowDelegate::HighlightedRole:
            return m_viewModel.isTrashHighlighted();
        case NavigationRowDelegate::SecondaryTextRole:
            return !m_viewModel.showingTrash();
        }
        break;
    }
    return {};
}

} // namespace quillmark
