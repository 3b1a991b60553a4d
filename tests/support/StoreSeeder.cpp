#include "support/StoreSeeder.h"

#include "Store/ViewContext.h"

#include <QUuid>

namespace quillmark::test {

CategoryEntity* StoreSeeder::category(const std::optional<QString>& name, const std::optional<QString>& colorHex)
{
    m_clock.advance(60'000);
    ViewContext& context = m_persistence.viewContext();
    CategoryEntity* category = context.insertCategory();
    category->setId(QUuid::createUuid());
    category->setName(name);
    category->setColorHex(colorHex);
    category->setSortOrder(qint32(context.count(CategoryEntity::fetchRequest())) - 1);
    category->setCreatedAt(m_clock.now());
    category->setUpdatedAt(m_clock.now());
    m_persistence.save();
    return category;
}

SnippetEntity* StoreSeeder::snippet(const std::optional<QString>& title, const std::optional<QString>& abbreviation,
                                    const std::optional<QString>& text, CategoryEntity* category)
{
    m_clock.advance(60'000);
    SnippetEntity* snippet = m_persistence.viewContext().insertSnippet();
    snippet->setId(QUuid::createUuid());
    snippet->setTitle(title);
    snippet->setAbbreviation(abbreviation);
    snippet->setExpandedText(text);
    snippet->setCategory(category);
    snippet->setCreatedAt(m_clock.now());
    snippet->setUpdatedAt(m_clock.now());
    m_persistence.save();
    return snippet;
}

} // namespace quillmark::test
