#pragma once

#include "Store/ObjectID.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <variant>

namespace quillmark {

class ViewContext;

// One column value as the store holds it: NULL, an integer (also booleans and points in time, as
// milliseconds since the epoch), a real, a text (also UUIDs) or bytes.
using StoreValue = std::variant<std::monostate, qint64, double, QString, QByteArray>;

// Base of the stored entities. Objects are created, owned and handed out by their ViewContext:
// there is one object per stored row, shared by every fetch result and relationship, and a pointer
// to it stays valid for the life of the context, also after the object is deleted.
// Main thread only, like the context.
class ManagedObject : public QObject {
    Q_OBJECT
public:
    ObjectID objectID() const { return m_objectID; }
    EntityKind entity() const { return m_objectID.entity(); }
    ViewContext* managedObjectContext() const { return m_context; }

    // Inserted into the context and not saved yet.
    bool isInserted() const { return m_inserted; }
    // Holds attribute or relationship writes that are not saved yet.
    bool isUpdated() const { return m_changedMask != 0; }
    // Deleted from the context (saved or not). A deleted object is no longer fetched or looked up.
    bool isDeleted() const { return m_deleted; }
    bool hasChanges() const { return !m_deleted ? (m_inserted || isUpdated()) : m_rowKey != 0; }

signals:
    // After every write of an attribute or relationship, and after a merge or refresh changed a
    // value. Views that show the object redraw on it.
    void changed();

protected:
    ManagedObject(ViewContext* context, ObjectID objectID);

    // Records a write of the attribute with the given index (bit position); every write counts,
    // also one that stores the value already held.
    void didChange(int attributeIndex);

    // The stored (column) attributes, in the order of the entity's attribute names.
    virtual StoreValue storedValue(int attributeIndex) const = 0;
    virtual void setStoredValue(int attributeIndex, const StoreValue& value) = 0;

private:
    friend class ViewContext;

    ViewContext* m_context;
    ObjectID m_objectID;
    qint64 m_rowKey = 0; // the row in the store, 0 until the first successful save
    bool m_inserted = false;
    bool m_deleted = false;
    std::uint32_t m_changedMask = 0;
};

} // namespace quillmark
