#include "Settings/SettingsContentView.h"

#include "Settings/PermissionsSettingsView.h"
#include "Settings/SoundSettingsView.h"
#include "SettingsPageHost.h"
#include "support/SettingsTestServices.h"

#include <QLayout>

#include <gtest/gtest.h>

using namespace quillmark;
using namespace quillmark::test;

namespace {

TEST(SettingsContentView, ShowsThePageOfItsSectionWithNothingAroundIt)
{
    SettingsTestServices services;
    const SettingsEnvironment environment = services.environment();
    struct Case {
        SettingsSection section;
        const char* pageClass; // none for a page still to come
    };
    const std::vector<Case> cases = {
        {SettingsSection::sound, "quillmark::SoundSettingsView"},
        {SettingsSection::permissions, "quillmark::PermissionsSettingsView"},
        {SettingsSection::general, "quillmark::GeneralSettingsView"},
        {SettingsSection::backupSync, "quillmark::BackupSyncSettingsView"},
        {SettingsSection::aiMacros, "quillmark::AISettingsView"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(rawValue(c.section).toStdString());
        SettingsPageHost host;
        auto* view = host.show([&](QWidget* parent) { return new SettingsContentView(c.section, environment, parent); });
        EXPECT_EQ(view->section(), c.section);
        if (!c.pageClass) {
            EXPECT_EQ(view->page(), nullptr);
            continue;
        }
        ASSERT_NE(view->page(), nullptr);
        EXPECT_STREQ(view->page()->metaObject()->className(), c.pageClass);
        EXPECT_EQ(view->page()->geometry(), view->rect()) << "no margin, frame or title of the switch's own";
        EXPECT_EQ(view->layout()->count(), 1);
    }
}

} // namespace
