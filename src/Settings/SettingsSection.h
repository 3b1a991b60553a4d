#pragma once

#include <QString>

#include <array>
#include <optional>

namespace quillmark {

// The settings pages, in the order they are listed. The raw value is the page's title.
enum class SettingsSection { general, sound, backupSync, permissions, aiMacros };

constexpr std::array<SettingsSection, 5> allSettingsSections()
{
    return {SettingsSection::general, SettingsSection::sound, SettingsSection::backupSync,
            SettingsSection::permissions, SettingsSection::aiMacros};
}

QString rawValue(SettingsSection section);
// Exactly the five titles, case-sensitive and whole; anything else gives none.
std::optional<SettingsSection> settingsSectionFromRawValue(const QString& raw);
// The symbol name of the page's list row.
QString symbolName(SettingsSection section);

} // namespace quillmark
