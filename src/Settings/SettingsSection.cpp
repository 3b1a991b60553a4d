#include "Settings/SettingsSection.h"

namespace quillmark {

QString rawValue(SettingsSection section)
{
    switch (section) {
    case SettingsSection::general:
        return QStringLiteral("General");
    case SettingsSection::sound:
        return QStringLiteral("Sound");
    case SettingsSection::backupSync:
        return QStringLiteral("Backup & Sync");
    case SettingsSection::permissions:
        return QStringLiteral("Permissions");
    case SettingsSection::aiMacros:
        return QStringLiteral("AI Macros");
    }
    return {};
}

std::optional<SettingsSection> settingsSectionFromRawValue(const QString& raw)
{
    for (SettingsSection section : allSettingsSections()) {
        if (rawValue(section) == raw)
            return section;
    }
    return std::nullopt;
}

QString symbolName(SettingsSection section)
{
    switch (section) {
    case SettingsSection::general:
        return QStringLiteral("gear");
    case SettingsSection::sound:
        return QStringLiteral("speaker.wave.2");
    case SettingsSection::backupSync:
        return QStringLiteral("arrow.triangle.2.circlepath.icloud");
    case SettingsSection::permissions:
        return QStringLiteral("lock.shield");
    case SettingsSection::aiMacros:
        return QStringLiteral("sparkles");
    }
    return {};
}

} // namespace quillmark
