#include "Store/ViewContext.h"

#include "Foundation/Clock.h"
#include "Foundation/Logging.h"
#include "Store/DataModel.h"
#include "Store/SqliteStore.h"

#include <QMetaObject>
#include <QThread>

#include <unordered_map>

QUILLMARK_LOGGING_CATEGORY(lcViewContext, "quillmark.store.context")

namespace quillmark {

namespace {

std::uint32_t bit(int index)
{
    return std::uint32_t{1} << index;
}

} // namespace

struct ViewContext::Reconciled {
    std::vector<ManagedObject*> inserted;
    std::vector<ManagedObject*> refreshed;
    std::vector<ManagedObject*> removed;
};

ViewContext::ViewContext(const Clock& clock, QObject* parent) : QObject(parent), m_clock(clock) {}

ViewContext::~ViewContext()
{
    // Objects point at each other; clear the links before they go so none is seen half-destroyed.
    for (auto* category : m_categories)
        category->m_snippets.clear();
    for (auto* snippet : m_snippets)
        snippet->m_category = nullptr;
    m_owned.clear();
}

QString ViewContext::storePath() const
{
    return m_store ? m_store->path() : QString();
}

void ViewContext::close()
{
    m_store.reset();
}

bool ViewContext::open(const QString& path, const DataModel& model)
{
    Q_ASSERT(!m_store);
    const bool reopening = m_openAttempted;
    m_openAttempted = true;
    StoreError error;
    StoreOpenFailure failure;
    auto store = SqliteStore::open(path, model, error, &failure);
    if (!store) {
        m_loadError = error;
        m_openFailure = failure;
        return false;
    }
    auto categoryRows = store->fetchRows(EntityKind::Category);
    auto snippetRows = categoryRows ? store->fetchRows(EntityKind::Snippet) : std::nullopt;
    if (!categoryRows || !snippetRows) {
        m_loadError = StoreError(StoreError::storeDomain, StoreError::storeUnavailable,
                                 QStringLiteral("The snippet library at “%1” could not be read: %2").arg(path, store->lastError()));
        m_openFailure = StoreOpenFailure{SqliteStore::reasonFor(store->lastErrorCode()), path, store->lastError()};
        return false;
    }
    m_store = std::move(store);
    m_loadError.reset();
    m_openFailure.reset();

    std::vector<ManagedObject*> loaded;
    for (auto& row : *categoryRows) {
        std::unique_ptr<CategoryEntity> category(new CategoryEntity(this, nextID(EntityKind::Category)));
        for (int i = 0; i < CategoryEntity::StoredAttributeCount; ++i)
            category->setStoredValue(i, row.values[static_cast<size_t>(i)]);
        category->m_rowKey = row.key;
        m_categoriesByKey[row.key] = category.get();
        m_categories.push_back(category.get());
        loaded.push_back(category.get());
        registerObject(std::move(category));
    }
    for (auto& row : *snippetRows) {
        std::unique_ptr<SnippetEntity> snippet(new SnippetEntity(this, nextID(EntityKind::Snippet)));
        for (int i = 0; i < SnippetEntity::StoredAttributeCount; ++i)
            snippet->setStoredValue(i, row.values[static_cast<size_t>(i)]);
        snippet->m_rowKey = row.key;
        if (const auto* key = std::get_if<qint64>(&row.toOne)) {
            const auto it = m_categoriesByKey.find(*key);
            if (it != m_categoriesByKey.end()) {
                snippet->m_category = it->second;
                it->second->m_snippets.push_back(snippet.get());
            }
        }
        m_snippetsByKey[row.key] = snippet.get();
        m_snippets.push_back(snippet.get());
        loaded.push_back(snippet.get());
        registerObject(std::move(snippet));
    }
    // Those who watch the context since the first attempt learn of what this one brought.
    if (reopening)
        for (ManagedObject* object : loaded)
            touch(object, Touch::Refreshed);
    return true;
}

void ViewContext::registerObject(std::unique_ptr<ManagedObject> object)
{
    m_registered[object->objectID()] = object.get();
    m_owned.push_back(std::move(object));
}

SnippetEntity* ViewContext::insertSnippet()
{
    Q_ASSERT(QThread::currentThread() == thread());
    std::unique_ptr<SnippetEntity> snippet(new SnippetEntity(this, nextID(EntityKind::Snippet)));
    SnippetEntity* raw = snippet.get();
    raw->m_inserted = true;
    m_snippets.push_back(raw);
    registerObject(std::move(snippet));
    m_insertedObjects.insert(raw);
    touch(raw, Touch::Inserted);
    return raw;
}

CategoryEntity* ViewContext::insertCategory()
{
    Q_ASSERT(QThread::currentThread() == thread());
    std::unique_ptr<CategoryEntity> category(new CategoryEntity(this, nextID(EntityKind::Category)));
    CategoryEntity* raw = category.get();
    raw->m_inserted = true;
    m_categories.push_back(raw);
    registerObject(std::move(category));
    m_insertedObjects.insert(raw);
    touch(raw, Touch::Inserted);
    return raw;
}

ManagedObject* ViewContext::existingObject(const ObjectID& id) const
{
    const auto it = m_registered.find(id);
    return it == m_registered.end() ? nullptr : it->second;
}

void ViewContext::unregister(ManagedObject* object)
{
    m_registered.erase(object->objectID());
    if (object->entity() == EntityKind::Snippet)
        std::erase(m_snippets, static_cast<SnippetEntity*>(object));
    else
        std::erase(m_categories, static_cast<CategoryEntity*>(object));
}

void ViewContext::deleteObject(ManagedObject* object)
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (!object || object->managedObjectContext() != this || object->m_deleted)
        return;
    // Nullify both sides of the relationship first, so no live object points at the deleted one.
    if (object->entity() == EntityKind::Snippet) {
        auto* snippet = static_cast<SnippetEntity*>(object);
        if (snippet->category())
            snippet->setCategory(nullptr);
    } else {
        auto* category = static_cast<CategoryEntity*>(object);
        const std::vector<SnippetEntity*> members = category->m_snippets;
        for (SnippetEntity* snippet : members)
            snippet->setCategory(nullptr);
    }
    object->m_deleted = true;
    unregister(object);
    m_updatedObjects.erase(object);
    if (object->m_inserted) {
        // Never saved: nothing to remove from the store.
        object->m_inserted = false;
        m_insertedObjects.erase(object);
    } else {
        m_deletedObjects.insert(object);
    }
    touch(object, Touch::Deleted);
    emit object->changed();
}

