#include "Store/DataModel.h"

#include "Store/CategoryEntity.h"
#include "Store/SnippetEntity.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <map>

// The resource lives in a static library, so it has to be registered by hand before first use.
static void registerStoreResources()
{
    Q_INIT_RESOURCE(Quillmark);
}

namespace quillmark {

namespace {

std::optional<AttributeType> attributeType(const QString& text)
{
    static const std::map<QString, AttributeType> types = {
        {QStringLiteral("string"), AttributeType::String},   {QStringLiteral("date"), AttributeType::Date},
        {QStringLiteral("binary"), AttributeType::Binary},   {QStringLiteral("uuid"), AttributeType::Uuid},
        {QStringLiteral("boolean"), AttributeType::Boolean}, {QStringLiteral("integer32"), AttributeType::Integer32},
    };
    const auto it = types.find(text);
    if (it == types.end())
        return std::nullopt;
    return it->second;
}

struct Expected {
    QString entity;
    std::vector<std::pair<QString, AttributeType>> attributes;
    QString toOne; // the to-one relationship stored as a column, if any
};

std::vector<Expected> expectedEntities()
{
    using A = AttributeType;
    const auto& s = SnippetEntity::storedAttributeNames();
    const auto& c = CategoryEntity::storedAttributeNames();
    const A snippetTypes[] = {A::String, A::String, A::Date, A::String, A::Binary, A::Uuid,
                              A::Boolean, A::Boolean, A::String, A::Date, A::Date};
    const A categoryTypes[] = {A::String, A::Date, A::Uuid, A::String, A::Integer32, A::Date, A::Date};
    Expected snippet{SnippetEntity::entityName(), {}, QStringLiteral("category")};
    for (qsizetype i = 0; i < s.size(); ++i)
        snippet.attributes.emplace_back(s[i], snippetTypes[i]);
    Expected category{CategoryEntity::entityName(), {}, QString()};
    for (qsizetype i = 0; i < c.size(); ++i)
        category.attributes.emplace_back(c[i], categoryTypes[i]);
    return {snippet, category};
}

bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

QString DataModel::defaultResourcePath()
{
    return QStringLiteral(":/Quillmark/Quillmark.momd");
}

const AttributeDescription* EntityDescription::attribute(const QString& attributeName) const
{
    for (const auto& a : attributes)
        if (a.name == attributeName)
            return &a;
    return nullptr;
}

const RelationshipDescription* EntityDescription::relationship(const QString& relationshipName) const
{
    for (const auto& r : relationships)
        if (r.name == relationshipName)
            return &r;
    return nullptr;
}

const EntityDescription* DataModel::entity(const QString& entityName) const
{
    for (const auto& e : m_entities)
        if (e.name == entityName)
            return &e;
    return nullptr;
}

std::optional<DataModel> DataModel::load(const QString& resourcePath, QString* error)
{
    static const bool registered = (registerStoreResources(), true);
    Q_UNUSED(registered);

    QFile file(resourcePath);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(error, QStringLiteral("cannot read %1").arg(resourcePath));
        return std::nullopt;
    }
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        fail(error, QStringLiteral("%1 is not a model: %2").arg(resourcePath, parseError.errorString()));
        return std::nullopt;
    }
    const QJsonObject root = document.object();
    DataModel model;
    model.m_name = root.value(QStringLiteral("name")).toString();
    model.m_version = root.value(QStringLiteral("version")).toInt();
    for (const auto& entityValue : root.value(QStringLiteral("entities")).toArray()) {
        const QJsonObject entityObject = entityValue.toObject();
        EntityDescription entity;
        entity.name = entityObject.value(QStringLiteral("name")).toString();
        for (const auto& attributeValue : entityObject.value(QStringLiteral("attributes")).toArray()) {
            const QJsonObject a = attributeValue.toObject();
            const auto type = attributeType(a.value(QStringLiteral("type")).toString());
            if (!type) {
                fail(error, QStringLiteral("unknown attribute type in %1").arg(entity.name));
                return std::nullopt;
            }
            entity.attributes.push_back({a.value(QStringLiteral("name")).toString(), *type,
                                         a.value(QStringLiteral("optional")).toBool(true),
                                         a.value(QStringLiteral("default")).toInteger()});
        }
        for (const auto& relationshipValue : entityObject.value(QStringLiteral("relationships")).toArray()) {
            const QJsonObject r = relationshipValue.toObject();
            entity.relationships.push_back({r.value(QStringLiteral("name")).toString(),
                                            r.value(QStringLiteral("destination")).toString(),
                                            r.value(QStringLiteral("toMany")).toBool(),
                                            r.value(QStringLiteral("inverse")).toString()});
        }
        model.m_entities.push_back(std::move(entity));
    }

    for (const auto& expected : expectedEntities()) {
        const EntityDescription* entity = model.entity(expected.entity);
        if (!entity) {
            fail(error, QStringLiteral("the model has no entity %1").arg(expected.entity));
            return std::nullopt;
        }
        for (const auto& [name, type] : expected.attributes) {
            const AttributeDescription* attribute = entity->attribute(name);
            if (!attribute || attribute->type != type) {
                fail(error, QStringLiteral("the model lacks %1.%2").arg(expected.entity, name));
                return std::nullopt;
            }
        }
        if (!expected.toOne.isEmpty()) {
            const RelationshipDescription* relationship = entity->relationship(expected.toOne);
            if (!relationship || relationship->toMany) {
                fail(error, QStringLiteral("the model lacks %1.%2").arg(expected.entity, expected.toOne));
                return std::nullopt;
            }
        }
    }
    return model;
}

} // namespace quillmark
