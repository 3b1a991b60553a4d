// also at twice the scale
// Every settings page in the detail column, at the desktop's font and at one half as large again,
// in a light and a dark palette: nothing is cut at the sides, no text is cut short, the page
// scrolls up and down instead, every button's label keeps clear of its sides and every control
// shows the keyboard's focus.

#include "SettingsPageHost.h"

#include "Settings/AISettingsView.h"
#include "Settings/SettingsContentView.h"
#include "Store/StoreKeys.h"
#include "support/ButtonChecks.h"
#include "support/FocusChecks.h"
#include "support/LayoutChecks.h"
#include "support/ScopedFont.h"
#include "support/ScopedPalette.h"
#include "support/SettingsTestServices.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace quillmark::test {
namespace {

struct PageCase {
    const char* name;
    SettingsSection section;
    // Brings the page into its fullest state: every row it can show, shown.
    std::function<void(SettingsTestServices&)> beforeBuilding = {};
    std::function<void(QWidget* page)> afterBuilding = {};
};

const PageCase kPages[] = {
    {"general", SettingsSection::general},
    {"sound", SettingsSection::sound},
    {"permissions", SettingsSection::permissions},
    {"backup-sync", SettingsSection::backupSync,
     [](SettingsTestServices& s) { s.defaults.setBool(StoreKeys::iCloudSyncEnabled.key, true); }},
    {"ai-macros", SettingsSection::aiMacros, {},
     [](QWidget* page) {
         if (auto* ai = page->findChild<AISettingsView*>(); ai)
             ai->setShowAdvanced(true);
         else if (auto* self = qobject_cast<AISettingsView*>(page))
             self->setShowAdvanced(true);
     }},
};

struct Look {
    const char* name;
    double fontScale;
    bool dark;
    // The detail column's width; 0: as the window opens. The narrowest is what the window's
    // smallest size leaves beside the sidebar and the settings list.
    int columnWidth = 0;
    // A font of this many points in place of the scaled one: a desktop's usual 10 points, half as
    // large again.
    int pointSize = 0;
};

const Look kLooks[] = {{"default", 1.0, false},     {"default-dark", 1.0, true},       {"larger-font", 1.5, false},
                       {"larger-font-dark", 1.5, true}, {"narrowest-larger-font", 1.5, false, 400},
                       {"15-points-dark", 1.0, true, 0, 15}};

class SettingsPageLayout : public ::testing::TestWithParam<std::tuple<PageCase, Look>> {};

TEST_P(SettingsPageLayout, NothingIsCutAndEveryTextShowsWhole)
{
    const auto& [page, look] = GetParam();
    ScopedPalette palette(look.dark ? ScopedPalette::dark() : QApplication::palette());
    ScopedFont font(look.pointSize ? ScopedFont::sized(look.pointSize) : ScopedFont::scaled(look.fontScale));
    SettingsTestServices services;
    if (page.beforeBuilding)
        page.beforeBuilding(services);
    SettingsEnvironment environment = services.environment();
    SettingsPageHost host;
    QWidget* shown = host.show([&](QWidget* parent) { return SettingsContentView::makePage(page.section, environment, parent); });
    ASSERT_NE(shown, nullptr);
    if (page.afterBuilding)
        page.afterBuilding(shown);
    if (look.columnWidth)
        host.window->resize(look.columnWidth, host.window->height());
    QApplication::processEvents();

    const QStringList faults = layoutFaults(host.window.get());
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    host.screenshot(QStringLiteral("layout-settings-%1-%2").arg(QLatin1String(page.name), QLatin1String(look.name)));
    const QStringList cramped = crampedButtons(host.window.get());
    EXPECT_TRUE(cramped.isEmpty()) << cramped.join(QLatin1Char('\n')).toStdString();
    const QStringList unfocused = focusFaults(host.window.get());
    EXPECT_TRUE(unfocused.isEmpty()) << unfocused.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Pages, SettingsPageLayout, ::testing::Combine(::testing::ValuesIn(kPages), ::testing::ValuesIn(kLooks)),
                         [](const auto& info) {
                             std::string name = std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace
} // namespace quillmark::test