void ViewContext::objectDidChange(ManagedObject* object)
{
    if (!object->m_inserted && !object->m_deleted)
        m_updatedObjects.insert(object);
    touch(object, Touch::Updated);
}

void ViewContext::touch(ManagedObject* object, Touch how)
{
    auto [it, added] = m_touched.try_emplace(object, std::uint8_t{0});
    if (added)
        m_touchOrder.push_back(object);
    it->second |= static_cast<std::uint8_t>(how);
    if (!m_notificationScheduled) {
        m_notificationScheduled = true;
        QMetaObject::invokeMethod(this, &ViewContext::processPendingChanges, Qt::QueuedConnection);
    }
}

void ViewContext::processPendingChanges()
{
    m_notificationScheduled = false;
    if (m_touchOrder.empty())
        return;
    ObjectChanges changes;
    for (ManagedObject* object : m_touchOrder) {
        const std::uint8_t how = m_touched[object];
        const bool inserted = how & static_cast<std::uint8_t>(Touch::Inserted);
        if (how & static_cast<std::uint8_t>(Touch::Deleted)) {
            // An object both inserted and deleted within one turn was never seen by anyone.
            if (!inserted)
                changes.deleted.push_back(object);
        } else if (inserted) {
            changes.inserted.push_back(object);
        } else if (how & static_cast<std::uint8_t>(Touch::Updated)) {
            changes.updated.push_back(object);
        } else {
            changes.refreshed.push_back(object);
        }
    }
    m_touchOrder.clear();
    m_touched.clear();
    if (!changes.isEmpty())
        emit objectsDidChange(changes);
}

