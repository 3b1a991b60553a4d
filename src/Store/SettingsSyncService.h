#pragma once

#include "Foundation/Preferences.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <array>
#include <optional>

namespace quillmark {

class KeyValueStore;

// The mirror of four preferences between this device's user defaults and the key-value store the
// user's devices share. This half pushes: every setter of the four live properties hands its new
// value here right after storing its own user default, whether or not sync is on. Main thread only.
class SettingsSyncService final : public QObject, public PreferenceMirror {
    Q_OBJECT
public:
    // In the order in which values are applied.
    enum class SyncedKey { expansionEnabled, soundEnabled, soundVolume, selectedSound };

    static constexpr std::array<SyncedKey, 4> allKeys{SyncedKey::expansionEnabled, SyncedKey::soundEnabled,
                                                     SyncedKey::soundVolume, SyncedKey::selectedSound};

    // The key's name, the same in the user defaults and in the shared store ("bl_expansionEnabled").
    static QString keyName(SyncedKey key);
    static std::optional<SyncedKey> syncedKey(const QString& name);

    explicit SettingsSyncService(KeyValueStore& store, QObject* parent = nullptr);

    // The application's instance, made by the composition root.
    static SettingsSyncService& shared();

    KeyValueStore& kvStore() const { return m_kvStore; }

    // Writes one value to the shared store. An invalid QVariant (no value) removes the key; a bool
    // is stored as a bool, a float widened to a double, a QString as text; any other type (a
    // double or an integer included) changes nothing. The store is not asked to synchronize.
    void push(SyncedKey key, const QVariant& value);
    // The same by key name; names other than the four are ignored.
    void push(const QString& keyName, const QVariant& value) override;

private:
    KeyValueStore& m_kvStore;
};

} // namespace quillmark
