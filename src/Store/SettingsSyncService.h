#pragma once

#include "Foundation/Preferences.h"
#include "Store/KeyValueStore.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <optional>

namespace quillmark {

class LiveSettings;
class UserDefaults;

// The mirror of four preferences between this device's user defaults, the live services that
// hold them and the key-value store the user's devices share. Pushing: every setter of the four
// live properties hands its new value here right after storing its own user default, whether or
// not sync is on (the store itself keeps it on this device while sync is off). Receiving: from
// start() on, values another device changed are applied to the user defaults and the live
// services — while sync is on. Main thread only.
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

    SettingsSyncService(KeyValueStore& store, UserDefaults& defaults, QObject* parent = nullptr);

    // The application's instance, made by the composition root.
    static SettingsSyncService& shared();

    KeyValueStore& kvStore() const { return m_kvStore; }

    // Writes one value to the shared store. An invalid QVariant (no value) removes the key; a bool
    // is stored as a bool, a float widened to a double, a QString as text; any other type (a
    // double or an integer included) changes nothing. The store is not asked to synchronize.
    void push(SyncedKey key, const QVariant& value);
    // The same by key name; names other than the four are ignored.
    void push(const QString& keyName, const QVariant& value) override;

    // Called once at launch when sync is on: synchronizes the store, applies the four keys to the
    // user defaults and `live`, and from then on applies what other devices change. (The live
    // services push through this object, so they are handed over here rather than at construction.)
    void start(LiveSettings& live);
    bool isStarted() const { return m_started; }
    // Copies the shared values of the named keys into the user defaults and the live services
    // (nothing before start).
    // A key the shared store does not hold, or holds with a value of another type, changes nothing
    // here; the volume is clamped to 0…1; keys other than the four are ignored.
    void apply(const QStringList& keys);
    // Sets one live property from a shared value: only a value of the key's own type counts, and a
    // sound named "custom" is never adopted (the custom file is not mirrored).
    void applyToServices(SyncedKey key, const QVariant& value);
    // The store's external-change notification: applied for a server change or the initial sync,
    // and only while sync is still on.
    void handleExternalChange(KeyValueStore::ChangeReason reason, const QStringList& keys);

private:
    // The value as the key's type wants it, none when the shared value is missing or of another type.
    static std::optional<QVariant> usable(SyncedKey key, const QVariant& value);

    KeyValueStore& m_kvStore;
    UserDefaults& m_defaults;
    LiveSettings* m_live = nullptr;
    bool m_started = false;
};

} // namespace quillmark