StoreError ViewContext::unavailableError() const
{
    QString reason = m_loadError ? m_loadError->localizedDescription() : QStringLiteral("No store file is open.");
    return StoreError(StoreError::storeDomain, StoreError::storeUnavailable,
                      QStringLiteral("Changes cannot be saved because the snippet library is not available. %1").arg(reason));
}

std::optional<StoreError> ViewContext::save()
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (!hasChanges())
        return std::nullopt;
    if (!m_store)
        return unavailableError();

    // Categories first, so that a new snippet in a new category can point at its row.
    auto ordered = [](const std::unordered_set<ManagedObject*>& set) {
        std::vector<ManagedObject*> objects(set.begin(), set.end());
        std::sort(objects.begin(), objects.end(), [](const ManagedObject* a, const ManagedObject* b) {
            if (a->entity() != b->entity())
                return a->entity() == EntityKind::Category;
            return a->objectID().serial() < b->objectID().serial();
        });
        return objects;
    };
    const std::vector<ManagedObject*> inserted = ordered(m_insertedObjects);
    const std::vector<ManagedObject*> updated = ordered(m_updatedObjects);
    std::vector<ManagedObject*> deleted = ordered(m_deletedObjects);
    std::reverse(deleted.begin(), deleted.end()); // snippets before categories

    auto values = [](const ManagedObject* object) {
        const int count = object->entity() == EntityKind::Snippet ? int(SnippetEntity::StoredAttributeCount)
                                                                  : int(CategoryEntity::StoredAttributeCount);
        std::vector<StoreValue> result;
        result.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            result.push_back(object->storedValue(i));
        return result;
    };
    auto toOne = [](const ManagedObject* object) -> StoreValue {
        if (object->entity() != EntityKind::Snippet)
            return {};
        const CategoryEntity* category = static_cast<const SnippetEntity*>(object)->category();
        if (!category || category->m_rowKey == 0)
            return {};
        return StoreValue(category->m_rowKey);
    };

    std::vector<ManagedObject*> keyed; // objects given a row key in this attempt
    auto failed = [&]() -> std::optional<StoreError> {
        const QString reason = m_store->lastError();
        m_store->rollback();
        for (ManagedObject* object : keyed)
            object->m_rowKey = 0;
        qCWarning(lcViewContext) << "save failed:" << reason;
        return StoreError(StoreError::storeDomain, StoreError::saveFailed,
                          QStringLiteral("The snippet library could not be saved: %1").arg(reason));
    };

    if (!m_store->beginTransaction())
        return failed();
    for (ManagedObject* object : inserted) {
        const auto key = m_store->insertRow(object->entity(), values(object), toOne(object));
        if (!key)
            return failed();
        object->m_rowKey = *key;
        keyed.push_back(object);
    }
    // The sync mirror may have written an updated row underneath since this context last read it
    // (its merge is on its way from the mirror's thread): only what was changed here goes over it,
    // so that a save never writes back values this context has not seen change.
    std::unordered_map<qint64, SqliteStore::Row> stored[2];
    for (EntityKind entity : {EntityKind::Category, EntityKind::Snippet}) {
        std::vector<qint64> keys;
        for (const ManagedObject* object : updated)
            if (object->entity() == entity)
                keys.push_back(object->m_rowKey);
        if (keys.empty())
            continue;
        auto rows = m_store->fetchRows(entity, &keys);
        if (!rows)
            return failed();
        for (auto& row : *rows)
            stored[static_cast<size_t>(entity)].emplace(row.key, std::move(row));
    }
    for (ManagedObject* object : updated) {
        std::vector<StoreValue> written = values(object);
        StoreValue writtenToOne = toOne(object);
        const auto& rows = stored[static_cast<size_t>(object->entity())];
        if (const auto it = rows.find(object->m_rowKey); it != rows.end()) {
            for (size_t i = 0; i < written.size() && i < it->second.values.size(); ++i)
                if (!(object->m_changedMask & bit(static_cast<int>(i))))
                    written[i] = it->second.values[i];
            if (object->entity() == EntityKind::Snippet && !(object->m_changedMask & bit(SnippetEntity::Category)))
                writtenToOne = it->second.toOne;
        }
        if (!m_store->updateRow(object->entity(), object->m_rowKey, written, writtenToOne))
            return failed();
    }
    for (ManagedObject* object : deleted) {
        if (!m_store->deleteRow(object->entity(), object->m_rowKey))
            return failed();
    }
    if (!m_store->commit())
        return failed();

    ObjectChanges changes;
    changes.inserted = inserted;
    changes.updated = updated;
    changes.deleted = deleted;
    for (ManagedObject* object : inserted) {
        object->m_inserted = false;
        object->m_changedMask = 0;
        if (object->entity() == EntityKind::Snippet)
            m_snippetsByKey[object->m_rowKey] = static_cast<SnippetEntity*>(object);
        else
            m_categoriesByKey[object->m_rowKey] = static_cast<CategoryEntity*>(object);
    }
    for (ManagedObject* object : updated)
        object->m_changedMask = 0;
    for (ManagedObject* object : deleted) {
        if (object->entity() == EntityKind::Snippet)
            m_snippetsByKey.erase(object->m_rowKey);
        else
            m_categoriesByKey.erase(object->m_rowKey);
        object->m_changedMask = 0;
        object->m_rowKey = 0;
    }
    m_insertedObjects.clear();
    m_updatedObjects.clear();
    m_deletedObjects.clear();
    emit didSave(changes);
    return std::nullopt;
}

