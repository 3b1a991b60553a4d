#pragma once

#include "Store/ManagedObject.h"

#include <QJsonValue>
#include <QString>

#include <optional>
#include <vector>

namespace quillmark {

// The fields the sync folder carries for each entity: every stored attribute except `id`, which
// is the record's identity, and for a snippet its category, carried as the category's `id`.
// Values travel in one canonical JSON form per field type; reading that form back checks the type
// strictly, since it comes from another device.
class SyncSchema {
public:
    enum class FieldType { Text, Date, Bytes, Boolean, Integer32, CategoryReference };

    struct Field {
        QString name;
        FieldType type;
        int attribute; // the entity's stored attribute index; -1 for the category reference
    };

    static const std::vector<Field>& fields(EntityKind entity);
    static std::optional<int> fieldIndex(EntityKind entity, const QString& name);
    // The attribute index of `id`.
    static int idAttribute(EntityKind entity);
    // The index of the category reference among a snippet's fields.
    static int categoryField();
    // The index of `trashedAt` among the entity's fields.
    static int trashField(EntityKind entity = EntityKind::Snippet);

    static QString entityName(EntityKind entity);
    static std::optional<EntityKind> entityKind(const QString& name);

    // A column value in its canonical form (the category reference is given as the id text).
    static QJsonValue encode(FieldType type, const StoreValue& value);
    // The column value for a canonical value, or none when the value is not of the field's type.
    static std::optional<StoreValue> decode(FieldType type, const QJsonValue& value);
    // The integer a JSON number holds exactly, when it is one within [low, high].
    static std::optional<qint64> exactInteger(const QJsonValue& value, double low, double high);
    // A fingerprint of a canonical value, stable across runs and versions.
    static quint64 fingerprint(const QJsonValue& value);
};

} // namespace quillmark
