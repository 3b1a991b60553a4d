#pragma once

#include "Store/FetchRequest.h"
#include "Store/ManagedObject.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace quillmark {

class SnippetEntity;

// One colour-coded category grouping snippets. Created with ViewContext::insertCategory (or
// PersistenceController::createCategory).
class CategoryEntity final : public ManagedObject {
    Q_OBJECT
public:
    static constexpr EntityKind kind = EntityKind::Category;
    static QString entityName() { return QStringLiteral("CategoryEntity"); }

    enum Attribute {
        ColorHex, CreatedAt, Id, Name, SortOrder, TrashedAt, UpdatedAt, StoredAttributeCount,
        Snippets = StoredAttributeCount
    };
    static const QStringList& storedAttributeNames();

    const std::optional<QString>& colorHex() const { return m_colorHex; }
    void setColorHex(std::optional<QString> value);
    const std::optional<QDateTime>& createdAt() const { return m_createdAt; }
    void setCreatedAt(std::optional<QDateTime> value);
    const std::optional<QUuid>& id() const { return m_id; }
    void setId(std::optional<QUuid> value);
    const std::optional<QString>& name() const { return m_name; }
    void setName(std::optional<QString> value);
    qint32 sortOrder() const { return m_sortOrder; }
    void setSortOrder(qint32 value);
    const std::optional<QDateTime>& trashedAt() const { return m_trashedAt; }
    void setTrashedAt(std::optional<QDateTime> value);
    const std::optional<QDateTime>& updatedAt() const { return m_updatedAt; }
    void setUpdatedAt(std::optional<QDateTime> value);

    // Every snippet whose category is this one, live and trashed, in no defined order. Kept by
    // SnippetEntity::setCategory and by deletes (a deleted snippet leaves it at once).
    const std::vector<SnippetEntity*>& snippets() const { return m_snippets; }
    void addSnippet(SnippetEntity* snippet);
    void removeSnippet(SnippetEntity* snippet);

    // The live snippets (no trashedAt), newest createdAt first; a snippet without createdAt last.
    std::vector<SnippetEntity*> activeSnippets() const;
    // All snippets, live and trashed, in the same order.
    std::vector<SnippetEntity*> sortedSnippets() const;

    static FetchRequest<CategoryEntity> fetchRequest() { return {}; }

protected:
    StoreValue storedValue(int attributeIndex) const override;
    void setStoredValue(int attributeIndex, const StoreValue& value) override;

private:
    friend class ViewContext;
    friend class SnippetEntity;
    CategoryEntity(ViewContext* context, ObjectID objectID) : ManagedObject(context, objectID) {}

    std::optional<QString> m_colorHex;
    std::optional<QDateTime> m_createdAt;
    std::optional<QUuid> m_id;
    std::optional<QString> m_name;
    qint32 m_sortOrder = 0;
    std::optional<QDateTime> m_trashedAt;
    std::optional<QDateTime> m_updatedAt;
    std::vector<SnippetEntity*> m_snippets;
};

} // namespace quillmark
