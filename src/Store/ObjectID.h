#pragma once

#include <QHashFunctions>
#include <QMetaType>
#include <QString>

#include <compare>
#include <cstdint>
#include <functional>

namespace quillmark {

enum class EntityKind : std::uint8_t { Snippet = 0, Category = 1 };

// The identity of one stored object within this process. It tells the entity apart, never
// changes (not even when the object is first saved) and stays a valid value after the object is
// deleted: the context's lookup then answers none. A default-constructed identifier names nothing.
class ObjectID {
public:
    ObjectID() = default;
    ObjectID(EntityKind entity, std::uint64_t serial) : m_entity(entity), m_serial(serial) {}

    bool isNull() const { return m_serial == 0; }
    EntityKind entity() const { return m_entity; }
    QString entityName() const;
    std::uint64_t serial() const { return m_serial; }

    // A readable form for logs, e.g. "SnippetEntity/12".
    QString toString() const;

    friend bool operator==(const ObjectID&, const ObjectID&) = default;
    friend auto operator<=>(const ObjectID&, const ObjectID&) = default;

private:
    EntityKind m_entity = EntityKind::Snippet;
    std::uint64_t m_serial = 0;
};

inline size_t qHash(const ObjectID& id, size_t seed = 0)
{
    return qHashMulti(seed, static_cast<int>(id.entity()), static_cast<quint64>(id.serial()));
}

} // namespace quillmark

template <>
struct std::hash<quillmark::ObjectID> {
    size_t operator()(const quillmark::ObjectID& id) const noexcept { return quillmark::qHash(id); }
};

Q_DECLARE_METATYPE(quillmark::ObjectID)
