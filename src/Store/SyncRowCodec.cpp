#include "Store/SyncRowCodec.h"

#include "Store/CategoryEntity.h"
#include "Store/SnippetEntity.h"
#include "Store/StoreRowIndex.h"

namespace quillmark {

QJsonValue SyncRowCodec::value(EntityKind entity, const SqliteStore::Row& row, int field,
                               const MirrorState::RecordState* state) const
{
    const auto& schema = SyncSchema::fields(entity)[static_cast<size_t>(field)];
    if (schema.type != SyncSchema::FieldType::CategoryReference)
        return SyncSchema::encode(schema.type, row.values[static_cast<size_t>(schema.attribute)]);
    if (const auto* key = std::get_if<qint64>(&row.toOne)) {
        if (const auto id = m_index.id(EntityKind::Category, *key))
            return id->toString(QUuid::WithoutBraces);
    }
    // No category row: the one named last stands while it is absent here.
    if (state && !state->categoryReference.isEmpty()
        && !m_index.key(EntityKind::Category, QUuid::fromString(state->categoryReference)))
        return state->categoryReference;
    return QJsonValue::Null;
}

void SyncRowCodec::assign(EntityKind entity, SqliteStore::Row& row, int field, const QJsonValue& value) const
{
    const auto& schema = SyncSchema::fields(entity)[static_cast<size_t>(field)];
    if (schema.type != SyncSchema::FieldType::CategoryReference) {
        row.values[static_cast<size_t>(schema.attribute)] = SyncSchema::decode(schema.type, value).value_or(StoreValue{});
        return;
    }
    row.toOne = StoreValue{};
    if (value.isString()) {
        if (const auto key = m_index.key(EntityKind::Category, QUuid::fromString(value.toString())))
            row.toOne = *key;
    }
}

SqliteStore::Row SyncRowCodec::newRow(EntityKind entity, const QUuid& id)
{
    SqliteStore::Row row;
    if (entity == EntityKind::Snippet) {
        row.values.assign(SnippetEntity::StoredAttributeCount, StoreValue{});
        row.values[SnippetEntity::IsCodeSnippet] = qint64(0);
        row.values[SnippetEntity::IsRichText] = qint64(0);
    } else {
        row.values.assign(CategoryEntity::StoredAttributeCount, StoreValue{});
        row.values[CategoryEntity::SortOrder] = qint64(0);
    }
    row.values[static_cast<size_t>(SyncSchema::idAttribute(entity))] = id.toString(QUuid::WithoutBraces);
    return row;
}

} // namespace quillmark
