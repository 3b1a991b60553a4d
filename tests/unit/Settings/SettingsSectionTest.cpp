#include "Settings/SettingsSection.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace quillmark;

namespace {

TEST(SettingsSection, PagesInListOrderWithTitlesAndSymbols)
{
    struct Row {
        SettingsSection section;
        const char* title;
        const char* symbol;
    };
    const std::vector<Row> expected = {
        {SettingsSection::general, "General", "gear"},
        {SettingsSection::sound, "Sound", "speaker.wave.2"},
        {SettingsSection::backupSync, "Backup & Sync", "arrow.triangle.2.circlepath.icloud"},
        {SettingsSection::permissions, "Permissions", "lock.shield"},
        {SettingsSection::aiMacros, "AI Macros", "sparkles"},
    };
    const auto all = allSettingsSections();
    ASSERT_EQ(all.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].title);
        EXPECT_EQ(all[i], expected[i].section);
        EXPECT_EQ(rawValue(all[i]), QString::fromUtf8(expected[i].title));
        EXPECT_EQ(symbolName(all[i]), QString::fromUtf8(expected[i].symbol));
        EXPECT_EQ(settingsSectionFromRawValue(rawValue(all[i])), all[i]) << "a title names its page";
    }
}

TEST(SettingsSection, OnlyTheExactTitleNamesAPage)
{
    const std::vector<QString> refused = {
        QStringLiteral("backupSync"),     // the case name
        QStringLiteral("backup & sync"),  // other letter case
        QStringLiteral("Backup & Sync "), // trailing blank
        QStringLiteral(" Sound"),
        QStringLiteral("Backup &amp; Sync"),
        QStringLiteral("Backup"),
        QString(),
    };
    for (const QString& text : refused)
        EXPECT_EQ(settingsSectionFromRawValue(text), std::nullopt) << text.toStdString();
}

} // namespace
