#include "Store/SettingsSyncService.h"

#include "Foundation/SharedInstance.h"
#include "Foundation/UserDefaults.h"
#include "Store/KeyValueStore.h"
#include "Store/LiveSettings.h"
#include "Store/StoreKeys.h"

#include <algorithm>
#include <cmath>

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

SettingsSyncService::SettingsSyncService(KeyValueStore& store, UserDefaults& defaults, QObject* parent)
    : QObject(parent), m_kvStore(store), m_defaults(defaults)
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

void SettingsSyncService::start(LiveSettings& live)
{
    if (m_started)
        return;
    m_started = true;
    m_live = &live;
    m_kvStore.synchronize();
    QStringList all;
    for (SyncedKey key : allKeys)
        all << keyName(key);
    apply(all);
    // Bound to this object: the connection goes with it, as a weakly held observer would.
    connect(&m_kvStore, &KeyValueStore::didChangeExternally, this, &SettingsSyncService::handleExternalChange);
}

std::optional<QVariant> SettingsSyncService::usable(SyncedKey key, const QVariant& value)
{
    switch (key) {
    case SyncedKey::expansionEnabled:
    case SyncedKey::soundEnabled:
        if (value.typeId() == QMetaType::Bool)
            return value;
        return std::nullopt;
    case SyncedKey::soundVolume:
        if (value.typeId() == QMetaType::Double && !std::isnan(value.toDouble()))
            return std::clamp(value.toDouble(), 0.0, 1.0);
        return std::nullopt;
    case SyncedKey::selectedSound:
        if (value.typeId() == QMetaType::QString)
            return value;
        return std::nullopt;
    }
    return std::nullopt;
}

void SettingsSyncService::apply(const QStringList& keys)
{
    if (!m_live)
        return;
    for (const QString& name : keys) {
        const auto key = syncedKey(name);
        if (!key)
            continue;
        const auto value = usable(*key, m_kvStore.value(name));
        if (!value)
            continue;
        m_defaults.setValue(name, *value);
        applyToServices(*key, *value);
    }
}

void SettingsSyncService::applyToServices(SyncedKey key, const QVariant& value)
{
    const auto checked = usable(key, value);
    if (!checked || !m_live)
        return;
    switch (key) {
    case SyncedKey::expansionEnabled: m_live->setExpansionEnabled(checked->toBool()); break;
    case SyncedKey::soundEnabled: m_live->setSoundEnabled(checked->toBool()); break;
    case SyncedKey::soundVolume: m_live->setSoundVolume(static_cast<float>(checked->toDouble())); break;
    case SyncedKey::selectedSound:
        if (checked->toString() != QLatin1String("custom"))
            m_live->setSelectedSoundName(checked->toString());
        break;
    }
}

void SettingsSyncService::handleExternalChange(KeyValueStore::ChangeReason reason, const QStringList& keys)
{
    if (!m_defaults.boolForKey(StoreKeys::iCloudSyncEnabled.key))
        return;
    if (reason != KeyValueStore::ChangeReason::ServerChange && reason != KeyValueStore::ChangeReason::InitialSync)
        return;
    apply(keys);
}

} // namespace quillmark
