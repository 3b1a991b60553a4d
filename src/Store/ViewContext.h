#pragma once

#include "Store/CategoryEntity.h"
#include "Store/FetchRequest.h"
#include "Store/ManagedObject.h"
#include "Store/SnippetEntity.h"
#include "Store/StoreError.h"
#include "Store/StoreOpenFailure.h"

#include <QObject>
#include <QString>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quillmark {

class Clock;
class DataModel;
class SqliteStore;

// The objects one change touched, as reported by ViewContext::didSave and objectsDidChange.
struct ObjectChanges {
    std::vector<ManagedObject*> inserted;
    std::vector<ManagedObject*> updated;
    std::vector<ManagedObject*> deleted;
    // Objects whose values a refresh or a merge of outside changes replaced.
    std::vector<ManagedObject*> refreshed;

    bool isEmpty() const { return inserted.empty() && updated.empty() && deleted.empty() && refreshed.empty(); }
};

// Rows that another writer of the store file (the mirror's imports) has changed, by row key.
struct StoreChanges {
    struct RowRef {
        EntityKind entity;
        qint64 key;
    };
    std::vector<RowRef> insertedOrUpdated;
    std::vector<RowRef> deleted;
};

// The in-memory object graph of the snippet library, loaded whole from the store file and written
// back by save. One object per row, shared by every fetch and relationship; fetches and counts see
// unsaved inserts, changes and deletes. Belongs to the main thread: other threads hand their work
// over with perform / performAndWait.
class ViewContext final : public QObject {
    Q_OBJECT
public:
    // `clock` is the source of "now" for what entities stamp themselves (SnippetEntity::setRichText).
    explicit ViewContext(const Clock& clock, QObject* parent = nullptr);
    ~ViewContext() override;

    // Loads every object of the store file at `path`. On failure the context stays empty and
    // usable in memory, the reason is kept in loadError() and openFailure(), and every save with
    // changes fails. A context whose store could not be opened may be opened again (on another
    // file at the same path): the objects it loads then are reported as refreshed, and the objects
    // inserted meanwhile stay pending for the next save.
    bool open(const QString& path, const DataModel& model);
    bool isStoreLoaded() const { return m_store != nullptr; }
    // Lets go of the store file (and the lock that keeps a second instance out). The objects stay
    // in memory; later saves with changes fail.
    void close();
    const std::optional<StoreError>& loadError() const { return m_loadError; }
    const std::optional<StoreOpenFailure>& openFailure() const { return m_openFailure; }
    QString storePath() const;

    QString name() const { return QStringLiteral("viewContext"); }

    const Clock& clock() const { return m_clock; }

    // New, empty objects (no attribute set) inserted into the context.
    SnippetEntity* insertSnippet();
    CategoryEntity* insertCategory();
    template <class Entity>
    Entity* insertNewObject();

    // Deletes the object from the context at once: it leaves every fetch and relationship
    // (delete rule nullify: a deleted category's snippets are left without a category, never
    // deleted with it). The row goes with the next save.
    void deleteObject(ManagedObject* object);

    // The registered object with this identifier, or none when it was deleted or never existed.
    ManagedObject* existingObject(const ObjectID& id) const;
    template <class Entity>
    Entity* existingObject(const ObjectID& id) const
    {
        if (id.entity() != Entity::kind)
            return nullptr;
        return static_cast<Entity*>(existingObject(id));
    }

    bool hasChanges() const
    {
        return !m_insertedObjects.empty() || !m_updatedObjects.empty() || !m_deletedObjects.empty();
    }

    template <class Entity>
    std::vector<Entity*> fetch(const FetchRequest<Entity>& request) const;
    template <class Entity>
    qsizetype count(const FetchRequest<Entity>& request) const;

    // Writes every pending insert, change and delete in one transaction. On success the context
    // has no changes and didSave is emitted; on failure nothing is written, every change stays
    // pending for the next save and the error is returned. A save without changes does nothing.
    std::optional<StoreError> save();

    // Re-reads every object from the store. Values written in memory and not saved yet win,
    // attribute by attribute; rows that are gone from the store leave the context.
    void refreshAllObjects();
    // The same for the given rows only: how the mirror's imports reach the context.
    void mergeChangesFromStore(const StoreChanges& changes);

    // Runs `work` on the context's thread: later on its event loop (perform), or at once and
    // waiting for it (performAndWait; inline when called on that thread already).
    void perform(std::function<void()> work);
    void performAndWait(const std::function<void()>& work);

    // Emits the coalesced objectsDidChange now instead of on the next event-loop turn.
    void processPendingChanges();

signals:
    // Once per event-loop turn in which objects were inserted, changed, deleted, refreshed or
    // merged, with every object touched in that turn.
    void objectsDidChange(const quillmark::ObjectChanges& changes);
    // After each successful save, with what it wrote.
    void didSave(const quillmark::ObjectChanges& changes);

private:
    friend class ManagedObject;
    friend class SnippetEntity;

