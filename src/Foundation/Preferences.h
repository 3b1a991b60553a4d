#pragma once

#include "Foundation/Setting.h"
#include "Foundation/UserDefaults.h"

#include <QVariant>

#include <optional>

namespace quillmark {

// Where a mirrored setting goes after each write: the preference mirror, which shares it with the
// user's other devices. Values are a bool, a float or a QString.
class PreferenceMirror {
public:
    virtual ~PreferenceMirror() = default;
    virtual void push(const QString& key, const QVariant& value) = 0;
};

// How a value of each setting type is kept in the user defaults. Types of other layers (enums
// stored as their raw text) add overloads beside their own declarations.
inline void storeSettingValue(UserDefaults& defaults, const QString& key, bool value) { defaults.setBool(key, value); }
inline void storeSettingValue(UserDefaults& defaults, const QString& key, qint64 value) { defaults.setInteger(key, value); }
inline void storeSettingValue(UserDefaults& defaults, const QString& key, double value) { defaults.setDouble(key, value); }
inline void storeSettingValue(UserDefaults& defaults, const QString& key, float value)
{
    defaults.setDouble(key, static_cast<double>(value));
}
inline void storeSettingValue(UserDefaults& defaults, const QString& key, const QString& value)
{
    defaults.setString(key, value);
}

inline std::optional<bool> storedSettingValue(const UserDefaults& defaults, const QString& key, bool*)
{
    return defaults.boolValue(key);
}
inline std::optional<QString> storedSettingValue(const UserDefaults& defaults, const QString& key, QString*)
{
    return defaults.stringValue(key);
}
inline std::optional<qint64> storedSettingValue(const UserDefaults& defaults, const QString& key, qint64*)
{
    return defaults.integerValue(key);
}
inline std::optional<double> storedSettingValue(const UserDefaults& defaults, const QString& key, double*)
{
    return defaults.doubleValue(key);
}

// The user defaults as the services write their settings: every assignment stores the value, also
// an unchanged one, and a mirrored setting then hands it to the preference mirror, so that what
// the mirror sees is always already stored. Safe from any thread as far as the user defaults and
// the mirror are.
class Preferences {
public:
    Preferences(UserDefaults& defaults, PreferenceMirror& mirror) : m_defaults(defaults), m_mirror(mirror) {}

    UserDefaults& defaults() const { return m_defaults; }

    // The stored value when one of exactly the setting's type is stored.
    template <class T>
    std::optional<T> stored(const Setting<T>& setting) const
    {
        return storedSettingValue(m_defaults, setting.key, static_cast<T*>(nullptr));
    }
    // The stored value, or the setting's default when none of its type is stored.
    template <class T>
    T value(const Setting<T>& setting) const
    {
        return stored(setting).value_or(setting.defaultValue);
    }

    template <class T>
    void write(const Setting<T>& setting, const T& value)
    {
        storeSettingValue(m_defaults, setting.key, value);
        if (setting.mirrored)
            m_mirror.push(setting.key, QVariant::fromValue(value));
    }

    // The setter of a published property: `current` takes the value, which is written (and
    // mirrored) whether or not it changed. True when it changed, so the caller announces it.
    template <class T>
    bool assign(const Setting<T>& setting, T& current, const T& value)
    {
        const bool changed = !(current == value);
        current = value;
        write(setting, value);
        return changed;
    }

private:
    UserDefaults& m_defaults;
    PreferenceMirror& m_mirror;
};

} // namespace quillmark
