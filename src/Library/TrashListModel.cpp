#include "Library/TrashListModel.h"

#include "Library/CategoryColors.h"
#include "Library/DeleteConfirmationText.h"
#include "Library/TrashActions.h"
#include "Library/TrashText.h"
#include "Store/LiveFetch.h"

#include <QApplication>

namespace quillmark {

namespace {

template <class Entity>
FetchRequest<Entity> trashedNewestFirst()
{
    FetchRequest<Entity> request;
    request.predicate = [](const Entity& object) { return object.trashedAt().has_value(); };
    request.sortDescriptors = {SortDescriptor<Entity>::by(&Entity::trashedAt, false)};
    return request;
}

} // namespace

TrashListModel::TrashListModel(ViewContext& context, QObject* parent)
    : QAbstractListModel(parent),
      m_snippets(std::make_unique<LiveFetch<SnippetEntity>>(&context, trashedNewestFirst<SnippetEntity>())),
      m_categories(std::make_unique<LiveFetch<CategoryEntity>>(&context, trashedNewestFirst<CategoryEntity>()))
{
    m_rows = buildRows();
    connect(m_snippets.get(), &LiveFetchBase::resultsChanged, this, &TrashListModel::storeChanged);
    connect(m_categories.get(), &LiveFetchBase::resultsChanged, this, &TrashListModel::storeChanged);
}

TrashListModel::~TrashListModel() = default;

const std::vector<SnippetEntity*>& TrashListModel::trashedSnippets() const
{
    return m_snippets->results();
}

const std::vector<CategoryEntity*>& TrashListModel::trashedCategories() const
{
    return m_categories->results();
}

std::vector<TrashListModel::Row> TrashListModel::buildRows() const
{
    std::vector<Row> rows;
    if (!trashedCategories().empty()) {
        rows.push_back({RowKind::header, QStringLiteral("Categories")});
        for (CategoryEntity* category : trashedCategories())
            rows.push_back({RowKind::category, {}, category});
    }
    if (!trashedSnippets().empty()) {
        rows.push_back({RowKind::header, QStringLiteral("Snippets")});
        for (SnippetEntity* snippet : trashedSnippets())
            rows.push_back({RowKind::snippet, {}, snippet});
    }
    return rows;
}

void TrashListModel::storeChanged()
{
    std::vector<Row> rows = buildRows();
    const bool sameRows = std::equal(rows.begin(), rows.end(), m_rows.begin(), m_rows.end(),
                                     [](const Row& a, const Row& b) { return a.kind == b.kind && a.object == b.object; });
    if (sameRows) {
        // Names, colours, counts and badges may still have changed.
        if (!m_rows.empty())
            emit dataChanged(index(0), index(int(m_rows.size()) - 1));
        return;
    }
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    emit rowsReplaced();
}

std::optional<TrashSelection> TrashListModel::itemAt(int row) const
{
    if (row < 0 || row >= int(m_rows.size()))
        return std::nullopt;
    const Row& entry = m_rows[std::size_t(row)];
    switch (entry.kind) {
    case RowKind::category:
        return TrashSelection::category(entry.object->objectID());
    case RowKind::snippet:
        return TrashSelection::snippet(entry.object->objectID());
    case RowKind::header:
        break;
    }
    return std::nullopt;
}

int TrashListModel::rowOf(const TrashSelection& item) const
{
    for (int row = 0; row < int(m_rows.size()); ++row)
        if (itemAt(row) == item)
            return row;
    return -1;
}

TrashListModel::RowKind TrashListModel::kindAt(int row) const
{
    return m_rows.at(std::size_t(row)).kind;
}

int TrashListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

Qt::ItemFlags TrashListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return Qt::NoItemFlags;
    if (m_rows[std::size_t(index.row())].kind == RowKind::header)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QVariant TrashListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const Row& row = m_rows[std::size_t(index.row())];
    if (role == RowKindRole)
        return int(row.kind);
    if (row.kind == RowKind::header)
        return role == Qt::DisplayRole ? QVariant(row.header) : QVariant();

    const QPalette palette = QApplication::palette();
    if (row.kind == RowKind::category) {
        const auto* category = static_cast<const CategoryEntity*>(row.object);
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return DeleteConfirmationText::categoryDisplayName(category->name());
        case DetailTextRole: {
            const auto count = qsizetype(TrashActions::snippetsInTrash(*category).size());
            return count > 0 ? TrashText::snippetCount(count) : QString();
        }
        case DotColorRole:
            return CategoryColors::color(category->colorHex(), palette);
        case TrashedAtRole:
            return category->trashedAt() ? QVariant(*category->trashedAt()) : QVariant();
        }
        return {};
    }

    const auto* snippet = static_cast<const SnippetEntity*>(row.object);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return snippet->displayTitle();
    case DetailTextRole:
        return snippet->abbreviation().value_or(QString());
    case CategoryNameRole:
        if (const CategoryEntity* category = snippet->category())
            return DeleteConfirmationText::categoryDisplayName(category->name());
        return {};
    case DotColorRole:
        if (const CategoryEntity* category = snippet->category())
            return CategoryColors::color(category->colorHex(), palette);
        return {};
    case TrashedAtRole:
        return snippet->trashedAt() ? QVariant(*snippet->trashedAt()) : QVariant();
    }
    return {};
}

} // namespace quillmark