void ViewContext::removeMergedObject(ManagedObject* object)
{
    if (object->entity() == EntityKind::Snippet) {
        auto* snippet = static_cast<SnippetEntity*>(object);
        if (CategoryEntity* category = snippet->m_category) {
            std::erase(category->m_snippets, snippet);
            touch(category, Touch::Refreshed);
            emit category->changed();
        }
        snippet->m_category = nullptr;
        m_snippetsByKey.erase(object->m_rowKey);
    } else {
        auto* category = static_cast<CategoryEntity*>(object);
        for (SnippetEntity* snippet : category->m_snippets) {
            snippet->m_category = nullptr;
            touch(snippet, Touch::Refreshed);
            emit snippet->changed();
        }
        category->m_snippets.clear();
        m_categoriesByKey.erase(object->m_rowKey);
    }
    object->m_deleted = true;
    object->m_rowKey = 0;
    object->m_changedMask = 0;
    m_updatedObjects.erase(object);
    unregister(object);
    touch(object, Touch::Deleted);
    emit object->changed();
}

void ViewContext::reconcile(EntityKind entity, const std::vector<qint64>* keys, const std::vector<qint64>& deletedKeys,
                            bool dropMissing, Reconciled& result)
{
    auto rows = m_store->fetchRows(entity, keys);
    if (!rows) {
        qCWarning(lcViewContext) << "refresh failed:" << m_store->lastError();
        return;
    }
    const bool isSnippet = entity == EntityKind::Snippet;
    const int count = isSnippet ? int(SnippetEntity::StoredAttributeCount) : int(CategoryEntity::StoredAttributeCount);
    std::unordered_set<qint64> seen;

    for (auto& row : *rows) {
        seen.insert(row.key);
        ManagedObject* object = nullptr;
        if (isSnippet) {
            const auto it = m_snippetsByKey.find(row.key);
            object = it == m_snippetsByKey.end() ? nullptr : it->second;
        } else {
            const auto it = m_categoriesByKey.find(row.key);
            object = it == m_categoriesByKey.end() ? nullptr : it->second;
        }
        if (object && object->m_deleted)
            continue; // deleted here, not saved yet: the delete wins
        if (!object) {
            std::unique_ptr<ManagedObject> created;
            if (isSnippet)
                created.reset(new SnippetEntity(this, nextID(EntityKind::Snippet)));
            else
                created.reset(new CategoryEntity(this, nextID(EntityKind::Category)));
            object = created.get();
            for (int i = 0; i < count; ++i)
                object->setStoredValue(i, row.values[static_cast<size_t>(i)]);
            object->m_rowKey = row.key;
            if (isSnippet) {
                m_snippetsByKey[row.key] = static_cast<SnippetEntity*>(object);
                m_snippets.push_back(static_cast<SnippetEntity*>(object));
            } else {
                m_categoriesByKey[row.key] = static_cast<CategoryEntity*>(object);
                m_categories.push_back(static_cast<CategoryEntity*>(object));
            }
            registerObject(std::move(created));
            result.inserted.push_back(object);
        } else {
            bool changed = false;
            for (int i = 0; i < count; ++i) {
                if (object->m_changedMask & bit(i))
                    continue; // the value written here and not saved yet wins
                const StoreValue& incoming = row.values[static_cast<size_t>(i)];
                if (object->storedValue(i) != incoming) {
                    object->setStoredValue(i, incoming);
                    changed = true;
                }
            }
            if (changed)
                result.refreshed.push_back(object);
        }
        if (isSnippet) {
            auto* snippet = static_cast<SnippetEntity*>(object);
            if (!(snippet->m_changedMask & bit(SnippetEntity::Category))) {
                CategoryEntity* category = nullptr;
                if (const auto* key = std::get_if<qint64>(&row.toOne)) {
                    const auto it = m_categoriesByKey.find(*key);
                    if (it != m_categoriesByKey.end())
                        category = it->second;
                }
                if (category != snippet->m_category) {
                    if (CategoryEntity* previous = snippet->m_category) {
                        std::erase(previous->m_snippets, snippet);
                        result.refreshed.push_back(previous);
                    }
                    snippet->m_category = category;
                    if (category) {
                        category->m_snippets.push_back(snippet);
                        result.refreshed.push_back(category);
                    }
                    result.refreshed.push_back(snippet);
                }
            }
        }
    }

    std::vector<ManagedObject*> gone;
    auto noteGone = [&](qint64 key) {
        if (isSnippet) {
            const auto it = m_snippetsByKey.find(key);
            if (it != m_snippetsByKey.end())
                gone.push_back(it->second);
        } else {
            const auto it = m_categoriesByKey.find(key);
            if (it != m_categoriesByKey.end())
                gone.push_back(it->second);
        }
    };
    if (dropMissing) {
        if (isSnippet) {
            for (const auto& [key, object] : m_snippetsByKey)
                if (!seen.contains(key))
                    gone.push_back(object);
        } else {
            for (const auto& [key, object] : m_categoriesByKey)
                if (!seen.contains(key))
                    gone.push_back(object);
        }
    }
    for (qint64 key : deletedKeys)
        if (!seen.contains(key))
            noteGone(key);
    result.removed.insert(result.removed.end(), gone.begin(), gone.end());
}

