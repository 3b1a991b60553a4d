#include "Store/SettingsSyncService.h"

#include "Foundation/SharedInstance.h"
#include "Store/KeyValueStore.h"
#include "Store/StoreKeys.h"

namespace quillmark {

QString SettingsSyncService::keyName(SyncedKey key)
{
    switch (key) {
    case SyncedKey::expansionEnabled: return StoreKeys::expansionEnabled.key;
    case SyncedKey::soundEnabled: return StoreKeys::soundEnabled.key;
    case SyncedKey::soundVolume: return StoreKeys::soundVolume.key;
    case SyncedKey::selectedSound: return StoreKeys::selectedSound.key;
    }
    return {};
}

std::optional<SettingsSyncService::SyncedKey> SettingsSyncService::syncedKey(const QString& name)
{
    for (SyncedKey key : allKeys) {
        if (keyName(key) == name)
            return key;
    }
    return std::nullopt;
}

SettingsSyncService::SettingsSyncService(KeyValueStore& store, QObject* parent)
    : QObject(parent), m_kvStore(store)
{
}

SettingsSyncService& SettingsSyncService::shared()
{
    return SharedInstance<SettingsSyncService>::get();
}

void SettingsSyncService::push(SyncedKey key, const QVariant& value)
{
    const QString name = keyName(key);
    if (!value.isValid()) {
        m_kvStore.remove(name);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool: m_kvStore.setBool(name, value.toBool()); break;
    case QMetaType::Float: m_kvStore.setDouble(name, static_cast<double>(value.toFloat())); break;
    case QMetaType::QString: m_kvStore.setString(name, value.toString()); break;
    default: break;
    }
}

void SettingsSyncService::push(const QString& name, const QVariant& value)
{
    if (const auto key = syncedKey(name))
        push(*key, value);
}

} // namespace quillmark