    enum class Touch : std::uint8_t { Inserted = 1, Updated = 2, Deleted = 4, Refreshed = 8 };

    template <class Entity>
    const std::vector<Entity*>& registered() const;

    ObjectID nextID(EntityKind entity) { return ObjectID(entity, ++m_lastSerial); }
    void registerObject(std::unique_ptr<ManagedObject> object);
    void unregister(ManagedObject* object);
    void objectDidChange(ManagedObject* object);
    void touch(ManagedObject* object, Touch how);
    StoreError unavailableError() const;
    struct Reconciled;
    void reconcile(EntityKind entity, const std::vector<qint64>* keys, const std::vector<qint64>& deletedKeys, bool dropMissing,
                   Reconciled& result);
    void applyReconciled(Reconciled& result);
    void removeMergedObject(ManagedObject* object);

    std::unique_ptr<SqliteStore> m_store;
    const Clock& m_clock;
    std::optional<StoreError> m_loadError;
    std::optional<StoreOpenFailure> m_openFailure;
    bool m_openAttempted = false;
    std::vector<std::unique_ptr<ManagedObject>> m_owned;
    std::unordered_map<ObjectID, ManagedObject*> m_registered;
    std::vector<SnippetEntity*> m_snippets;
    std::vector<CategoryEntity*> m_categories;
    std::unordered_map<qint64, SnippetEntity*> m_snippetsByKey;
    std::unordered_map<qint64, CategoryEntity*> m_categoriesByKey;
    std::unordered_set<ManagedObject*> m_insertedObjects;
    std::unordered_set<ManagedObject*> m_updatedObjects;
    std::unordered_set<ManagedObject*> m_deletedObjects; // deleted, row not yet removed
    std::vector<ManagedObject*> m_touchOrder;
    std::unordered_map<ManagedObject*, std::uint8_t> m_touched;
    bool m_notificationScheduled = false;
    std::uint64_t m_lastSerial = 0;
};

template <>
inline const std::vector<SnippetEntity*>& ViewContext::registered<SnippetEntity>() const
{
    return m_snippets;
}

template <>
inline const std::vector<CategoryEntity*>& ViewContext::registered<CategoryEntity>() const
{
    return m_categories;
}

template <class Entity>
Entity* ViewContext::insertNewObject()
{
    if constexpr (Entity::kind == EntityKind::Snippet)
        return insertSnippet();
    else
        return insertCategory();
}

template <class Entity>
std::vector<Entity*> ViewContext::fetch(const FetchRequest<Entity>& request) const
{
    std::vector<Entity*> results;
    const auto& all = registered<Entity>();
    if (request.predicate) {
        for (Entity* object : all)
            if (request.predicate(*object))
                results.push_back(object);
    } else {
        results = all;
    }
    const auto& sorts = request.sortDescriptors;
    const bool numeric = !sorts.empty() && std::all_of(sorts.begin(), sorts.end(), [](const auto& sort) { return bool(sort.number); });
    if (numeric) {
        // Each object's keys are read once; the sort then compares numbers.
        const std::size_t width = sorts.size();
        std::vector<qint64> keys(results.size() * width);
        for (std::size_t i = 0; i < results.size(); ++i) {
            for (std::size_t k = 0; k < width; ++k)
                keys[i * width + k] = sorts[k].number(*results[i]);
        }
        std::vector<std::uint32_t> order(results.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = std::uint32_t(i);
        std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            for (std::size_t k = 0; k < width; ++k) {
                const qint64 x = keys[a * width + k];
                const qint64 y = keys[b * width + k];
                if (x != y)
                    return sorts[k].ascending ? x < y : x > y;
            }
            return false;
        });
        std::vector<Entity*> sorted(results.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            sorted[i] = results[order[i]];
        results = std::move(sorted);
    } else if (!sorts.empty()) {
        std::stable_sort(results.begin(), results.end(), [&](const Entity* a, const Entity* b) {
            for (const auto& sort : request.sortDescriptors) {
                const int order = sort.compare(*a, *b);
                if (order != 0)
                    return sort.ascending ? order < 0 : order > 0;
            }
            return false;
        });
    }
    if (request.fetchLimit > 0 && static_cast<qsizetype>(results.size()) > request.fetchLimit)
        results.resize(static_cast<size_t>(request.fetchLimit));
    return results;
}

template <class Entity>
qsizetype ViewContext::count(const FetchRequest<Entity>& request) const
{
    const auto& all = registered<Entity>();
    qsizetype n = request.predicate ? std::count_if(all.begin(), all.end(), [&](const Entity* o) { return request.predicate(*o); })
                                    : static_cast<qsizetype>(all.size());
    if (request.fetchLimit > 0)
        n = std::min(n, request.fetchLimit);
    return n;
}

} // namespace quillmark

Q_DECLARE_METATYPE(quillmark::ObjectChanges)