void ViewContext::applyReconciled(Reconciled& result)
{
    for (ManagedObject* object : result.removed)
        if (!object->m_deleted)
            removeMergedObject(object);
    for (ManagedObject* object : result.inserted)
        touch(object, Touch::Inserted);
    std::unordered_set<ManagedObject*> notified;
    for (ManagedObject* object : result.refreshed) {
        if (object->m_deleted || !notified.insert(object).second)
            continue;
        touch(object, Touch::Refreshed);
        emit object->changed();
    }
}

void ViewContext::refreshAllObjects()
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (!m_store)
        return;
    Reconciled result;
    // Categories first: the snippets' rows name them.
    reconcile(EntityKind::Category, nullptr, {}, true, result);
    reconcile(EntityKind::Snippet, nullptr, {}, true, result);
    applyReconciled(result);
}

void ViewContext::mergeChangesFromStore(const StoreChanges& changes)
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (!m_store)
        return;
    std::vector<qint64> keys[2];
    std::vector<qint64> deleted[2];
    for (const auto& ref : changes.insertedOrUpdated)
        keys[static_cast<size_t>(ref.entity)].push_back(ref.key);
    for (const auto& ref : changes.deleted)
        deleted[static_cast<size_t>(ref.entity)].push_back(ref.key);
    Reconciled result;
    for (EntityKind entity : {EntityKind::Category, EntityKind::Snippet}) {
        const auto index = static_cast<size_t>(entity);
        if (!keys[index].empty() || !deleted[index].empty())
            reconcile(entity, &keys[index], deleted[index], false, result);
    }
    applyReconciled(result);
}

void ViewContext::perform(std::function<void()> work)
{
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

void ViewContext::performAndWait(const std::function<void()>& work)
{
    if (QThread::currentThread() == thread()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(this, work, Qt::BlockingQueuedConnection);
}

} // namespace quillmark
