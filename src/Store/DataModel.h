#pragma once

#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

namespace quillmark {

enum class AttributeType { String, Date, Binary, Uuid, Boolean, Integer32 };

struct AttributeDescription {
    QString name;
    AttributeType type = AttributeType::String;
    bool optional = true;
    qint64 defaultValue = 0; // for the non-optional numbers and Booleans
};

struct RelationshipDescription {
    QString name;
    QString destination;
    bool toMany = false;
    QString inverse;
};

struct EntityDescription {
    QString name;
    std::vector<AttributeDescription> attributes;
    std::vector<RelationshipDescription> relationships;

    const AttributeDescription* attribute(const QString& attributeName) const;
    const RelationshipDescription* relationship(const QString& relationshipName) const;
};

// The managed-object model: the entities, their attributes and relationships, read from the
// compiled-in resource "Quillmark". The store's tables are created and migrated from it.
class DataModel {
public:
    // The compiled-in model of this build.
    static QString defaultResourcePath();

    // None when the resource is missing, cannot be parsed, or does not declare every attribute and
    // relationship the entity classes store (with the type they store it as).
    static std::optional<DataModel> load(const QString& resourcePath, QString* error = nullptr);

    const QString& name() const { return m_name; }
    int version() const { return m_version; }
    const std::vector<EntityDescription>& entities() const { return m_entities; }
    const EntityDescription* entity(const QString& entityName) const;

private:
    QString m_name;
    int m_version = 0;
    std::vector<EntityDescription> m_entities;
};

} // namespace quillmark
