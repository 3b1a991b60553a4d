#include "Store/CategoryEntity.h"

#include "Store/SnippetEntity.h"
#include "Store/StoreValues.h"

#include <QStringList>

#include <algorithm>

namespace quillmark {

const QStringList& CategoryEntity::storedAttributeNames()
{
    static const QStringList names = {
        QStringLiteral("colorHex"),  QStringLiteral("createdAt"), QStringLiteral("id"),       QStringLiteral("name"),
        QStringLiteral("sortOrder"), QStringLiteral("trashedAt"), QStringLiteral("updatedAt"),
    };
    return names;
}

void CategoryEntity::setColorHex(std::optional<QString> value)
{
    m_colorHex = std::move(value);
    didChange(ColorHex);
}

void CategoryEntity::setCreatedAt(std::optional<QDateTime> value)
{
    m_createdAt = std::move(value);
    didChange(CreatedAt);
}

void CategoryEntity::setId(std::optional<QUuid> value)
{
    m_id = std::move(value);
    didChange(Id);
}

void CategoryEntity::setName(std::optional<QString> value)
{
    m_name = std::move(value);
    didChange(Name);
}

void CategoryEntity::setSortOrder(qint32 value)
{
    m_sortOrder = value;
    didChange(SortOrder);
}

void CategoryEntity::setTrashedAt(std::optional<QDateTime> value)
{
    m_trashedAt = std::move(value);
    didChange(TrashedAt);
}

void CategoryEntity::setUpdatedAt(std::optional<QDateTime> value)
{
    m_updatedAt = std::move(value);
    didChange(UpdatedAt);
}

void CategoryEntity::addSnippet(SnippetEntity* snippet)
{
    if (snippet)
        snippet->setCategory(this);
}

void CategoryEntity::removeSnippet(SnippetEntity* snippet)
{
    if (snippet && snippet->category() == this)
        snippet->setCategory(nullptr);
}

std::vector<SnippetEntity*> CategoryEntity::sortedSnippets() const
{
    std::vector<SnippetEntity*> result = m_snippets;
    // Newest first; a snippet without a creation date counts as created at the most distant past.
    std::stable_sort(result.begin(), result.end(), [](const SnippetEntity* a, const SnippetEntity* b) {
        const auto& ca = a->createdAt();
        const auto& cb = b->createdAt();
        if (!cb)
            return bool(ca);
        if (!ca)
            return false;
        return *ca > *cb;
    });
    return result;
}

std::vector<SnippetEntity*> CategoryEntity::activeSnippets() const
{
    std::vector<SnippetEntity*> result = sortedSnippets();
    std::erase_if(result, [](const SnippetEntity* s) { return s->trashedAt().has_value(); });
    return result;
}

StoreValue CategoryEntity::storedValue(int attributeIndex) const
{
    using namespace storevalues;
    switch (attributeIndex) {
    case ColorHex: return from(m_colorHex);
    case CreatedAt: return from(m_createdAt);
    case Id: return from(m_id);
    case Name: return from(m_name);
    case SortOrder: return from(m_sortOrder);
    case TrashedAt: return from(m_trashedAt);
    case UpdatedAt: return from(m_updatedAt);
    default: return {};
    }
}

void CategoryEntity::setStoredValue(int attributeIndex, const StoreValue& value)
{
    using namespace storevalues;
    switch (attributeIndex) {
    case ColorHex: m_colorHex = toText(value); break;
    case CreatedAt: m_createdAt = toDate(value); break;
    case Id: m_id = toUuid(value); break;
    case Name: m_name = toText(value); break;
    case SortOrder: m_sortOrder = static_cast<qint32>(std::clamp<qint64>(toInteger(value), INT32_MIN, INT32_MAX)); break;
    case TrashedAt: m_trashedAt = toDate(value); break;
    case UpdatedAt: m_updatedAt = toDate(value); break;
    default: break;
    }
}

} // namespace quillmark
